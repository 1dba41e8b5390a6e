/*
 * Checks the timeline's arithmetic and editing rules without a window, from places and zoom to
 * cuts, player syncing and drags. Cases build an EditProject by hand, with laidOut() or from
 * beachProject(); those that need a view hand it to MediaEditState through reset() and question
 * that state, the others call free functions directly. Tracks and cuts are shared by pointer, so
 * one kept by a case still shows what the state changed. Expected places rest on a 96 px gutter,
 * 52 px rows and, where no zoom is set, 40 px per second.
 */
#include "orvane_video_editor_advanced/core/media_edit_state.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"

#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::beachProject;
using orvane::timeline::testing::track;

namespace {

// A main video starting at `videoStart` and sounds at the given starts, all 10 s long.
MediaEditState laidOut(double videoStart, const std::vector<double>& soundStarts,
                       double pixelsPerSecond) {
    EditProject p;
    // A negative start means no main video, so this helper can't place a video before 0 s; sounds
    // may start below zero.
    if (videoStart >= 0) {
        p.video = track(p.nextId(), TrackKind::video, "/m/v.mp4", 10, videoStart);
        // The video's own sound goes in ahead of the loop's sounds, so with a video it is audio[0]
        // and the first of `soundStarts` is audio[1]. dragsKeepTheirLimits() relies on that order.
        p.addVideoSound(*p.video);
    }
    for (double start : soundStarts)
        p.audio.push_back(track(p.nextId(), TrackKind::audio, "/m/s.wav", 10, start));
    MediaEditState s;
    s.pixelsPerSecond = pixelsPerSecond;
    s.reset(std::move(p));
    return s;
}

constexpr double noVideo = -1;

} // namespace

// Qt Test runs the private slots as cases. A slot ending in _data fills the table for its
// namesake, which then runs once per row; the names and types in QFETCH must match the columns, so
// change both together.
class TimelineRulesTest : public QObject {
    Q_OBJECT

private slots:
    // x is 96 + (time - origin) * pps, with the earliest start as origin. The lead-in row gives 96
    // + (0 - 1.5) * 10 = 81, a place inside the gutter. The end time is the latest end, 6 + 10 =
    // 16 where the sound ends last.
    void timeAndPlaceMatch_data() {
        QTest::addColumn<double>("videoStart");
        QTest::addColumn<QList<double>>("soundStarts");
        QTest::addColumn<double>("pps");
        QTest::addColumn<double>("origin");
        QTest::addColumn<double>("endTime");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("x");
        QTest::newRow("video at 0, at 40 px/s")
            << 0.0 << QList<double>{} << 40.0 << 0.0 << 10.0 << 2.5 << 196.0;
        QTest::newRow("delayed video, its sound along")
            << 3.0 << QList<double>{} << 40.0 << 3.0 << 13.0 << 3.0 << 96.0;
        QTest::newRow("lead-in sound before a delayed video")
            << 3.0 << QList<double>{1.5} << 10.0 << 1.5 << 13.0 << 0.0 << 81.0;
        QTest::newRow("sound ending last")
            << 0.0 << QList<double>{6.0} << 1.0 << 0.0 << 16.0 << 16.0 << 112.0;
        QTest::newRow("closest zoom")
            << 2.0 << QList<double>{} << 160.0 << 2.0 << 12.0 << 12.0 << 1696.0;
        // Without a video the earliest sound sets the origin, here -4 s, so 0 s lands at 96 + 4 *
        // 8 = 128. An origin held at zero would put it at 96.
        QTest::newRow("sounds only, negative start")
            << noVideo << QList<double>{-4.0, 2.0} << 8.0 << -4.0 << 12.0 << 0.0 << 128.0;
    }
    void timeAndPlaceMatch() {
        QFETCH(double, videoStart);
        QFETCH(QList<double>, soundStarts);
        QFETCH(double, pps);
        QFETCH(double, origin);
        QFETCH(double, endTime);
        QFETCH(double, time);
        QFETCH(double, x);
        const MediaEditState s = laidOut(videoStart, {soundStarts.begin(), soundStarts.end()}, pps);
        QCOMPARE(s.project().origin(), origin);
        QCOMPARE(s.project().endTime(), endTime);
        // The same pair is checked both ways, so xOf() and timeAt() must stay inverses of each
        // other, in the gutter too.
        QCOMPARE(s.geometry().xOf(time), x);
        QCOMPARE(s.geometry().timeAt(x), time);
    }

