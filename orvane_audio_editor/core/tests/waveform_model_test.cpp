/*
 * Drives a waveform view's model without a window and checks the times, windows and callbacks that
 * come out. Pixel positions go in as presses, moves, wheel turns or pinches, and the expected
 * results are worked out from the window's length over the view's width. A helper struct joins the
 * model to callbacks that feed its window and selection back and log what was reported, so the
 * tests can compare the order of calls as well as the final state. Window and zoom times are whole
 * milliseconds, while selections and seeks carry microseconds, because close up they land on
 * single samples.
 */
#include "orvane_audio_editor/core/waveform_model.h"

#include <QTest>

using namespace orvane::audio;
using namespace std::chrono_literals;

// Test tables store their cells by metatype, which is what lets a TimeSpan be a column.
Q_DECLARE_METATYPE(orvane::edit::TimeSpan)

namespace QTest {
// QCOMPARE calls this to print two spans that differ, as in 2500..3500. The result has to be
// allocated with new[], as qstrdup does, because Qt Test frees it with delete[].
template <> char* toString(const TimeSpan& s) {
    return qstrdup(QByteArray::number(qint64(s.start.count())) + ".." +
                   QByteArray::number(qint64(s.end.count())));
}
} // namespace QTest

namespace {

// Milliseconds, with the microseconds of a time placed on a sample.
QString text(SoundTime t) {
    // The count is in microseconds: 100000 gives "100" and 102500 gives "102.500". Expected
    // strings therefore have either no decimals or exactly three.
    return t.count() % 1000 == 0 ? QString::number(t.count() / 1000)
                                 : QString::number(double(t.count()) / 1000, 'f', 3);
}

// The model wired as the page wires it: every callback becomes state at once, and is logged.
struct Page {
    WaveformModel model;
    // Callbacks in the order they came; tests compare the whole list, so an extra or reordered
    // call fails them too.
    QStringList log;

    // The callbacks capture this, so a Page must stay where it was built and not be copied or
    // moved. They are attached after the starting state is set, which keeps that setup out of the
    // log.
    Page(int lengthMs, TimeSpan window, double width, std::optional<TimeSpan> selection = {}) {
        model.length = TimeMs(lengthMs);
        model.window = window;
        model.setWidth(width);
        model.selection = selection;
        model.onView = [this](TimeSpan s) {
            model.window = s;
            log << QString("view %1..%2").arg(s.start.count()).arg(s.end.count());
        };
        model.onSelect = [this](std::optional<SoundSpan> s) {
            model.selection = s;
            log << (s ? QString("select %1..%2").arg(text(s->start), text(s->end))
                      : QString("select none"));
        };
        // A seek is only logged: the play position is not fed back into the model.
        model.onSeek = [this](SoundTime t) { log << QString("seek %1").arg(text(t)); };
    }
    // Press, one move, release. With a single move there is one "select" for the drag itself; a
    // "select none" after it comes from dropping a selection that is too short.
    void drag(double from, double to, int pointers = 1) {
        model.gestureStart(from, pointers);
        model.gestureUpdate(to, pointers, 1.0);
        model.gestureEnd();
    }
};

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or just once if
// there is none. The class holds no members, so nothing carries over from one row to the next.
class WaveformModelTest : public QObject {
    Q_OBJECT

private slots:
    void mapping() {
        // 2000 ms over 200 px is 10 ms a pixel, so x -50 is 500 ms: outside the window but still
        // inside the sound.
        Page p(5000, {1000ms, 3000ms}, 200);
        QCOMPARE(p.model.timeAt(0), 1000ms);
        QCOMPARE(p.model.timeAt(100), 2000ms);
        QCOMPARE(p.model.timeAt(200), 3000ms);
        QCOMPARE(p.model.timeAt(-50), 500ms);
        QCOMPARE(p.model.timeAt(-1000), 0ms);   // clamped to the sound
        QCOMPARE(p.model.timeAt(1000), 5000ms); // likewise
        QCOMPARE(p.model.timeAt(0.05), 1001ms); // 1000.5 rounds up
        QCOMPARE(p.model.xOf(2000ms), 100.0);
        // Unlike timeAt, xOf is not held to the view: a time before the window gets a negative x.
        QCOMPARE(p.model.xOf(500ms), -50.0);
        // A width of 0 becomes 1, so dividing by the width stays defined.
        p.model.setWidth(0);
        QCOMPARE(p.model.width, 1.0);
    }

