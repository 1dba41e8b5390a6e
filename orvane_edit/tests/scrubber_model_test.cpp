/*
 * Checks the seek bar without a window: the layout made from a player's state, the spacing of
 * seeks during a drag, the mapping between pixels and slider values, and the painted pixels. The
 * test of seek spacing hands in a variable as the clock, so it needs no waiting. The drawing tests
 * run the model's layout through paintScrubber into a 300 x 60 picture and read colours back at
 * points worked out from the bar's sizes.
 */
#include "orvane_edit/scrubber_model.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;
using orvane::edit::paintScrubber;
using orvane::edit::scrubberColours;
using orvane::edit::ScrubberInput;
using orvane::edit::ScrubberLayout;
using orvane::edit::ScrubberMetrics;
using orvane::edit::ScrubberModel;
using orvane::edit::SeekMode;

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(orvane::edit::ScrubberInput)

namespace {

ScrubberInput player(bool initialised, bool playing, qint64 length, bool known, qint64 position) {
    return {initialised, playing, std::chrono::milliseconds(length), known,
            std::chrono::milliseconds(position)};
}

// Paints onto a transparent picture, so each colour can be read back with its opacity.
QImage painted(const ScrubberLayout& layout, bool light, double phase = 0) {
    // With an inset of 16 the track runs from x 16 to 284 and, being 4 high around y 18, from y 16
    // to 20; the times have the rows from 36 down.
    QImage image(300, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintScrubber(painter, QRectF(0, 0, 300, 60), layout,
                  scrubberColours(light, QColor(0, 90, 200), QColor(200, 200, 210), Qt::black),
                  phase, "0:02", "0:10");
    return image;
}

// Alpha counts here, since the dark style's track is white at partial opacity and empty places are
// fully transparent.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

// Pixels of text. Antialiased glyphs on a transparent picture are rarely fully opaque (how
// many are depends on the font and its hinting), and Qt's glyph drawing leaves them
// premultiplied even in a straight-alpha picture, so any clearly visible pixel whose colour
// is the ink's, read either way, counts.
int inkOf(const QImage& image, const QRect& area, QColor ink) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Skips faint edge pixels and also keeps the division by alpha below away from zero.
            if (c.alpha() <= 96)
                continue;
            // A pixel that is already straight can pass 255 when divided again: 200 at alpha 128
            // gives 398, which is capped.
            auto straight = [&](int v) { return std::min(255, v * 255 / c.alpha()); };
            const QColor unpremultiplied(straight(c.red()), straight(c.green()),
                                         straight(c.blue()));
            // rgb() drops the opacity, so only the colour is compared; a pixel that fits both ways
            // still counts once.
            n += near(QColor(c.rgb()), QColor(ink.rgb())) ||
                 near(unpremultiplied, QColor(ink.rgb()));
        }
    return n;
}

int countOf(const QImage& image, const QRect& area, QColor colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour);
    return n;
}

} // namespace

class ScrubberModelTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsThePlayer_data() {
        QTest::addColumn<ScrubberInput>("input");
        QTest::addColumn<std::optional<double>>("dragged");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("right");
        const std::optional<double> none;
        QTest::newRow("playing") << player(true, true, 10000, true, 2500) << none << 10000.0
                                 << 2500.0 << true << qint64(2500) << qint64(10000);
        // The 400 ms past the length stretch both the slider and the right-hand time.
        QTest::newRow("position past the length")
            << player(true, false, 10000, true, 10400) << none << 10400.0 << 10400.0 << true
            << qint64(10400) << qint64(10400);
        // The player is not initialised, so this is the disabled slider and not the thin bar; its
        // maximum is 1, not 0.
        QTest::newRow("no length yet") << player(false, false, 0, false, 0) << none << 1.0 << 0.0
                                       << false << qint64(0) << qint64(0);
        // The slider keeps the fraction of the touched value; only the time under it is rounded.
        QTest::newRow("dragged ahead of a lagging player")
            << player(true, true, 10000, true, 2500) << std::optional<double>(7000.4) << 10000.0
            << 7000.4 << true << qint64(7000) << qint64(10000);
        QTest::newRow("dragged value rounds to a whole ms")
            << player(true, false, 10000, true, 0) << std::optional<double>(1234.5) << 10000.0
            << 1234.5 << true << qint64(1235) << qint64(10000);
        QTest::newRow("dragged past the end is held at it")
            << player(true, false, 10000, true, 0) << std::optional<double>(12000) << 10000.0
            << 10000.0 << true << qint64(10000) << qint64(10000);
    }
    void layoutFollowsThePlayer() {
        QFETCH(ScrubberInput, input);
        QFETCH(std::optional<double>, dragged);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(bool, enabled);
        QFETCH(qint64, left);
        QFETCH(qint64, right);
        ScrubberModel model;
        if (dragged)
            model.dragStart(*dragged);
        const ScrubberLayout l = model.layout(input);
        QVERIFY(!l.barOnly);
        QCOMPARE(l.maximum, maximum);
        QCOMPARE(l.value, value);
        QCOMPARE(l.enabled, enabled);
        QCOMPARE(l.dragging, dragged.has_value());
        QCOMPARE(l.left.count(), left);
        QCOMPARE(l.right.count(), right);
    }

    void missingLengthShowsOnlyTheThinBar() {
        ScrubberModel model;
        ScrubberLayout l = model.layout(player(true, true, 0, false, 1200));
        QVERIFY(l.barOnly);
        QVERIFY(l.barRunning);
        l = model.layout(player(true, false, 0, false, 1200));
        QVERIFY(l.barOnly);
        QVERIFY(!l.barRunning);
    }

    void dragSeeksAtMostOncePer150ms() {
        std::chrono::steady_clock::time_point now{};
        // The clock reads `now` by reference, so adding to it moves time. Keyframe mode lets drag
        // seeks be told from the Exact one at the end.
        ScrubberModel model([&] { return now; }, SeekMode::Keyframe);
        model.dragStart(1000);
        QCOMPARE(*model.dragged(), 1000.0);

        // The very first move seeks: the last seek is long ago.
        auto seek = model.dragMove(1100.4);
        QVERIFY(seek);
        QCOMPARE(seek->to, 1100ms);
        QCOMPARE(seek->mode, SeekMode::Keyframe);
        now += 100ms;
        QVERIFY(!model.dragMove(1500));
        now += 50ms; // exactly 150 ms: not yet
        QVERIFY(!model.dragMove(1600));
        // The refused move has still moved the slider.
        QCOMPARE(*model.dragged(), 1600.0);
        now += 1ms;
        // 151 ms after the first seek: the two refused moves did not restart the interval.
        seek = model.dragMove(1700);
        QVERIFY(seek);
        QCOMPARE(seek->to, 1700ms);

        // Ending 10 ms after that seek still seeks, exactly, to where it ended.
        now += 10ms;
        const auto last = model.dragEnd(1750.6);
        QCOMPARE(last.to, 1751ms);
        QCOMPARE(last.mode, SeekMode::Exact);
        QVERIFY(!model.dragged());

        // The end counts as a seek: a new drag right after waits its turn.
        now += 20ms;
        model.dragStart(3000);
        // Only 20 ms after dragEnd, and dragStart did not reset the interval.
        QVERIFY(!model.dragMove(3100));
        now += 200ms;
        QVERIFY(model.dragMove(3200));

        // Unless told otherwise a drag seeks exactly: the player keeps only the newest seek
        // waiting, so exact frames still follow the drag.
        ScrubberModel exact;
        exact.dragStart(10);
        // The real clock is fine here, since a first move does not depend on the time.
        QCOMPARE(exact.dragMove(20)->mode, SeekMode::Exact);
    }

    void thumbAndTouchAgree() {
        // The track leaves room for the halo at both ends.
        QCOMPARE(ScrubberMetrics::thumbX(0, 300, 10000), 16.0);
        // The track is 300 - 2 * 16 = 268 long, so the far end is 16 + 268.
        QCOMPARE(ScrubberMetrics::thumbX(10000, 300, 10000), 284.0);
        // (150 - 16) / 268 is a half.
        QCOMPARE(ScrubberMetrics::valueAt(150, 300, 10000), 5000.0);
        QCOMPARE(ScrubberMetrics::valueAt(-20, 300, 10000), 0.0);
        QCOMPARE(ScrubberMetrics::valueAt(400, 300, 10000), 10000.0);
        // A maximum of 0 puts the thumb at the start instead of dividing by it.
        QCOMPARE(ScrubberMetrics::thumbX(5, 300, 0), 16.0);
    }

    void drawsLightAndDark_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<QColor>("played");
        QTest::addColumn<QColor>("rest");
        QTest::addColumn<QColor>("thumb");
        // White at opacity 0.24 has an alpha of 0.24 * 255, about 61.
        QTest::newRow("dark") << false << QColor(Qt::red) << QColor(255, 255, 255, 61)
                              << QColor(Qt::white);
        QTest::newRow("light") << true << QColor(0, 90, 200) << QColor(200, 200, 210)
                               << QColor(0, 90, 200);
    }
    void drawsLightAndDark() {
        QFETCH(bool, light);
        QFETCH(QColor, played);
        QFETCH(QColor, rest);
        QFETCH(QColor, thumb);
        ScrubberModel model;
        const ScrubberLayout l = model.layout(player(true, false, 10000, true, 2500));
        const QImage image = painted(l, light);
        // Thumb at 16 + 0.25 * 268 = 83, on the track's middle line (y 18).
        QVERIFY(near(image.pixelColor(83, 18), thumb));
        QVERIFY(near(image.pixelColor(40, 18), played));
        QVERIFY(near(image.pixelColor(200, 18), rest));
        // The track is 4 high: nothing 3 above or below it away from the thumb.
        QCOMPARE(image.pixelColor(200, 14).alpha(), 0);
        QCOMPARE(image.pixelColor(200, 22).alpha(), 0);
        // No halo unless dragging.
        QCOMPARE(image.pixelColor(83, 5).alpha(), 0);
        // Both times are written in the row under the band, left and right.
        const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
        QVERIFY(inkOf(image, QRect(16, 36, 60, 24), ink) > 5);
        QVERIFY(inkOf(image, QRect(224, 36, 60, 24), ink) > 5);
        QCOMPARE(inkOf(image, QRect(100, 36, 100, 24), ink), 0);

        model.dragStart(2500);
        // The player stands at 0, so the thumb is at 83 again only because the touched value wins.
        const QImage dragged = painted(model.layout(player(true, false, 10000, true, 0)), light);
        // The halo's opacity of 0.2 gives an alpha of 51; the bounds leave room around it.
        QVERIFY(dragged.pixelColor(83, 5).alpha() > 30);
        QVERIFY(dragged.pixelColor(83, 5).alpha() < 70);
    }

    void thinBarRunsOnlyWhilePlaying() {
        ScrubberModel model;
        const QImage idle = painted(model.layout(player(true, false, 0, false, 0)), false);
        QCOMPARE(countOf(idle, QRect(0, 0, 300, 60), Qt::red), 0);
        QVERIFY(near(idle.pixelColor(150, 18), QColor(255, 255, 255, 61)));
        // Nothing else: no thumb, no times.
        QCOMPARE(countOf(idle, QRect(0, 36, 300, 24), Qt::white), 0);
        QCOMPARE(idle.pixelColor(150, 10).alpha(), 0);

        const ScrubberLayout running = model.layout(player(true, true, 0, false, 0));
        const QImage a = painted(running, false, 0.0);
        const QImage b = painted(running, false, 0.5);
        // The moving part is 268 / 3, about 89 wide and 4 high, so some 350 red pixels are
        // expected.
        QVERIFY(countOf(a, QRect(0, 16, 300, 4), Qt::red) > 100);
        // At phase 0 it covers x 16 to 105; at 0.5 it starts at 16 + 134 = 150 and ends at 239, so
        // x 30 is free and x 170 is red.
        QVERIFY(near(a.pixelColor(30, 18), Qt::red));
        QVERIFY(!near(b.pixelColor(30, 18), Qt::red));
        QVERIFY(near(b.pixelColor(170, 18), Qt::red));
    }
};

// Drawing text needs a running GUI application, which this macro creates.
QTEST_MAIN(ScrubberModelTest)
#include "scrubber_model_test.moc"
