/*
 * Checks the waveform's drawing rules and its handling of mouse, wheel and touch input. The
 * painter tests fill a SoundWavePainter by hand and read back column peaks, pixels or the result
 * of differsFrom. The input tests send events to a shown view whose callbacks feed the new state
 * back and append to a log, so the order of the log entries is checked too. The last test does the
 * same for the overview strip, with one callback that records the request.
 */
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_wave_painter.h"

#include <QImage>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace orvane::audio;
using namespace std::chrono_literals;

// The columns table stores its cells as QVariants, so the span type has to be known to the
// meta-type system.
Q_DECLARE_METATYPE(orvane::edit::TimeSpan)

namespace {

// Entry i holds i / 100, so a peak names the entry it came from: 0.21 can only be entry 21.
QList<float> ramp100() {
    QList<float> p;
    for (int i = 0; i < 100; ++i)
        p << i / 100.f;
    return p;
}

// A waveform wired as the page wires it: callbacks become the view's state at once.
struct Wired {
    SoundWaveform view;
    QStringList log;
    Wired() {
        // 1000 px for 10000 ms makes one pixel 10 ms, which is how the tests below turn x 456 into
        // 4560 ms.
        view.resize(1000, 160);
        view.setSound(QList<float>(1000, 0.5f), 10000ms);
        view.setWindow({0ms, 10000ms});
        // The callbacks capture this object's address, so a Wired must stay where it was built.
        view.onView = [this](TimeSpan s) {
            view.setWindow(s);
            log << QString("view %1..%2").arg(s.start.count()).arg(s.end.count());
        };
        view.onSelect = [this](std::optional<SoundSpan> s) {
            view.setSelection(s);
            log << (s ? QString("select %1..%2")
                            .arg(roundedMs(s->start).count())
                            .arg(roundedMs(s->end).count())
                      : QString("select none"));
        };
        view.onSeek = [this](SoundTime t) { log << QString("seek %1").arg(roundedMs(t).count()); };
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
};

} // namespace

// Qt Test runs the private slots as tests, except that columns_data fills the table and columns
// then runs once for each of its rows.
class SoundWaveformTest : public QObject {
    Q_OBJECT

private slots:
    // Which peak entries each pixel column looks at.
    void columns_data() {
        QTest::addColumn<TimeSpan>("span");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("x");
        QTest::addColumn<float>("peak");
        // The 100 entries cover 1000 ms, 10 ms each. Here a column is 20 ms wide, so column 10
        // spans 200 to 220 ms, entries 20 and 21, and the larger one counts.
        QTest::newRow("two entries a column") << TimeSpan{0ms, 1000ms} << 50.0 << 10 << 0.21f;
        QTest::newRow("half an entry a column") << TimeSpan{0ms, 1000ms} << 200.0 << 3 << 0.01f;
        QTest::newRow("last column") << TimeSpan{0ms, 1000ms} << 200.0 << 199 << 0.99f;
        // The columns start at the span's start: column 0 is 250 to 255 ms, inside entry 25.
        QTest::newRow("span not from 0") << TimeSpan{250ms, 750ms} << 100.0 << 0 << 0.25f;
        // Column 1 runs from 333.3 to 666.7 ms. Entry 66 begins at 660 ms and is only partly
        // covered, yet it still counts.
        QTest::newRow("wide columns") << TimeSpan{0ms, 1000ms} << 3.0 << 1 << 0.66f;
        // Column 60 starts at 1200 ms, after the last entry ends at 1000 ms, and has to read as
        // silence.
        QTest::newRow("past the peaks") << TimeSpan{0ms, 2000ms} << 100.0 << 60 << 0.f;
    }
    void columns() {
        QFETCH(TimeSpan, span);
        QFETCH(double, width);
        QFETCH(int, x);
        QFETCH(float, peak);
        SoundWavePainter p;
        p.peaks = ramp100();
        p.span = span;
        QCOMPARE(p.columnPeak(x, width), peak);
    }

    void paints() {
        SoundWavePainter p;
        p.peaks = QList<float>(100, 0.f);
        p.peaks[50] = 1.f;
        // 1000 ms on a 100 px image is 10 ms a pixel: entry 50 is drawn at x 50, the play line at
        // x 30 and the selection from x 70 to 80.
        p.span = {0ms, 1000ms};
        p.play = 300ms;
        p.selection = TimeSpan{700ms, 800ms};
        p.background = Qt::black;
        p.wave = Qt::green;
        p.selectionFill = QColor(0, 0, 255, 56);
        p.marker = Qt::red;
        QImage image(100, 40, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; the rounded corner can only be tested against a
        // known transparent start.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        p.paint(painter, image.size());
        painter.end();
        QCOMPARE(image.pixelColor(50, 3), QColor(Qt::green)); // the loud column
        QCOMPARE(image.pixelColor(20, 3), QColor(Qt::black)); // silence: only
        // ... only a line through the middle.
        QVERIFY(image.pixelColor(20, 19) != QColor(Qt::black) ||
                image.pixelColor(20, 20) != QColor(Qt::black));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);         // rounded corner
        QCOMPARE(image.pixelColor(30, 10), QColor(Qt::red)); // play line
        // Blue 255 at alpha 56 over black gives 255 * 56 / 255 = 56.
        QCOMPARE(image.pixelColor(75, 5), QColor(0, 0, 56)); // selection
    }