    void zoomTo_data() {
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("focus");
        QTest::addColumn<double>("x");
        QTest::addColumn<TimeSpan>("window");
        // The new start is focus - span * x / width: 5000 - 2000 * 50 / 100 = 4000.
        QTest::newRow("focus stays under x")
            << 10000 << 2000 << 5000 << 50.0 << TimeSpan{4000ms, 6000ms};
        QTest::newRow("close to the samples")
            << 10000 << 50 << 5000 << 50.0 << TimeSpan{4975ms, 5025ms};
        QTest::newRow("no closer than 4 ms")
            << 10000 << 1 << 5000 << 50.0 << TimeSpan{4998ms, 5002ms};
        QTest::newRow("no wider than the sound")
            << 10000 << 20000 << 5000 << 50.0 << TimeSpan{0ms, 10000ms};
        // 100 - 1000 * 90 / 100 would start at -800, so the window slides to 0 and keeps its
        // length.
        QTest::newRow("held at the start") << 10000 << 1000 << 100 << 90.0 << TimeSpan{0ms, 1000ms};
        QTest::newRow("held at the end")
            << 10000 << 1000 << 9900 << 10.0 << TimeSpan{9000ms, 10000ms};
        // The sound's length beats the 4 ms minimum when the two conflict.
        QTest::newRow("a sound under 4 ms is all shown")
            << 3 << 1 << 1 << 50.0 << TimeSpan{0ms, 3ms};
    }
    void zoomTo() {
        QFETCH(int, lengthMs);
        QFETCH(int, span);
        QFETCH(int, focus);
        QFETCH(double, x);
        QFETCH(TimeSpan, window);
        Page p(lengthMs, {0ms, TimeMs(lengthMs)}, 100);
        p.model.zoomTo(TimeMs(span), TimeMs(focus), x);
        QCOMPARE(p.model.window, window);
    }

    void wheel_data() {
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<TimeSpan>("before");
        QTest::addColumn<double>("deltaY");
        QTest::addColumn<TimeSpan>("after");
        // Width 200, pointer at x 50.
        QTest::newRow("down zooms out around the pointer")
            << 10000 << TimeSpan{2000ms, 4000ms} << 120.0 << TimeSpan{1875ms, 4375ms};
        // One step of 120 scales the window by 1.25 or 0.8. The pointer is on 2500 ms, a quarter
        // of the way in, so 1600 ms around it start at 2500 - 400 = 2100.
        QTest::newRow("up zooms in around the pointer")
            << 10000 << TimeSpan{2000ms, 4000ms} << -120.0 << TimeSpan{2100ms, 3700ms};
        QTest::newRow("3 ms sound, in") << 3 << TimeSpan{0ms, 3ms} << -120.0 << TimeSpan{0ms, 3ms};
        QTest::newRow("150 ms sound, out")
            << 150 << TimeSpan{0ms, 150ms} << 120.0 << TimeSpan{0ms, 150ms};
    }
    void wheel() {
        QFETCH(int, lengthMs);
        QFETCH(TimeSpan, before);
        QFETCH(double, deltaY);
        QFETCH(TimeSpan, after);
        Page p(lengthMs, before, 200);
        p.model.wheel(deltaY, 50);
        QCOMPARE(p.model.window, after);
    }

    void zoomButtons_data() {
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<TimeSpan>("before");
        QTest::addColumn<double>("factor");
        QTest::addColumn<TimeSpan>("after");
        QTest::newRow("in keeps the middle")
            << 10000 << TimeSpan{2000ms, 4000ms} << 0.5 << TimeSpan{2500ms, 3500ms};
        QTest::newRow("out keeps the middle")
            << 10000 << TimeSpan{2000ms, 4000ms} << 2.0 << TimeSpan{1000ms, 5000ms};
        QTest::newRow("out to the whole sound")
            << 10000 << TimeSpan{0ms, 8000ms} << 2.0 << TimeSpan{0ms, 10000ms};
        // Half of 6 ms would be 3, so the length is raised to 4, still around the middle at 1003.
        QTest::newRow("in stops at 4 ms")
            << 10000 << TimeSpan{1000ms, 1006ms} << 0.5 << TimeSpan{1001ms, 1005ms};
        // Half of 1001 ms is 500.5, rounded up to 501; around the middle at 1501.5 that runs from
        // 1251 to 1752.
        QTest::newRow("odd length rounds")
            << 10000 << TimeSpan{1001ms, 2002ms} << 0.5 << TimeSpan{1251ms, 1752ms};
        QTest::newRow("short sound stays whole")
            << 3 << TimeSpan{0ms, 3ms} << 0.5 << TimeSpan{0ms, 3ms};
        // Around 9500 the doubled window would end at 10500, so it slides back to end with the
        // sound.
        QTest::newRow("out near the end")
            << 10000 << TimeSpan{9000ms, 10000ms} << 2.0 << TimeSpan{8000ms, 10000ms};
    }
    void zoomButtons() {
        QFETCH(int, lengthMs);
        QFETCH(TimeSpan, before);
        QFETCH(double, factor);
        QFETCH(TimeSpan, after);
        QCOMPARE(zoomWindowBy(before, factor, TimeMs(lengthMs)), after);
    }

