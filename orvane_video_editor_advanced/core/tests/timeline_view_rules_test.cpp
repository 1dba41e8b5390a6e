/*
 * Checks the rules that steer the timeline's view and playback: snapping during drags, page turns,
 * scrolling to a span, shuttle speeds and playing backwards over cuts. The drag cases need a
 * MediaEditState, built by laidOut(); they pass a distance in pixels and read back the moved edge
 * and `snapLine`. The other cases call free functions on plain numbers, some of which return an
 * empty optional when nothing is to be done.
 */
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/timeline_view_rules.h"

#include <QTest>
#include <cmath>

using namespace orvane::timeline;
using orvane::timeline::testing::track;

namespace {

// Marks a missing snap line in the table; it can't be mistaken for a real one because no target
// here lies at -1 s.
constexpr double none = -1;

// At 40 px/s: a 10 s video with its own sound, a separate 5 s sound from 12 s, a cut span from
// 4 s to 5 s and the playhead at 7.3 s.
MediaEditState laidOut() {
    EditProject p;
    p.video = track(p.nextId(), TrackKind::video, "/m/v.mp4", 10);
    p.addVideoSound(*p.video);
    p.audio.push_back(track(p.nextId(), TrackKind::audio, "/m/s.wav", 5, 12));
    p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{4, 5}));
    MediaEditState s;
    s.pixelsPerSecond = 40;
    s.reset(std::move(p));
    s.playhead = 7.3;
    return s;
}

} // namespace