    void repaintsOnlyForChanges() {
        SoundWavePainter a;
        a.peaks = ramp100();
        // Copying a QList shares its buffer, so b starts with the very same peaks as a, while
        // another ramp100() call builds a separate buffer.
        SoundWavePainter b = a;
        QVERIFY(!b.differsFrom(a));
        b.background = Qt::red; // not one of the things that are watched
        QVERIFY(!b.differsFrom(a));
        b.peaks = ramp100(); // equal values, another sound
        QVERIFY(b.differsFrom(a));
        b = a;
        b.play = 1ms;
        QVERIFY(b.differsFrom(a));
        b = a;
        b.window = TimeSpan{0ms, 10ms};
        QVERIFY(b.differsFrom(a));
    }

    void mouseTapAndDrag() {
        Wired w;
        QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(456, 80));
        QCOMPARE(w.log, QStringList({"select none", "seek 4560"}));
        w.log.clear();
        QTest::mousePress(&w.view, Qt::LeftButton, {}, QPoint(500, 80));
        QTest::mouseMove(&w.view, QPoint(580, 80));
        QTest::mouseMove(&w.view, QPoint(650, 80));
        QTest::mouseRelease(&w.view, Qt::LeftButton, {}, QPoint(650, 80));
        // Each of the two moves reports the selection and then a seek to its start; the release
        // adds nothing to the log.
        QCOMPARE(w.log,
                 QStringList({"select 5000..5800", "seek 5000", "select 5000..6500", "seek 5000"}));
    }

    void wheelZooms() {
        Wired w;
        w.view.setWindow({2000ms, 4000ms});
        // Towards the user is scrolling down: zoom out around the pointer (x 250 = 2500 ms).
        QWheelEvent down(QPointF(250, 80), w.view.mapToGlobal(QPointF(250, 80)), {}, {0, -120},
                         Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w.view, &down);
        // One notch makes the 2000 ms window 1.25 times as long, 2500 ms. The pointer stays a
        // quarter of the way in: 2500 - 0.25 * 2500 = 1875.
        QCOMPARE(w.view.model().window, (TimeSpan{1875ms, 4375ms}));
    }

    void touch() {
        Wired w;
        // The test owns the device it makes.
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        QPointingDevice* finger = device.get();
        // The event goes out when the temporary sequence is destroyed at the end of the statement,
        // so points chained in one statement arrive together.
        QTest::touchEvent(&w.view, finger).press(0, QPoint(456, 80));
        QTest::touchEvent(&w.view, finger).release(0, QPoint(456, 80));
        QCOMPARE(w.log, QStringList({"select none", "seek 4560"}));
        w.log.clear();
        // Two fingers spread from 200 px apart to 400: twice as close, around 5000 ms.
        QTest::touchEvent(&w.view, finger).press(0, QPoint(400, 80)).press(1, QPoint(600, 80));
        QTest::touchEvent(&w.view, finger).move(0, QPoint(300, 80)).move(1, QPoint(700, 80));
        QTest::touchEvent(&w.view, finger).release(0, QPoint(300, 80)).release(1, QPoint(700, 80));
        // The fingers' midpoint stays at x 500, so the 5000 ms that remain lie evenly around 5000
        // ms.
        QCOMPARE(w.view.model().window, (TimeSpan{2500ms, 7500ms}));
        QVERIFY(!w.log.join(' ').contains("select"));
    }

    void overviewCentresTheWindow() {
        SoundOverview o;
        o.resize(400, 40);
        o.setSound(QList<float>(1000, 0.5f), 10000ms);
        o.setWindow({0ms, 2000ms});
        std::optional<TimeSpan> asked;
        // Only records the request and does not call setWindow, so the second click also starts
        // from the window 0 to 2000 ms.
        o.onView = [&](TimeSpan s) { asked = s; };
        QTest::mouseClick(&o, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(asked, std::optional(TimeSpan{4000ms, 6000ms}));
        // At 25 ms a pixel, x 3 is 75 ms. Centring there would start at -925 ms, so the window is
        // pushed back to 0 and keeps its 2000 ms.
        QTest::mouseClick(&o, Qt::LeftButton, {}, QPoint(3, 20));
        QCOMPARE(asked, std::optional(TimeSpan{0ms, 2000ms}));
    }
};

QTEST_MAIN(SoundWaveformTest)
#include "audio_waveform_test.moc"