    void overview_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("windowLength");
        QTest::addColumn<TimeSpan>("after");
        // Width 400, a 10 s sound.
        QTest::newRow("centred where touched") << 200.0 << 2000 << TimeSpan{4000ms, 6000ms};
        // 25 ms a pixel puts x 4 at 100 ms; centring 2000 ms there would start at -900, so it is
        // held at 0.
        QTest::newRow("near the left end starts at 0") << 4.0 << 2000 << TimeSpan{0ms, 2000ms};
        QTest::newRow("near the right end") << 398.0 << 2000 << TimeSpan{8000ms, 10000ms};
        QTest::newRow("whole sound stays whole") << 300.0 << 10000 << TimeSpan{0ms, 10000ms};
    }
    void overview() {
        QFETCH(double, x);
        QFETCH(int, windowLength);
        QFETCH(TimeSpan, after);
        QCOMPARE(overviewWindowAt(x, 400, {0ms, TimeMs(windowLength)}, 10000ms), after);
    }

    // Zoomed in to a pixel or more a sample, the time under the pointer is the nearest
    // sample's, to the microsecond; further out, or without a known rate, whole milliseconds.
    void snapsToSamples_data() {
        QTest::addColumn<TimeSpan>("window");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("time");
        QTest::addColumn<qint64>("sample"); // -1: not on a sample
        const TimeSpan close{100ms, 104ms}; // 176 samples at 44.1 kHz over 400 px
        // x 5 is 100.05 ms, or 4412.2 samples; sample 4412 lies at 100.045 ms.
        QTest::newRow("on a sample") << close << 400.0 << 44100 << 5.0 << "100.045" << 4412LL;
        QTest::newRow("the nearest sample, not the next")
            << close << 400.0 << 44100 << 200.0 << "101.995" << 4498LL;
        QTest::newRow("a sample on a whole millisecond")
            << close << 400.0 << 44100 << 1.0 << "100" << 4410LL;
        QTest::newRow("48 kHz") << close << 400.0 << 48000 << 5.0 << "100.042" << 4802LL;
        QTest::newRow("8 kHz") << close << 400.0 << 8000 << 250.0 << "102.500" << 820LL;
        // 9 ms hold 396.9 samples, which just fit 397 px; the 10 ms of the next row hold 441 in
        // 400 px and no longer snap.
        QTest::newRow("just a pixel a sample")
            << TimeSpan{100ms, 109ms} << 397.0 << 44100 << 5.0 << "100.113" << 4415LL;
        QTest::newRow("less than a pixel a sample: milliseconds")
            << TimeSpan{100ms, 110ms} << 400.0 << 44100 << 5.0 << "100" << -1LL;
        QTest::newRow("rate unknown: milliseconds") << close << 400.0 << 0 << 5.0 << "100" << -1LL;
    }
    void snapsToSamples() {
        QFETCH(TimeSpan, window);
        QFETCH(double, width);
        QFETCH(int, rate);
        QFETCH(double, x);
        QFETCH(QString, time);
        QFETCH(qint64, sample);
        Page p(10000, window, width);
        p.model.rate = rate;
        const SoundTime t = p.model.timeAt(x);
        QCOMPARE(text(t), time);
        // A sample lasts about 21 microseconds even at 48 kHz, so rounding its time to a whole
        // microsecond cannot reach a neighbour.
        if (sample >= 0) {
            // The microseconds find the same sample again.
            QCOMPARE(sampleIndexAt(t, rate), sample);
            QCOMPARE(sampleTime(sample, rate), t);
        }
    }

    // Both edges and the play line land on samples when dragged that close.
    void dragsSnapToSamples() {
        Page p(10000, {1000ms, 1004ms}, 400, TimeSpan{900ms, 1002ms});
        p.model.rate = 44100;
        p.drag(205, 300); // grabs the end edge at x 200
        // x 300 is 1003 ms, nearest to sample 44232 at 1002.993. The start lies outside the window
        // and stays at 900, where the seek goes.
        QCOMPARE(p.log, QStringList({"select 900..1002.993", "seek 900"}));
        p.log.clear();
        p.model.tap(123);
        QCOMPARE(p.log, QStringList({"select none", "seek 1001.224"}));
    }

    void tapClearsAndSeeks() {
        Page p(10000, {0ms, 10000ms}, 1000, TimeSpan{2000ms, 3000ms});
        p.model.tap(456);
        QCOMPARE(p.log, QStringList({"select none", "seek 4560"}));
    }