class TimelineViewRulesTest : public QObject {
    Q_OBJECT

private slots:
    // `what` is dragged by `seconds`; `landed` is its start (its end for "cut end").
    void dragsSnapToNearbyEdges_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<double>("landed");
        QTest::addColumn<double>("line");
        // 12 - 4.6 = 7.4 is 0.1 s or 4 px from the playhead, near enough to land on 7.3. Two rows
        // on, 0.25 s or 10 px is out of reach.
        QTest::newRow("a sound's start to the playhead") << "sound" << -4.6 << true << 7.3 << 7.3;
        QTest::newRow("Shift held: no snap") << "sound" << -4.6 << false << 7.4 << none;
        QTest::newRow("10 px off: too far") << "sound" << -4.45 << true << 7.55 << none;
        QTest::newRow("a sound's start to the video's end")
            << "sound" << -2.1 << true << 10.0 << 10.0;
        // Either edge can snap: from 2.25 s the sound ends at 7.25, 2 px short of the playhead.
        // The whole sound shifts, so its start lands at 2.3 while the line stands at 7.3.
        QTest::newRow("a sound's end to the playhead") << "sound" << -9.75 << true << 2.3 << 7.3;
        // At 5.1 s both edges are 0.1 s past a target, the cut's end at 5 and the video's end at
        // 10. The landing is the same either way, but the line is expected at the start's target.
        QTest::newRow("a sound's start to a cut span's end")
            << "sound" << -6.9 << true << 5.0 << 5.0;
        // The video now spans 0.1 to 10.1, 4 px from where its own sound stood. If that sound were
        // a target, small moves of the video would stick to its old place.
        QTest::newRow("the video's own sound moves with it, no target")
            << "video" << 0.1 << true << 0.1 << none;
        QTest::newRow("the video's end to a sound's start")
            << "video" << 1.9 << true << 2.0 << 12.0;
        QTest::newRow("a cut span's end to the playhead") << "cut" << 2.25 << true << 6.3 << 7.3;
        // 5 + 4.85 = 9.85 is 6 px short of the video's end, still within reach.
        QTest::newRow("a cut span's end handle to the video's end")
            << "cut end" << 4.85 << true << 10.0 << 10.0;
        QTest::newRow("a cut span's start handle to the origin")
            << "cut start" << -3.9 << true << 0.0 << 0.0;
        QTest::newRow("a cut span's start handle, Shift held")
            << "cut start" << -3.9 << false << 0.1 << none;
    }
    void dragsSnapToNearbyEdges() {
        QFETCH(QString, what);
        QFETCH(double, seconds);
        QFETCH(bool, snap);
        QFETCH(double, landed);
        QFETCH(double, line);
        MediaEditState s = laidOut();
        // Drags are measured in pixels, so -4.6 s become -184 px.
        const double dx = seconds * s.pixelsPerSecond;
        const TrackPtr video = s.project().video;
        const TrackPtr sound = s.project().audio[1];
        const SectionPtr cut = s.project().cuts[0];
        double at = 0;
        if (what == "sound") {
            s.dragTrack(sound, sound->start, dx, snap);
            at = sound->start;
        } else if (what == "video") {
            s.dragTrack(video, video->start, dx, snap);
            at = video->start;
            QCOMPARE(s.project().audio[0]->start, video->start); // its sound along
        } else if (what == "cut") {
            s.dragCut(cut, *cut, dx, snap);
            at = cut->start;
            QCOMPARE(cut->end - cut->start, 1.0);
        } else if (what == "cut start") {
            s.dragCutStart(cut, *cut, dx, snap);
            at = cut->start;
        } else {
            s.dragCutEnd(cut, *cut, dx, snap);
            at = cut->end;
        }
        // The tolerance is absolute because one row expects 0, where a relative comparison leaves
        // no room for rounding.
        QVERIFY2(std::abs(at - landed) < 1e-9, qPrintable(QString::number(at)));
        QCOMPARE(s.snapLine.has_value(), line != none);
        if (s.snapLine)
            QCOMPARE(*s.snapLine, line);
    }

    void theNearestTargetWins() {
        // Two targets within reach: the closer one, whichever edge meets it.
        const auto snapped = snapEdges({10.0, 15.0}, {10.15, 14.95, 30.0}, 40);
        QVERIFY(snapped);
        // The first edge would need +0.15 s, the second just -0.05 s, so the second decides. `at`
        // is the target met, `shift` the signed move that brings the edge there.
        QCOMPARE(snapped->at, 14.95);
        QVERIFY(std::abs(snapped->shift + 0.05) < 1e-9);
        // The reach is in pixels: at a far zoom out a second is less than a pixel.
        QVERIFY(snapEdges({10.0}, {13.0}, 2));
        QVERIFY(!snapEdges({10.0}, {13.0}, 40));
        // 3 s are 6 px at 2 px/s but 120 px at 40 px/s. A zoom of 0 would make any distance 0 px,
        // so it has to give no snap at all.
        QVERIFY(!snapEdges({10.0}, {10.1}, 0));
    }

    void theViewTurnsAPageWhenThePlayheadLeavesIt_data() {
        QTest::addColumn<double>("playheadX");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("to"); // -1: stays
        QTest::newRow("in view") << 900.0 << 0 << 1000 << -1;
        // A playhead exactly on the right edge counts as out of view. The new scroll leaves it 100
        // px from the left edge, 1000 - 100 = 900, so a little of what came before stays visible.
        QTest::newRow("at the right edge") << 1000.0 << 0 << 1000 << 900;
        QTest::newRow("far past it (a seek)") << 5230.5 << 0 << 1000 << 5130;
        QTest::newRow("left of the view (a jump back)") << 450.0 << 2000 << 1000 << 350;
        // 50 - 100 would be negative, so the scroll stops at 0.
        QTest::newRow("near the start") << 50.0 << 400 << 1000 << 0;
        // Without a width there is no page to turn, wherever the playhead is.
        QTest::newRow("no view yet") << 5000.0 << 0 << 0 << -1;
    }
    void theViewTurnsAPageWhenThePlayheadLeavesIt() {
        QFETCH(double, playheadX);
        QFETCH(int, scroll);
        QFETCH(int, width);
        QFETCH(int, to);
        QCOMPARE(followScroll(playheadX, scroll, width).value_or(-1), to);
    }

    void aSpanIsScrolledIntoViewByTheLeast_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("to");
        QTest::newRow("in view") << 100.0 << 300.0 << 0 << 0;
        // 1100 - 1000 = 100 is the smallest scroll that shows the right end.
        QTest::newRow("past the right edge") << 900.0 << 1100.0 << 0 << 100;
        QTest::newRow("left of the view") << 200.0 << 400.0 << 500 << 200;
        // 2500 px can't fit into 1000, so the start wins; lining up the end would scroll to 3000
        // and hide it.
        QTest::newRow("wider than the view: its start") << 1500.0 << 4000.0 << 0 << 1500;
    }
    void aSpanIsScrolledIntoViewByTheLeast() {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(int, scroll);
        QFETCH(int, to);
        QCOMPARE(scrollToShow(left, right, scroll, 1000), to);
    }

    void jklSpeeds_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("next");
        const int j = int(ShuttleKey::back), k = int(ShuttleKey::pause),
                  l = int(ShuttleKey::forward);
        // Repeating a direction doubles the speed up to 8. Changing direction begins again at 1
        // the other way instead of slowing down step by step, so L at -4 gives 1.
        QTest::newRow("L from pause: forward") << 0.0 << l << 1.0;
        QTest::newRow("L again: twice as fast") << 1.0 << l << 2.0;
        QTest::newRow("L a third time") << 2.0 << l << 4.0;
        QTest::newRow("L at the fastest") << 8.0 << l << 8.0;
        QTest::newRow("L while going back: forward") << -4.0 << l << 1.0;
        QTest::newRow("J from pause: back") << 0.0 << j << -1.0;
        QTest::newRow("J again") << -1.0 << j << -2.0;
        QTest::newRow("J at the fastest") << -8.0 << j << -8.0;
        QTest::newRow("J while going forward: back") << 2.0 << j << -1.0;
        QTest::newRow("K pauses") << 4.0 << k << 0.0;
        QTest::newRow("K while paused") << 0.0 << k << 0.0;
    }
    void jklSpeeds() {
        QFETCH(double, rate);
        QFETCH(int, key);
        QFETCH(double, next);
        QCOMPARE(shuttleRate(rate, ShuttleKey(key)), next);
    }

    void playingBackJumpsOverCuts_data() {
        QTest::addColumn<double>("playStart");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("jumped");
        QTest::addColumn<bool>("ended");
        QTest::newRow("before the cut") << 6.0 << 500 << -1.0 << 5.5 << false << false;
        // 5.2 - 0.5 = 4.7 lies in the cut from 4 to 5, so play goes on 1 ms before it. Landing on
        // 4 itself would still be inside, as a cut includes its start.
        QTest::newRow("into the cut: before its start")
            << 5.2 << 500 << -1.0 << 3.999 << true << false;
        // 8.3 - 2 * 0.5 = 7.3 falls in the span from 6 to 7.5, which is left at 6 - 0.001.
        QTest::newRow("into adjoining cuts: over both")
            << 8.3 << 500 << -2.0 << 5.999 << true << false;
        // 1 - 2 = -1 lies before the origin, passed as 0 below, so the time is held there and
        // playing ends without a jump.
        QTest::newRow("past the origin: stops there")
            << 1.0 << 1000 << -2.0 << 0.0 << false << true;
    }
    void playingBackJumpsOverCuts() {
        QFETCH(double, playStart);
        QFETCH(int, elapsedMs);
        QFETCH(double, rate);
        QFETCH(double, time);
        QFETCH(bool, jumped);
        QFETCH(bool, ended);
        const std::vector<TrimSection> kept{{4, 5}, {6, 7.5}, {7.5, 8}};
        // After a jump the landing brings a new playStart that fits the same elapsed time: 3.999 +
        // 0.5 = 4.499 in the second row. With the old one the next tick would fall into the cut
        // again.
        const TickLanding landing = shuttleBackAt(kept, playStart, elapsedMs, rate, 0);
        QVERIFY2(std::abs(landing.time - time) < 1e-9, qPrintable(QString::number(landing.time)));
        QCOMPARE(landing.jumped, jumped);
        QCOMPARE(landing.ended, ended);
        // The next tick goes on from where this one landed.
        if (jumped)
            QVERIFY(std::abs(landing.playStart + rate * elapsedMs / 1000.0 - landing.time) < 1e-9);
    }
};

// Starts a GUI or widgets application if the target links those Qt modules, otherwise a core one.
QTEST_MAIN(TimelineViewRulesTest)
#include "timeline_view_rules_test.moc"
