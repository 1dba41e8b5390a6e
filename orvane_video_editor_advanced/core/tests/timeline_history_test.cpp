#include "orvane_video_editor_advanced/core/media_placing.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"

#include <QTest>
#include <functional>
#include <map>

using namespace orvane::timeline;
using orvane::timeline::testing::beachProject;
using orvane::timeline::testing::track;

namespace {

// The beach project with a second photo layer, so layers have an order to change.
MediaEditState beachState() {
    EditProject p = beachProject();
    auto star = track(p.nextId(), TrackKind::video, "/m/star.png", 2, 6);
    star->isStill = true;
    star->layer = 2;
    p.overlays.push_back(star);
    MediaEditState s;
    s.reset(std::move(p));
    return s;
}

TrackPtr linkedSound(const EditProject& p) {
    for (const TrackPtr& sound : p.audio)
        if (sound->linked)
            return sound;
    return nullptr;
}

TrackPtr song(const EditProject& p) {
    for (const TrackPtr& sound : p.audio)
        if (!sound->linked)
            return sound;
    return nullptr;
}

QString text(const EditProject& p) {
    return QString::fromStdString(p.toJson().dump());
}

using Write = std::function<void(MediaEditState&)>;

// Each writer the page, its canvas and its sheet use, as they use it.
const std::map<QString, Write>& writes() {
    static const std::map<QString, Write> all{
        {"place sound",
         [](MediaEditState& s) {
             placeSound(s, {"talk.wav", "/m/talk.wav"}, {timeOf(9), false, true});
         }},
        {"place video over the old one",
         [](MediaEditState& s) {
             s.beginStep(EditStep::place);
             dropVideo(s);
             placeVideo(s, {"new.mp4", "/m/new.mp4"}, {timeOf(20), true, true});
             s.endStep();
         }},
        {"place photos",
         [](MediaEditState& s) {
             addPhotoOverlays(s, {{"a.png", "/m/a.png"}, {"b.png", "/m/b.png"}}, 2, 0);
         }},
        {"drag video with its sound",
         [](MediaEditState& s) {
             // As the canvas does it: one step from press to let-go, many moves between.
             s.beginStep(EditStep::move);
             for (double dx : {10.0, 40.0, 120.0})
                 s.dragTrack(s.project().video, s.project().video->start, dx);
             s.endStep();
         }},
        {"trim in the sheet",
         [](MediaEditState& s) {
             applyTrackAnswer(s, song(s.project()), 0, {std::nullopt, 4.0, 0.5, false});
         }},
        {"fix lengths",
         [](MediaEditState& s) {
             s.change(EditStep::trim, [&] {
                 EditProject::fixLength({s.project().video, song(s.project())},
                                        LengthFix::trimLonger);
             });
         }},
        {"drag a cut's end",
         [](MediaEditState& s) {
             s.dragCutEnd(s.project().cuts.front(), *s.project().cuts.front(), 80);
         }},
        {"add a cut", [](MediaEditState& s) { s.addCutHere(); }},
        {"crop",
         [](MediaEditState& s) {
             s.setCrop(CropRect{0.1, 0.2, 0.9, 0.8});
         }},
        {"opacity",
         [](MediaEditState& s) {
             applyTrackAnswer(s, s.project().overlays.front(), 0,
                              {std::nullopt, std::nullopt, 0.3});
         }},
        {"volume", [](MediaEditState& s) { s.setVolume(song(s.project()), 1.6); }},
        {"layer order",
         [](MediaEditState& s) { QVERIFY(s.moveLayer(s.project().overlays.front(), true)); }},
        {"remove the main video",
         [](MediaEditState& s) {
             const auto gone = s.removeTrack(s.project().video);
             QCOMPARE(gone.size(), std::size_t(1)); // its linked sound went along
         }},
        {"remove a photo", [](MediaEditState& s) { s.removeTrack(s.project().overlays.front()); }},
        {"remove a cut", [](MediaEditState& s) { s.removeCut(s.project().cuts.front()); }},
        {"separate", [](MediaEditState& s) { s.separate(linkedSound(s.project())); }},
        {"replace the video's file",
         [](MediaEditState& s) { takeEditedFile(s, s.project().video, "/m/beach-edit.mp4", 8.0); }},
        {"replace a photo's picture",
         [](MediaEditState& s) {
             takeEditedFile(s, s.project().overlays.front(), "/m/logo-edit.png", std::nullopt);
         }},
    };
    return all;
}

} // namespace

class TimelineHistoryTest : public QObject {
    Q_OBJECT

private slots:
    // Every writer is one step of its name; undo gives back the project whole (tracks with their
    // files and settings, ids, cuts, crop), redo the changed one.
    void eachStepUndoesWhole_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<EditStep>("step");
        const std::pair<const char*, EditStep> rows[] = {
            {"place sound", EditStep::place},
            {"place video over the old one", EditStep::place},
            {"place photos", EditStep::place},
            {"drag video with its sound", EditStep::move},
            {"trim in the sheet", EditStep::trim},
            {"fix lengths", EditStep::trim},
            {"drag a cut's end", EditStep::cutSpan},
            {"add a cut", EditStep::cutSpan},
            {"crop", EditStep::crop},
            {"opacity", EditStep::opacity},
            {"volume", EditStep::volume},
            {"layer order", EditStep::layerOrder},
            {"remove the main video", EditStep::remove},
            {"remove a photo", EditStep::remove},
            {"remove a cut", EditStep::remove},
            {"separate", EditStep::separate},
            {"replace the video's file", EditStep::replace},
            {"replace a photo's picture", EditStep::replace},
        };
        for (const auto& [name, step] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << step;
    }
    void eachStepUndoesWhole() {
        QFETCH(QString, write);
        QFETCH(EditStep, step);
        MediaEditState s = beachState();
        s.playhead = 7;
        const QString before = text(s.project());
        writes().at(write)(s);
        const QString after = text(s.project());
        QVERIFY(after != before);
        QVERIFY(s.unsaved);
        QCOMPARE(s.history.undoCount(), 1);
        QCOMPARE(s.history.nextUndo(), step);

        QCOMPARE(s.undo(), step);
        QCOMPARE(text(s.project()), before);
        QCOMPARE(s.history.nextRedo(), step);
        QCOMPARE(s.redo(), step);
        QCOMPARE(text(s.project()), after);
        QCOMPARE(s.undo(), step);
        QCOMPARE(text(s.project()), before);
    }