    // Window 0..10000 over 1000 px: 10 ms a pixel; the selection's edges sit at 200 and 300.
    void drag_data() {
        QTest::addColumn<std::optional<TimeSpan>>("selection");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("selects from the press") << std::optional<TimeSpan>() << 500.0 << 650.0
                                                << QStringList({"select 5000..6500", "seek 5000"});
        QTest::newRow("backwards, the play line follows the start")
            << std::optional<TimeSpan>() << 500.0 << 420.0
            << QStringList({"select 4200..5000", "seek 4200"});
        // The edge jumps to the pointer: the 10 px between press and edge are not kept, so x 150
        // gives 1500, not 1400.
        QTest::newRow("10 px right of the start edge moves the start")
            << std::optional(TimeSpan{2000ms, 3000ms}) << 210.0 << 150.0
            << QStringList({"select 1500..3000", "seek 1500"});
        QTest::newRow("24 px left of the start edge still grabs it")
            << std::optional(TimeSpan{2000ms, 3000ms}) << 176.0 << 250.0
            << QStringList({"select 2500..3000", "seek 2500"});
        QTest::newRow("near the end edge moves the end")
            << std::optional(TimeSpan{2000ms, 3000ms}) << 295.0 << 400.0
            << QStringList({"select 2000..4000", "seek 2000"});
        // The span is put back in order, so the old end at 3000 becomes the start and the seek
        // goes there.
        QTest::newRow("dragging an edge past the other swaps them")
            << std::optional(TimeSpan{2000ms, 3000ms}) << 205.0 << 350.0
            << QStringList({"select 3000..3500", "seek 3000"});
        QTest::newRow("25 px away starts a new selection")
            << std::optional(TimeSpan{2000ms, 3000ms}) << 175.0 << 100.0
            << QStringList({"select 1000..1750", "seek 1000"});
        // The edges sit at 200 and 210, so the press is 5 px from both.
        QTest::newRow("both edges near: the start edge wins")
            << std::optional(TimeSpan{2000ms, 2100ms}) << 205.0 << 100.0
            << QStringList({"select 1000..2100", "seek 1000"});
        // The short selection is reported during the drag and only then dropped, so its seek still
        // happens.
        QTest::newRow("under 20 ms leaves no selection")
            << std::optional<TimeSpan>() << 500.0 << 501.0
            << QStringList({"select 5000..5010", "seek 5000", "select none"});
        QTest::newRow("20 ms is kept") << std::optional<TimeSpan>() << 500.0 << 502.0
                                       << QStringList({"select 5000..5020", "seek 5000"});
    }
    void drag() {
        QFETCH(std::optional<TimeSpan>, selection);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QStringList, log);
        Page p(10000, {0ms, 10000ms}, 1000, selection);
        p.drag(from, to);
        QCOMPARE(p.log, log);
    }

    void pinch() {
        // 10 ms a pixel; the fingers' middle at x 100 is 3000 ms.
        Page p(10000, {2000ms, 4000ms}, 200, TimeSpan{2500ms, 2510ms});
        p.model.gestureStart(100, 2);
        p.model.gestureUpdate(100, 2, 2.0); // spread: zoom in around the fingers
        QCOMPARE(p.model.window, (TimeSpan{2500ms, 3500ms}));
        // The scale and focus stay those of the pinch's start, while the fingers move.
        p.model.gestureUpdate(50, 2, 0.5);
        // Half the scale doubles the starting 2000 ms to 4000, and 3000 ms now sits under x 50:
        // 3000 - 4000 * 50 / 200 = 2000. Scaling the current 1000 ms window instead would give
        // only 2000 ms.
        QCOMPARE(p.model.window, (TimeSpan{2000ms, 6000ms}));
        p.model.gestureEnd();
        // A pinch never touches the selection, however short it is.
        QCOMPARE(p.model.selection, std::optional(TimeSpan{2500ms, 2510ms}));
        QVERIFY(!p.model.pinching());
    }

    void secondFingerTurnsADragIntoAPinch() {
        Page p(10000, {0ms, 2000ms}, 200);
        p.model.gestureStart(100, 1);
        p.model.gestureUpdate(120, 2, 1.0); // pinch begins here, focus 1200 at x 120
        QVERIFY(p.model.pinching());
        p.model.gestureUpdate(120, 1, 4.0); // once a pinch, always a pinch
        // A quarter of 2000 ms is 500, and 1200 - 500 * 120 / 200 = 900.
        QCOMPARE(p.model.window, (TimeSpan{900ms, 1400ms}));
        // Also rules out "select none": the drag that became a pinch leaves no trace in the
        // selection.
        QVERIFY(!p.log.join(' ').contains("select"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow the class,
// since Q_OBJECT is used here in a source file.
QTEST_GUILESS_MAIN(WaveformModelTest)
#include "waveform_model_test.moc"