    void rowsAndBlocksFollowTheLayout() {
        EditProject p = beachProject(); // video, logo on layer 1, its sound and a song
        auto top = track(p.nextId(), TrackKind::video, "/m/top.png", 0.1, 3);
        // Layer 2 stays empty, yet this overlay is expected in row 2: rows count the overlays
        // present, not their layer numbers.
        top->layer = 3;
        p.overlays.push_back(top);
        MediaEditState s;
        s.reset(std::move(p));
        QCOMPARE(s.rowCount(), 5);
        QCOMPARE(s.rowOf(*s.project().video), 0);
        QCOMPARE(s.rowOf(*s.project().overlays[0]), 1);
        QCOMPARE(s.rowOf(*top), 2);
        // Sounds come below the overlays: one video row, two overlay rows and the video's own
        // sound put the song in row 4.
        QCOMPARE(s.rowOf(*s.project().audio[1]), 4);
        // A 0.1 s photo still gets a block that can be grabbed.
        QCOMPARE(s.blockRect(*top), QRectF(96 + 3 * 40, 2 * 52 + 32, 24, 44));
        // Compared with blockRect() rather than with fixed numbers, so a change of layout has to
        // reach both.
        const auto placed = s.placedTracks();
        QCOMPARE(placed.size(), size_t(5));
        for (const auto& p : placed)
            QCOMPARE(p.rect, s.blockRect(*p.track));
        // The cut covers every row.
        QCOMPARE(s.cutRect(*s.project().cuts[0]), QRectF(96 + 4 * 40, 28, 40, 5 * 52 + 8));
        // 12 s take 480 px, and the gutter and 160 px of room at the right make 736, wider than
        // the 300 px asked for. The second call asks for more than the tracks need and gets it, so
        // the larger value wins in both directions.
        QCOMPARE(s.contentSize({300, 100}), QSizeF(12 * 40 + 96 + 160, 5 * 52 + 36));
        QCOMPARE(s.contentSize({2000, 900}), QSizeF(2000, 900));
    }

    void pointsLandOnWhatIsDrawnThere() {
        MediaEditState s;
        s.reset(beachProject());
        QCOMPARE(s.hitAt({300, 10}).kind, TimelineHit::Kind::ruler);
        // Row 0 spans y 32 to 76, and x 120 is (120 - 96) / 40 = 0.6 s into the video.
        const TimelineHit video = s.hitAt({120, 50});
        QCOMPARE(video.kind, TimelineHit::Kind::track);
        QCOMPARE(video.track, s.project().video);
        // The cut from 4 s to 5 s is 40 px wide at x 256: its handles are a third each.
        QCOMPARE(s.hitAt({258, 50}).kind, TimelineHit::Kind::cutStart);
        // The three x values fall in the left, middle and right third of 256 to 296. The point at
        // 258 also lies over the video's block, so cuts must be matched ahead of tracks; the
        // differing y values show that handles reach across rows.
        QCOMPARE(s.hitAt({276, 150}).kind, TimelineHit::Kind::cut);
        QCOMPARE(s.hitAt({294, 200}).kind, TimelineHit::Kind::cutEnd);
        QCOMPARE(s.hitAt({3000, 50}).kind, TimelineHit::Kind::nothing);
    }