    // The removed main video comes back with its linked sound, each as it was; a selection
    // follows its track into the restored project.
    void removedVideoComesBackWithItsSound() {
        MediaEditState s = beachState();
        const EditTrack video = *s.project().video;
        const EditTrack sound = *linkedSound(s.project());
        s.selectTrack(s.project().video);
        s.removeTrack(s.project().video);
        QVERIFY(!s.project().video);
        QVERIFY(!linkedSound(s.project()));
        QVERIFY(!s.selectedTrack);

        s.undo();
        QVERIFY(s.project().video);
        QCOMPARE(s.trackWithId(video.id), s.project().video);
        QCOMPARE(s.project().video->path, video.path);
        QCOMPARE(s.project().video->id, video.id);
        QCOMPARE(s.project().video->start, video.start);
        const TrackPtr back = linkedSound(s.project());
        QVERIFY(back);
        QCOMPARE(back->path, sound.path);
        QCOMPARE(back->id, sound.id);
        QCOMPARE(back->volume, sound.volume);
        // The selection follows the track by id into the restored project.
        s.selectTrack(s.project().video);
        s.dragTrack(s.project().video, 0, 80);
        s.undo();
        QVERIFY(s.selectedTrack);
        QCOMPARE(s.selectedTrack, s.project().video);
        QCOMPARE(s.project().video->start, 0.0);
        s.redo();
        QCOMPARE(s.selectedTrack, s.project().video);
        QCOMPARE(s.project().video->start, 2.0);
        // The drag after the undo dropped the remove's redo: back to the restored video.
        QCOMPARE(s.undo(), EditStep::move);
        QCOMPARE(s.undo(), std::nullopt);
        QCOMPARE(s.project().video->start, 0.0);
        QVERIFY(linkedSound(s.project()));
    }

    // A drag of the main video moves it and its linked sound as one step; one undo puts both
    // back, the separate song stays where it was all along.
    void multiTrackMoveIsOneStep() {
        MediaEditState s = beachState();
        const double songStart = song(s.project())->start;
        s.beginStep(EditStep::move);
        for (int dx = 5; dx <= 200; dx += 5)
            s.dragTrack(s.project().video, 0, dx);
        s.endStep();
        QCOMPARE(s.project().video->start, 5.0);
        QCOMPARE(linkedSound(s.project())->start, 5.0);
        QCOMPARE(s.history.undoCount(), 1);
        s.undo();
        QCOMPARE(s.project().video->start, 0.0);
        QCOMPARE(linkedSound(s.project())->start, 0.0);
        QCOMPARE(song(s.project())->start, songStart);
        QCOMPARE(s.history.undoCount(), 0);
    }

    // No step for what changed nothing; no undo mid-drag (the drag's own step is open).
    void onlyChangesAreSteps() {
        MediaEditState s = beachState();
        s.setVolume(song(s.project()), song(s.project())->volume);
        s.dragTrack(song(s.project()), song(s.project())->start, 0);
        s.setCrop(CropRect{}); // the whole picture is no crop, as before
        applyTrackAnswer(s, song(s.project()), 0, {std::nullopt, std::nullopt, 0.5});
        QCOMPARE(s.history.undoCount(), 0);
        QVERIFY(!s.unsaved);

        s.setVolume(song(s.project()), 1);
        s.beginStep(EditStep::move);
        s.dragTrack(song(s.project()), 1, 40);
        QCOMPARE(s.undo(), std::nullopt);
        QCOMPARE(song(s.project())->start, 2.0);
        s.endStep();
        QCOMPARE(s.history.undoCount(), 2);
    }

    // 200 steps are kept, the oldest go first; a new step after undoing drops what was undone.
    void historyDepth() {
        MediaEditState s = beachState();
        const TrackPtr sound = song(s.project());
        for (int i = 1; i <= 250; ++i)
            s.setVolume(song(s.project()), i / 200.0);
        QCOMPARE(s.history.undoCount(), TimelineHistory::depth);
        QVERIFY(TimelineHistory::depth >= 200);
        while (s.undo()) {
        }
        // Back to the volume after step 50: the 200 steps since are all there.
        QCOMPARE(song(s.project())->volume, 50 / 200.0);
        QCOMPARE(s.history.redoCount(), 200);
        s.redo();
        s.separate(linkedSound(s.project()));
        QCOMPARE(s.history.redoCount(), 0);
        QCOMPARE(s.history.undoCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TimelineHistoryTest)
#include "timeline_history_test.moc"