    // One step multiplies or divides by 1.5 and the result is held between 1 and 160: 150 * 1.5 =
    // 225 becomes 160, 1.2 / 1.5 = 0.8 becomes 1. NaN needs its own fallback, 40, because
    // comparisons with the limits are false for it.
    void zoomStaysInItsLimits_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("in") << "in" << 40.0 << 60.0;
        QTest::newRow("in at the top") << "in" << 150.0 << 160.0;
        QTest::newRow("out") << "out" << 60.0 << 40.0;
        QTest::newRow("out at the bottom") << "out" << 1.2 << 1.0;
        QTest::newRow("slider beyond") << "limit" << 900.0 << 160.0;
        QTest::newRow("not a number") << "limit" << qQNaN() << 40.0;
    }
    void zoomStaysInItsLimits() {
        QFETCH(QString, how);
        QFETCH(double, from);
        QFETCH(double, to);
        const double got = how == "in"    ? zoom::in(from)
                           : how == "out" ? zoom::out(from)
                                          : zoom::limited(from);
        QVERIFY2(qFuzzyCompare(got, to), qPrintable(QString::number(got)));
    }

    void zoomToFit() {
        // 128 px of the width stay free, so 60 s get (1000 - 128) / 60, about 14.5 px per second.
        // An empty span can't be divided by and gives 8. The half second gets 1000 / 0.5 = 2000,
        // which zoom::limited() would cut to 160.
        QVERIFY(qFuzzyCompare(zoom::fit(60, 1000), 872.0 / 60));
        QCOMPARE(zoom::fit(0, 1000), 8.0);
        QCOMPARE(zoom::fit(36000, 1000), 1.0);  // ten hours: never below the least zoom
        QCOMPARE(zoom::fit(0.5, 1128), 2000.0); // no upper limit
    }

    void rulerStepsAndLabels_data() {
        QTest::addColumn<double>("pps");
        QTest::addColumn<double>("step");
        // Marks need enough room: at 40 px/s a 1 s step would be 40 px wide and is passed over for
        // 2 s, at 60 px/s it is kept. At 0.05 px/s even 600 s make just 30 px, so the steps end
        // there instead of growing on.
        QTest::newRow("40 px/s") << 40.0 << 2.0;
        QTest::newRow("60 px/s") << 60.0 << 1.0;
        QTest::newRow("1 px/s") << 1.0 << 60.0;
        QTest::newRow("0.05 px/s") << 0.05 << 600.0;
    }
    void rulerStepsAndLabels() {
        QFETCH(double, pps);
        QFETCH(double, step);
        QCOMPARE(rulerStep(pps), step);
    }

    void rulerMarksReachIntoTheGutter() {
        // At 40 px/s the gutter holds 2.4 s: marks from -2 s, every 2 s, until the width.
        const std::vector<double> marks = rulerMarks(40, 300);
        // On the right the width ends at (300 - 96) / 40 = 5.1 s, so 4 is the last multiple of the
        // step and 6 lies outside.
        const std::vector<double> expected{-2, 0, 2, 4};
        QCOMPARE(marks, expected);
        QCOMPARE(rulerLabel(125), QString("2:05"));
        // The sign must be taken off before the split: -2 divided by 60 gives zero minutes, which
        // would lose the minus or leave it on the seconds.
        QCOMPARE(rulerLabel(-2), QString("-0:02"));
        QCOMPARE(rulerLabel(0), QString("0:00"));
    }

    void timesRead_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("minute and more") << 65.34 << "1:05.3";
        QTest::newRow("five") << 5.0 << "0:05.0";
        QTest::newRow("ten minutes") << 600.0 << "10:00.0";
        // Unlike rulerLabel(), timeText() shows a time below zero as zero.
        QTest::newRow("negative") << -3.0 << "0:00.0";
        // Rounding to tenths has to come before the split into minutes and seconds, or 59.97 would
        // read 0:60.0.
        QTest::newRow("rounds up into the minute") << 59.97 << "1:00.0";
        QTest::newRow("ten hours") << 36000.0 << "600:00.0";
    }
    void timesRead() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(timeText(seconds), text);
    }

    void tracksInsideAtATime_data() {
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("song");
        QTest::addColumn<int>("overlays");
        QTest::newRow("start of the video") << 0.0 << true << false << 0;
        QTest::newRow("song starts") << 1.0 << true << true << 0;
        QTest::newRow("logo shown") << 2.0 << true << true << 1;
        // A track covers its start but not its end, so the logo from 2 s to 5 s counts at 2 and no
        // longer at 5. With both ends included, two tracks placed end to end would show together
        // for an instant.
        QTest::newRow("logo gone at its end") << 5.0 << true << true << 0;
        QTest::newRow("video ended, song trimmed to 12") << 12.0 << false << false << 0;
    }
    void tracksInsideAtATime() {
        QFETCH(double, time);
        QFETCH(bool, video);
        QFETCH(bool, song);
        QFETCH(int, overlays);
        const EditProject p = beachProject();
        QCOMPARE(isInside(*p.video, time), video);
        QCOMPARE(isInside(*p.audio[1], time), song);
        QCOMPARE(int(overlaysAt(p, time).size()), overlays);
    }

    void overlaysStackByLayer() {
        EditProject p = beachProject();
        auto high = track(p.nextId(), TrackKind::video, "/m/high.png", 3, 2);
        high->layer = 2;
        auto low = track(p.nextId(), TrackKind::video, "/m/low.png", 3, 2);
        low->layer = 1;
        // The highest layer goes to the front of the list and a layer 1 overlay to the back, so
        // list order alone would fail; the topmost layer must come out last, as the one drawn over
        // the others.
        p.overlays.insert(p.overlays.begin(), high);
        p.overlays.push_back(low);
        const auto shown = overlaysAt(p, 3);
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0]->layer, 1);
        QCOMPARE(shown[2], high);
    }

    void ticksJumpOverCuts_data() {
        // The raw time is playStart + elapsed / 1000. Inside a cut it moves to the cut's end and
        // playStart moves along: 4.01 becomes 5 and the start 5 - 4.01 = 0.99, so the next tick
        // goes on from 5 instead of falling back into the cut. Exactly on a cut's start, 4.0, the
        // jump is already due.
        QTest::addColumn<QList<double>>("cuts"); // start, end pairs
        QTest::addColumn<double>("playStart");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("newStart");
        QTest::addColumn<bool>("jumped");
        QTest::addColumn<bool>("ended");
        QTest::newRow("before the cut")
            << QList<double>{4, 5} << 0.0 << 3960 << 3.96 << 0.0 << false << false;
        QTest::newRow("into one cut")
            << QList<double>{4, 5} << 0.0 << 4010 << 5.0 << 0.99 << true << false;
        QTest::newRow("two adjoining cuts, one tick")
            << QList<double>{4, 5, 5, 7} << 0.0 << 4000 << 7.0 << 3.0 << true << false;
        // Both flags are set: 9.02 jumps to 10, which is also the project's end.
        QTest::newRow("cut at the very end")
            << QList<double>{9, 10} << 0.0 << 9020 << 10.0 << 0.98 << true << true;
        // Running over the end is no jump: 2 + 8.1 = 10.1 is held at 10 and playStart stays as it
        // was.
        QTest::newRow("past the end")
            << QList<double>{} << 2.0 << 8100 << 10.0 << 2.0 << false << true;
    }
    void ticksJumpOverCuts() {
        QFETCH(QList<double>, cuts);
        QFETCH(double, playStart);
        QFETCH(int, elapsed);
        QFETCH(double, time);
        QFETCH(double, newStart);
        QFETCH(bool, jumped);
        QFETCH(bool, ended);
        // Adjoining spans reach the tick as the project keeps them: merged into one.
        EditProject p;
        // This 10 s sound sets endTime(), against which `ended` is judged.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, "/m/s.wav", 10));
        for (int i = 0; i + 1 < cuts.size(); i += 2)
            p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{cuts[i], cuts[i + 1]}));
        const TickLanding l = tickAt(p.keptCuts(), playStart, elapsed, p.endTime());
        // Adding 1 to both sides is needed because qFuzzyCompare() is relative and can't match a
        // tiny error against an expected 0.
        QVERIFY2(qFuzzyCompare(1 + l.time, 1 + time), qPrintable(QString::number(l.time)));
        QVERIFY2(qFuzzyCompare(1 + l.playStart, 1 + newStart),
                 qPrintable(QString::number(l.playStart)));
        QCOMPARE(l.jumped, jumped);
        QCOMPARE(l.ended, ended);
    }

    void extendedSoundsStartModuloTheirLength_data() {
        // The sound starts at 4 s and its file lasts 8 s, so the position is (time - 4) modulo 8:
        // at 13 s, 9 becomes 1. At 3 s the difference is -1, which a plain remainder would leave
        // negative; one length added makes it 7.
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("position");
        QTest::newRow("first pass") << 6.5 << 2.5;
        QTest::newRow("9 s in: 1 s into the second pass") << 13.0 << 1.0;
        QTest::newRow("exactly one length") << 12.0 << 0.0;
        QTest::newRow("before its start stays non-negative") << 3.0 << 7.0;
    }
    void extendedSoundsStartModuloTheirLength() {
        QFETCH(double, time);
        QFETCH(double, position);
        auto sound = track(1, TrackKind::audio, "/m/s.wav", 8, 4);
        sound->extendedTo = 10;
        QCOMPARE(soundPosition(*sound, time), position);
        sound->extendedTo.reset();
        QCOMPARE(soundPosition(*sound, 6.5), 2.5);
    }

    // Plays one state through in order. planSync() keeps in `started` what it has begun, so its
    // steps depend on the calls before and the blocks can't be reordered. The sound starts at 8 s
    // and is extended to 10 s, so it ends at 18.
    void syncStartsPausesAndHolds() {
        EditProject p;
        p.video = track(1, TrackKind::video, "/m/v.mp4", 10, 0);
        p.video->extendedTo = 15;
        auto loud = track(2, TrackKind::audio, "/m/loud.wav", 4, 8);
        loud->volume = 1.8;
        loud->extendedTo = 10;
        p.audio.push_back(loud);
        MediaEditState s;
        s.reset(std::move(p));
        s.videoReady = true;

        s.playhead = 9;
        std::vector<SyncStep> steps = planSync(s);
        QCOMPARE(steps.size(), size_t(2));
        // Positions count from each track's own start: 9 s into the video, but 9 - 8 = 1 s into
        // the sound. The volume of 1.8 set above arrives in the step as 1.0.
        QCOMPARE(steps[0], (SyncStep{SyncStep::Kind::startVideo, s.project().video, 9000}));
        QCOMPARE(steps[1], (SyncStep{SyncStep::Kind::startSound, loud, 1000, true, 1.0}));
        s.playhead = 9.9; // already started: nothing new
        QVERIFY(planSync(s).empty());
        s.playhead = 9.95; // the file's end: the picture holds, the sound goes on
        steps = planSync(s);
        QCOMPARE(steps.size(), size_t(1));
        QCOMPARE(steps[0].kind, SyncStep::Kind::pauseVideo);
        // 18 s is the sound's end and no longer inside it. `started` must be empty afterwards, or
        // the sound could not start afresh below.
        s.playhead = 18; // both over
        steps = planSync(s);
        QCOMPARE(steps.size(), size_t(2));
        QCOMPARE(steps[1].kind, SyncStep::Kind::pauseSound);
        QVERIFY(s.started.empty());

        // A video whose player never became ready is left out; its sound still plays.
        s.videoReady = false;
        s.playhead = 8.5;
        steps = planSync(s);
        QCOMPARE(steps.size(), size_t(1));
        QCOMPARE(steps[0].track, loud);
    }

    void videoPositionStaysInsideItsFile() {
        // With a start at 2 s and a 10 s file, 1 s is too early and gives 0, and 14 s would be 12
        // s in and is held at 10000 ms. The hold begins just before the file's end: not yet at 9.9
        // s in, but at 9.95 s.
        const auto v = track(1, TrackKind::video, "/m/v.mp4", 10, 2);
        QCOMPARE(videoPositionMs(*v, 1), qint64(0));
        QCOMPARE(videoPositionMs(*v, 5.0004), qint64(3000));
        QCOMPARE(videoPositionMs(*v, 14), qint64(10000));
        QVERIFY(!videoHolds(*v, 11.9));
        QVERIFY(videoHolds(*v, 11.95));
    }

    void playAndSeekStayInsideTheProject() {
        // The project ends at 12 s. Playing from 11.96 would be over almost at once, so it begins
        // again at 0, while 11.9 is kept. Seeking is merely held between 0 and 12 and may land on
        // the end itself.
        const EditProject p = beachProject();
        QCOMPARE(playFrom(p, 11.96), 0.0);
        QCOMPARE(playFrom(p, 11.9), 11.9);
        QCOMPARE(seekTarget(p, 15), 12.0);
        QCOMPARE(seekTarget(p, -5), 0.0);
        QCOMPARE(seekTarget(EditProject{}, 3), 0.0);
    }

    void dragsKeepTheirLimits() {
        MediaEditState s = laidOut(2, {4}, 40);
        const TrackPtr video = s.project().video;
        const TrackPtr own = s.project().audio[0];
        const TrackPtr other = s.project().audio[1];
        other->linked = false;

        // Far left: the gutter's left edge, 96 px = 2.4 s before the frozen origin.
        s.frozenOrigin = s.project().origin();
        // -10000 px would be -250 s, so the limit decides: 2 - 96 / 40 = -0.4 s. The frozen origin
        // keeps that limit in place although the sound is now the earliest track.
        s.dragTrack(other, other->start, -10000);
        QCOMPARE(other->start, 2 - 2.4);
        s.frozenOrigin.reset();
        QCOMPARE(s.viewOrigin(), other->start); // re-based on release

        // The main video takes its own sound along, never the separate one.
        s.dragTrack(video, video->start, 80);
        QCOMPARE(video->start, 4.0);
        QCOMPARE(own->start, 4.0);
        QCOMPARE(other->start, 2 - 2.4);

        const SectionPtr cut = std::make_shared<TrimSection>(TrimSection{5, 6});
        s.change(EditStep::cutSpan, [&] { s.edit().cuts.push_back(cut); });
        // 1000 px are 25 s, far beyond the span's other end. A span keeps at least 0.2 s, so the
        // start stops at 5.8 and, in the next drag, the end at 5.2.
        s.dragCutStart(cut, *cut, 1000);
        QCOMPARE(cut->start, 6 - 0.2);
        *cut = {5, 6};
        s.dragCutEnd(cut, *cut, -1000);
        QCOMPARE(cut->end, 5.2);
        *cut = {5, 6};
        // Moving a whole span must keep its length: the start stops at the view's origin, -0.4 s,
        // and the end stays 1 s behind it at 0.6.
        s.dragCut(cut, *cut, -100000);
        QCOMPARE(cut->start, s.viewOrigin());
        QCOMPARE(cut->end - cut->start, 1.0);
        *cut = {5, 6};
        s.dragCutStart(cut, *cut, -100000);
        QCOMPARE(cut->start, s.viewOrigin());
    }

    void removingClearsTheSelection() {
        EditProject p = beachProject();
        auto second = track(p.nextId(), TrackKind::video, "/m/b.png", 3, 2);
        second->layer = 2;
        p.overlays.push_back(second);
        MediaEditState s;
        s.reset(std::move(p));
        s.selectTrack(s.project().overlays[0]);
        // Layers close up when an overlay goes, so the one on layer 2 moves down to 1.
        s.removeTrack(s.project().overlays[0]);
        QVERIFY(!s.selectedTrack);
        QCOMPARE(second->layer, 1);

        s.started = {1, 2, 3};
        s.selectTrack(s.project().audio[0]); // the video's own sound
        // The video takes its own sound with it, which also ends that sound's selection. The
        // returned list names just 2, while both 1 and 2 leave `started`.
        const auto gone = s.removeTrack(s.project().video);
        QCOMPARE(gone, std::vector<qint64>{2});
        QVERIFY(!s.project().video && !s.selectedTrack && !s.videoReady);
        QCOMPARE(s.project().audio.size(), size_t(1));
        QCOMPARE(s.started, (std::set<qint64>{3}));

        s.playhead = 3;
        // The new cut is made at the playhead and becomes the selection. Once it is removed, the
        // project's cut from 4 s to 5 s must still be there.
        s.addCutHere();
        QVERIFY(s.selectedCut && !s.selectedTrack);
        s.removeCut(s.selectedCut);
        QVERIFY(!s.selectedCut);
        QCOMPARE(s.project().cuts.size(), size_t(1));
    }

    void zeroLengthAndHugeProjectsStayDrawable() {
        MediaEditState s = laidOut(noVideo, {0}, 160);
        // Set directly on the shared track. A block without length still gets 24 px, and a span of
        // 0 gives the zoom 8 instead of a division by zero.
        s.project().audio[0]->length = 0;
        QCOMPARE(s.blockRect(*s.project().audio[0]).width(), 24.0);
        QCOMPARE(zoom::fit(s.project().span(), 1000), 8.0);
        // Ten hours at 160 px/s are 36000 * 160 = 5,760,000 px before the gutter and the room at
        // the right.
        s.project().audio[0]->length = 36000;
        QVERIFY(s.contentSize({1000, 500}).width() <= 16'000'000);
    }
    // A player strayed from the playhead is sought ahead by its seeks' time; a close one is left.
    void realigningSeeksAheadOfAStrayPlayer_data() {
        // A gap of 0.039 s is left alone in both directions, one of 0.3 s is not. The target is
        // expected + lead in milliseconds, with the lead held to 1 s: 2 + 0.06 gives 2060, 2 + 5
        // gives 3000.
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("running");
        QTest::addColumn<double>("lead");
        QTest::addColumn<qint64>("to"); // -1: left alone
        QTest::newRow("within a frame behind") << 2.0 << 1.961 << 0.05 << qint64(-1);
        QTest::newRow("within a frame ahead") << 2.0 << 2.039 << 0.05 << qint64(-1);
        QTest::newRow("behind") << 2.0 << 1.5 << 0.0 << qint64(2000);
        QTest::newRow("ahead, with a learnt lead") << 2.0 << 2.3 << 0.06 << qint64(2060);
        QTest::newRow("a lead never beyond a second") << 2.0 << 0.0 << 5.0 << qint64(3000);
        QTest::newRow("never before the file") << -0.2 << 1.0 << 0.0 << qint64(0);
        QTest::newRow("no position") << 2.0 << qQNaN() << 0.0 << qint64(-1);
    }
    void realigningSeeksAheadOfAStrayPlayer() {
        QFETCH(double, expected);
        QFETCH(double, running);
        QFETCH(double, lead);
        QFETCH(qint64, to);
        // -1 can stand for "no seek" because targets are held at 0 or above.
        QCOMPARE(realignMs(expected, running, lead).value_or(-1), to);
    }
};

// No GUI application is needed, as the cases work with core types such as QRectF. The .moc include
// has to follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TimelineRulesTest)
#include "timeline_rules_test.moc"
