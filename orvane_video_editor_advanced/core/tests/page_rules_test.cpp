/*
 * Checks the rules behind the editing page without a window: when a draft is written, what
 * restoring it leaves out, where new media go, and how the fields of the track sheet turn into
 * times. Most tests build a MediaEditState, pass it through the free functions the page works with
 * and read the project back from it. The media are made up: lengths come from a MediaProbe filled
 * in by hand, and a FileTest passed in says which paths still exist. Each test starts from a state
 * of its own, but within a test the order of calls matters, since draftStep and the placing
 * functions build on what came before.
 */
#include "orvane_video_editor_advanced/core/media_placing.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"

#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::beachProject;
using orvane::timeline::testing::track;

namespace {

// Stands in for examining a real file: the length in seconds, then whether it has a picture and
// whether it has sound.
MediaProbe probe(double seconds, bool video, bool audio) {
    return {timeOf(seconds), video, audio};
}

// Says that any path exists, for tests in which restoring must not drop a track.
const FileTest everyFile = [](const QString&) { return true; };

// A page state with a 30 s video (with its sound) and nothing else.
MediaEditState withVideo(double seconds = 30) {
    // The probe reports sound, so placeVideo also adds a linked sound, which becomes audio[0].
    // Tests that place a song afterwards find the song behind it.
    MediaEditState s;
    placeVideo(s, {"v.mp4", "/m/v.mp4"}, probe(seconds, true, true));
    return s;
}

} // namespace

class PageRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The draft is written once loaded, not while holding, and only when the text changed; an
    // empty project clears it.
    void draftFollowsChanges() {
        // draftStep remembers the text it last dealt with, so asking is not free of effects: the
        // first call after a change answers save, the next one none. Each comparison here depends
        // on the calls before it.
        MediaEditState s;
        s.reset(beachProject());
        QCOMPARE(draftStep(s), DraftStep::none); // not loaded yet
        // Passing no draft still marks the state as loaded and takes the project as it stands for
        // the saved text. That is why the beach project, though not empty, needs no save on the
        // next line.
        restoreDraft(s, nullptr, everyFile);
        QCOMPARE(draftStep(s), DraftStep::none); // nothing changed since loading
        s.holding = true;
        s.project().audio[1]->start = 3;
        QCOMPARE(draftStep(s), DraftStep::none);
        // The change made while holding was put off, not forgotten: the first step after letting
        // go saves it.
        s.holding = false;
        QCOMPARE(draftStep(s), DraftStep::save);
        QCOMPARE(draftStep(s), DraftStep::none);
        clearProject(s);
        QCOMPARE(draftStep(s), DraftStep::clear);
    }

    // What restoring leaves out is named, in the draft's order, by the file that is gone; a
    // track whose name is another file's (an edit of the user's "holiday.mp4") says both, so the
    // user's own file is not taken for the one that is gone.
    void goneTracksAreNamed_data() {
        // The rows follow one pattern: a file whose track bears another name is given with both
        // names, the others with one, and the list keeps the order video, sounds, photos whichever
        // of them are gone.
        QTest::addColumn<QString>("there"); // the only file still there, or "all"
        QTest::addColumn<QString>("said");
        QTest::newRow("all there") << "all"
                                   << "";
        QTest::newRow("the edited video and the photo gone")
            << "song.mp3"
            << "These files are gone, so the project opens without them: "
               "4711-edit.mp4 (the file of holiday.mp4), logo.png.";
        QTest::newRow("the song and the photo gone")
            << "4711-edit.mp4"
            << "These files are gone, so the project opens without them: song.mp3, logo.png.";
    }
    void goneTracksAreNamed() {
        QFETCH(QString, there);
        QFETCH(QString, said);
        const FileTest exists = [&](const QString& path) {
            // The slash in front makes the whole file name count, so a longer name with the same
            // ending does not pass for the one that is there.
            return there == "all" || path.endsWith("/" + there);
        };
        EditProject project = beachProject();
        project.video->path = "/tmp/camera-1000/4711-edit.mp4";
        project.video->name = "holiday.mp4";
        // The first sound now shares the video's path and name. When that file is gone, the
        // expected sentence names it once, though two tracks used it.
        project.audio[0]->path = project.video->path;
        project.audio[0]->name = project.video->name;
        // goneTracks reads the draft's JSON, not a restored project, because restoring would
        // already have left these tracks out.
        QCOMPARE(goneTracksText(goneTracks(project.toJson(), exists)), said);
    }
    // A single gone track gets a sentence of its own, with quotation marks instead of a list. The
    // file's name is the last part of the path; an empty track name falls back to it, and a
    // different one is added to it.
    void oneGoneTrackIsNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("by its file's name") << "beach.mp4"
                                            << "\u201cbeach.mp4\u201d is gone, so the project "
                                               "opens without it.";
        QTest::newRow("without a name") << ""
                                        << "\u201cbeach.mp4\u201d is gone, so the project "
                                           "opens without it.";
        QTest::newRow("by another name")
            << "holiday.mp4"
            << "\u201cbeach.mp4\u201d, the file of \u201choliday.mp4\u201d, is gone, so the "
               "project opens without it.";
    }
    void oneGoneTrackIsNamed() {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QCOMPARE(goneTracksText({{name, "/m/beach.mp4"}}), said);
        // A draft that does not read names nothing.
        QVERIFY(goneTracks(ProjectJson::parse(R"({"video": 5, "audio": [{"path": 1}]})"),
                           [](const QString&) { return false; })
                    .empty());
    }

    // The whole draft is written by toJson itself, so the test follows the format when it changes.
    // With its files gone the same text counts as no draft: a project with no tracks left is not
    // taken.
    void restoreTakesOnlyWhatStillReads_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("filesThere");
        QTest::addColumn<bool>("taken");
        const QByteArray whole = QByteArray::fromStdString(beachProject().toJson().dump());
        QTest::newRow("a whole draft") << whole << true << true;
        QTest::newRow("its files gone") << whole << false << false;
        QTest::newRow("damaged") << QByteArray(R"({"video": 5, "audio": "x"})") << true << false;
        QTest::newRow("no draft") << QByteArray() << true << false;
    }
    void restoreTakesOnlyWhatStillReads() {
        QFETCH(QByteArray, document);
        QFETCH(bool, filesThere);
        QFETCH(bool, taken);
        MediaEditState s;
        const ProjectJson json =
            document.isEmpty() ? ProjectJson() : ProjectJson::parse(document.toStdString());
        const FileTest exists = [&](const QString&) { return filesThere; };
        // An empty document means that there is no draft at all and goes in as a null pointer,
        // unlike the damaged one, which is valid JSON with the wrong types.
        QCOMPARE(restoreDraft(s, document.isEmpty() ? nullptr : &json, exists), taken);
        // Set even when nothing was taken. If it stayed false, draftStep would go on answering
        // none and later work would not be written.
        QVERIFY(s.loaded);
        // A restored draft still counts as unsaved work; an empty start does not.
        QCOMPARE(s.unsaved, taken);
        QCOMPARE(s.project().isEmpty(), !taken);
        if (taken) {
            // Read back to the same text, so the next step writes nothing.
            QCOMPARE(projectText(s.project()), QString::fromUtf8(document));
            // The playhead goes to where the project starts, which need not be 0.
            QCOMPARE(s.playhead, s.project().origin());
        }
        // Holds for the rows that took nothing as well: a refused draft leads to neither a save
        // nor a clear at this point.
        QCOMPARE(draftStep(s), DraftStep::none);
    }

    // Clearing resets the crop, the selection, the unsaved mark and the playhead but leaves the id
    // counter, so ids used before the clearing are not given out again.
    void newProjectKeepsCountingIds() {
        MediaEditState s = withVideo();
        s.setCrop(CropRect{0.1, 0.1, 0.9, 0.9});
        s.unsaved = true;
        s.playhead = 7;
        const qint64 ids = s.project().ids;
        clearProject(s);
        QVERIFY(s.project().isEmpty());
        QVERIFY(!s.project().crop && !s.unsaved && !s.selectedTrack);
        QCOMPARE(s.playhead, 0.0);
        QCOMPARE(s.project().ids, ids);
    }

    // Three stages: with nothing unsaved the page closes at once, with unsaved work it may ask
    // first, and while a job runs it may do neither. The busy text outweighs the unsaved mark,
    // which is still set in the last check.
    void leavingAsks() {
        MediaEditState s;
        QVERIFY(mayLeaveAtOnce(s));
        s.unsaved = true;
        QVERIFY(!mayLeaveAtOnce(s) && mayAskToLeave(s));
        s.busyText = QStringLiteral("Making the video…");
        QVERIFY(!mayLeaveAtOnce(s) && !mayAskToLeave(s));
    }

    // Upper and lower case count the same, and only the last extension matters: "a.jpg.mp3" is no
    // photo. A bare "jpg" has no dot and so no extension, and tiff is not among the accepted
    // types.
    void photoNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("photo");
        for (const char* n : {"a.jpg", "B.JPEG", "c.png", "d.webp", "e.bmp", "f.gif", "g.HEIC"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
        for (const char* n : {"a.mp4", "jpg", "a.jpg.mp3", "a.tiff", "photo"})
            QTest::newRow(n) << QString::fromLatin1(n) << false;
    }
    void photoNames() {
        QFETCH(QString, name);
        QFETCH(bool, photo);
        QCOMPARE(isPhotoName(name), photo);
    }

    // The first sound starts the project at 0; the next ones start where the project starts,
    // wherever the playhead is.
    void soundsStartAtTheOrigin() {
        MediaEditState s;
        s.playhead = 3;
        TrackPtr first = placeSound(s, {"a.wav", "/m/a.wav"}, probe(10, false, true));
        QCOMPARE(first->start, 0.0);
        // Moves the start of the whole project to 4, as this is its only track. The second sound
        // must then start at 4 and not at the playhead's 9.
        first->start = 4;
        s.playhead = 9;
        TrackPtr second = placeSound(s, {"b.wav", "/m/b.wav"}, probe(10, false, true));
        QCOMPARE(second->start, 4.0);
        QCOMPARE(s.selectedTrack, second);
        QVERIFY(s.unsaved);
    }

    // A new video replaces the old one with its sound; separate sounds and photos stay, and
    // the length question is about the song, not the linked sound.
    void videoReplacesVideo() {
        MediaEditState s = withVideo(20);
        placeSound(s, {"song.mp3", "/m/song.mp3"}, probe(42.5, false, true));
        addPhotoOverlays(s, {{"p.png", "/m/p.png"}}, 3, 0);
        // Takes the linked sound out along with the video, so the song moves up to audio[0] and
        // the new video's sound lands at audio[1].
        QCOMPARE(dropVideo(s).size(), std::size_t(1));
        TrackPtr video = placeVideo(s, {"w.mp4", "/m/w.mp4"}, probe(60, true, true));
        QCOMPARE(s.project().video, video);
        QCOMPARE(s.project().audio.size(), std::size_t(2));
        QCOMPARE(s.project().audio[1]->linked, true);
        QCOMPARE(s.project().audio[1]->path, QStringLiteral("/m/w.mp4"));
        QCOMPARE(s.project().overlays.size(), std::size_t(1));
        // The new video and its linked sound both run 60 s, so the first pair that differs is the
        // video and the 42.5 s song. The labels follow from which is longer: trimming concerns the
        // video, extending the sound, and a sound is extended by repeating it.
        const auto pair = firstMismatch(s.project());
        QVERIFY(pair);
        QCOMPARE(pair->shorter->name, QStringLiteral("song.mp3"));
        QCOMPARE(lengthsDifferText(*pair),
                 QStringLiteral("The video runs 1:00.0, \"song.mp3\" runs 0:42.5."));
        QCOMPARE(trimLongerLabel(*pair), QStringLiteral("Trim the video"));
        QCOMPARE(extendShorterLabel(*pair), QStringLiteral("Extend the sound (repeat it)"));
        // A silent video gets no linked sound.
        dropVideo(s);
        placeVideo(s, {"q.mp4", "/m/q.mp4"}, probe(5, true, false));
        QCOMPARE(s.project().audio.size(), std::size_t(1));
    }

    // The video runs 60.5 s in each row. Half a second of difference raises no question and a full
    // second does, so the tolerance lies between them. For fix, 1 trims the longer track and 0
    // extends the shorter; where nothing is asked, the value is not used.
    void lengthQuestion_data() {
        QTest::addColumn<double>("sound");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("fix");
        QTest::addColumn<double>("videoAfter");
        QTest::addColumn<double>("soundAfter");
        QTest::newRow("close enough") << 60.0 << false << 0 << 60.5 << 60.0;
        QTest::newRow("longer sound, trim it") << 61.5 << true << 1 << 60.5 << 60.5;
        QTest::newRow("longer sound, hold the video") << 61.5 << true << 0 << 61.5 << 61.5;
        QTest::newRow("shorter sound, repeat it") << 30.0 << true << 0 << 60.5 << 60.5;
        QTest::newRow("shorter sound, trim the video") << 30.0 << true << 1 << 30.0 << 30.0;
    }
    void lengthQuestion() {
        QFETCH(double, sound);
        QFETCH(bool, asks);
        QFETCH(int, fix);
        QFETCH(double, videoAfter);
        QFETCH(double, soundAfter);
        MediaEditState s = withVideo(60.5);
        TrackPtr song = placeSound(s, {"s.mp3", "/m/s.mp3"}, probe(sound, false, true));
        const auto pair = s.project().lengthMismatch(song);
        QCOMPARE(pair.has_value(), asks);
        if (pair)
            EditProject::fixLength(*pair, fix ? LengthFix::trimLonger : LengthFix::extendShorter);
        // Both lengths are checked because a fix may change just one of them: after trimming a
        // 61.5 s sound the video must still run 60.5 s.
        QCOMPARE(s.project().video->playLength(), videoAfter);
        QCOMPARE(song->playLength(), soundAfter);
    }

    // An answer of -1 means until the end of the video, shared evenly: from 6 s there are 24 s
    // left, so three photos get 8 s each and start at 6, 14 and 22. From 29.5 s an even share
    // would be about 0.17 s; the photos get 0.5 s instead and run past the video's end, to 31 s.
    void photosOverTheVideo_data() {
        QTest::addColumn<double>("playhead");
        QTest::addColumn<double>("answer");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<double>("each");
        QTest::newRow("until the end") << 6.0 << -1.0 << QList<double>{6, 14, 22} << 8.0;
        QTest::newRow("near the end") << 29.5 << -1.0 << QList<double>{29.5, 30, 30.5} << 0.5;
        QTest::newRow("for a length") << 2.0 << 4.0 << QList<double>{2, 6, 10} << 4.0;
    }
    void photosOverTheVideo() {
        QFETCH(double, playhead);
        QFETCH(double, answer);
        QFETCH(QList<double>, starts);
        QFETCH(double, each);
        MediaEditState s = withVideo(30);
        s.playhead = playhead;
        // Layer 0 asks for a new layer, which is number 1 in a project without photos.
        const auto added = addPhotoOverlays(
            s, {{"a.png", "/a.png"}, {"b.png", "/b.png"}, {"c.png", "/c.png"}}, answer, 0);
        QCOMPARE(added.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(added[i]->start, starts[i]);
            QCOMPARE(added[i]->playLength(), each);
            QVERIFY(added[i]->isStill);
            QCOMPARE(added[i]->layer, 1);
        }
        // Of several photos added at once, the last one is selected.
        QCOMPARE(s.selectedTrack, added.back());
        // More photos on the same layer go after the last one.
        const auto more = addPhotoOverlays(s, {{"d.png", "/d.png"}}, 2, 1);
        QCOMPARE(more[0]->start, starts[2] + each);
        QCOMPARE(more[0]->layer, 1);
    }

    // Here -1 fits the photos to the sound: 20 s shared by 4 photos gives 5 s each. With no sound
    // there is nothing to fit and each gets 5 s, while an answer of 4 is taken as it is and not
    // divided by the count.
    void photosAsTheMainVideo_data() {
        QTest::addColumn<double>("sound");
        QTest::addColumn<double>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("each");
        QTest::newRow("until the end of the sound") << 20.0 << -1.0 << 1 << 20.0;
        QTest::newRow("shared between photos") << 20.0 << -1.0 << 4 << 5.0;
        QTest::newRow("a number") << 0.0 << 4.0 << 2 << 4.0;
        QTest::newRow("nothing to fit") << 0.0 << -1.0 << 2 << 5.0;
    }
    void photosAsTheMainVideo() {
        QFETCH(double, sound);
        QFETCH(double, answer);
        QFETCH(int, count);
        QFETCH(double, each);
        MediaEditState s;
        if (sound > 0)
            placeSound(s, {"s.mp3", "/s.mp3"}, probe(sound, false, true));
        const double seconds = mainPhotoSeconds(s.project(), answer, count);
        QCOMPARE(seconds, each);
        TrackPtr still = placeStill(s, {"p.jpg", "/p.jpg"}, seconds);
        QVERIFY(still->isStill);
        QCOMPARE(s.project().video, still);
        QCOMPARE(still->playLength(), each);
        // A still brings no linked sound, so the project holds the song or no sound at all.
        QCOMPARE(s.project().audio.size(), std::size_t(sound > 0 ? 1 : 0));
    }

    // Layer 1 gets two photos of 2 s from 1 s on and ends at 5 s; layer 2 gets one of 3 s and ends
    // at 4 s. The choices list the topmost layer first and close with layer 0, the new one, titled
    // with the number it would get.
    void layerChoices() {
        MediaEditState s = withVideo(30);
        s.playhead = 1;
        addPhotoOverlays(s, {{"a.png", "/a.png"}, {"b.png", "/b.png"}}, 2, 0);
        addPhotoOverlays(s, {{"c.png", "/c.png"}}, 3, 0);
        const auto choices = photoLayerChoices(s.project());
        QCOMPARE(choices.size(), std::size_t(3));
        QCOMPARE(choices[0].layer, 2);
        QCOMPARE(choices[0].title, QStringLiteral("After the photos on layer #2"));
        QCOMPARE(choices[0].subtitle, QStringLiteral("1 there, ending at 0:04.0"));
        QCOMPARE(choices[1].layer, 1);
        QCOMPARE(choices[1].subtitle, QStringLiteral("2 there, ending at 0:05.0"));
        QCOMPARE(choices[2].layer, 0);
        QCOMPARE(choices[2].subtitle, QStringLiteral("#3, on top, from the playhead"));
    }

    // The sheet's fields follow each other: (field typed, text) -> the three fields after.
    void sheetFields_data() {
        // The typed field keeps its text exactly, spaces and comma included, so the cursor is not
        // disturbed; the others are worked out anew and written with a point and one decimal.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        // A 30 s sound at 12.5 s in a project whose origin is 2.5 s.
        QTest::newRow("opens") << ""
                               << "" << QStringList{"10.0", "40.0", "30.0"};
        // The comma is read as a decimal point: 10 + 3.25 = 13.25, shown as 13.3.
        QTest::newRow("length with a comma") << "length"
                                             << "3,25" << QStringList{"10.0", "13.3", "3,25"};
        QTest::newRow("start") << "start"
                               << " 4 " << QStringList{" 4 ", "34.0", "30.0"};
        // An end before the start cannot give a negative length, so the length stops at 0.2 while
        // the typed 5 stays in its field.
        QTest::newRow("end before start") << "end"
                                          << "5" << QStringList{"10.0", "5", "0.2"};
        QTest::newRow("end") << "end"
                             << "12.5" << QStringList{"10.0", "12.5", "2.5"};
        // Text that is no number leaves the other two fields at their last values.
        QTest::newRow("not a number") << "length"
                                      << "abc" << QStringList{"10.0", "40.0", "abc"};
    }
    void sheetFields() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        const TrackPtr sound = track(2, TrackKind::audio, "/m/s.mp3", 30, 12.5);
        // The fields count from the project's origin and not from zero: 12.5 - 2.5 = 10.0.
        TrackSheetFields f = TrackSheetFields::of(*sound, 2.5);
        if (field == "start")
            f.typeStart(text);
        else if (field == "end")
            f.typeEnd(text);
        else if (field == "length")
            f.typeLength(text);
        // The first row types nothing and so checks the fields as the sheet opens.
        QCOMPARE((QStringList{f.start, f.end, f.length}), after);
    }

    void sheetAnswer() {
        MediaEditState s = withVideo(30);
        TrackPtr song = placeSound(s, {"s.mp3", "/s.mp3"}, probe(20, false, true));
        // The song starts later than the video and its sound, so 2.5 is the project's origin, the
        // same value that is passed to applyTrackAnswer below.
        song->start = 12.5;
        s.project().video->start = 2.5;
        s.project().audio[0]->start = 2.5;
        // Length 3,25 read from the field; the level becomes the volume.
        applyTrackAnswer(s, song, 2.5, {readField("10"), readField("3,25"), 1.5, false});
        QCOMPARE(song->start, 12.5);
        QCOMPARE(song->playLength(), 3.25);
        QCOMPARE(song->volume, 1.5);
        // Back to the file's own length: the trim goes.
        applyTrackAnswer(s, song, 2.5, {std::nullopt, 20.005, 1, false});
        QVERIFY(!song->trimmedTo && !song->extendedTo);
        // Far-off starts and lengths are limited; the main video takes its sound along.
        applyTrackAnswer(s, s.project().video, 2.5, {-99999, 1e9, 0.5, false});
        QCOMPARE(s.project().video->start, 2.5 - 3600);
        QCOMPARE(s.project().audio[0]->start, 2.5 - 3600);
        QCOMPARE(s.project().video->playLength(), 86400.0);
        QCOMPARE(s.project().video->opacity, 0.5);
        QVERIFY(s.unsaved);
    }

    // The fields show one decimal; Done on fields left as they were keeps the exact times.
    void anUntouchedSheetChangesNothing() {
        MediaEditState s = withVideo(30);
        TrackPtr song = placeSound(s, {"s.mp3", "/s.mp3"}, probe(20, false, true));
        song->start = 1.234;
        // Both times have more decimals than the fields can show, which is what could get lost.
        song->trimmedTo = 2.038;
        s.unsaved = false;
        const EditProject& p = s.project();
        const std::string before = p.toJson().dump();
        TrackSheetFields f = TrackSheetFields::of(*song, 0);
        // The end is rounded from the exact sum, 1.234 + 2.038 = 3.272, and shown as 3.3. Adding
        // the two rounded fields would give 3.2.
        QCOMPARE((QStringList{f.start, f.end, f.length}), (QStringList{"1.2", "3.3", "2.0"}));
        // Untouched fields must answer with nothing. If they answered with their text, the start
        // would move from 1.234 to 1.2 just by pressing Done.
        applyTrackAnswer(s, song, 0, {f.startAnswer(), f.lengthAnswer(), song->volume, false});
        QCOMPARE(p.toJson().dump(), before);
        QVERIFY(!s.unsaved);
        // Typed and typed back is untouched too; a field really changed answers alone.
        f.typeLength("2.5");
        f.typeLength("2.0");
        QCOMPARE(f.lengthAnswer(), std::nullopt);
        f.typeStart("4");
        QCOMPARE(f.startAnswer(), std::optional<double>(4));
        QCOMPARE(f.lengthAnswer(), std::nullopt);
    }

    void editedFileTakesItsPlace() {
        MediaEditState s = withVideo(30);
        TrackPtr video = s.project().video;
        TrackPtr linked = s.project().audio[0];
        // These trims belong to the old file. If they stayed, the edited 12 s file would still
        // play for only 10 s.
        video->trimmedTo = 10;
        linked->trimmedTo = 10;
        takeEditedFile(s, video, "/m/v2.mp4", 12.0);
        QCOMPARE(video->path, QStringLiteral("/m/v2.mp4"));
        QCOMPARE(video->playLength(), 12.0);
        // The linked sound follows the video to the new file and stays linked, or picture and
        // sound would come from different files.
        QCOMPARE(linked->path, QStringLiteral("/m/v2.mp4"));
        QCOMPARE(linked->playLength(), 12.0);
        QVERIFY(linked->linked);
        // A linked sound edited on its own becomes an ordinary sound of its new length.
        takeEditedFile(s, linked, "/m/edited.wav", 7.0);
        QVERIFY(!linked->linked);
        QCOMPARE(linked->playLength(), 7.0);
        QCOMPARE(video->path, QStringLiteral("/m/v2.mp4"));
        // A still keeps its length and place.
        TrackPtr photo = addPhotoOverlays(s, {{"p.png", "/p.png"}}, 3, 0).front();
        // Without a length, as for a picture, the 3 s it was shown for must survive the change of
        // file.
        takeEditedFile(s, photo, "/tmp/layer_1.png", std::nullopt);
        QCOMPARE(photo->path, QStringLiteral("/tmp/layer_1.png"));
        QCOMPARE(photo->playLength(), 3.0);
    }

    // The limits are 0.2 and 14400 s, both stated in the error text. Spaces and a decimal comma
    // are accepted. With "until the end" the text is not looked at, so an empty field is no error,
    // and the answer is the -1 that the placing functions take for it.
    void photoLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("untilEnd");
        QTest::addColumn<double>("answer"); // 0: no answer, Next disabled
        QTest::newRow("too short") << "0.1" << false << 0.0;
        QTest::newRow("too long") << "14401" << false << 0.0;
        QTest::newRow("decimal comma") << "0,5" << false << 0.5;
        QTest::newRow("longest") << " 14400 " << false << 14400.0;
        QTest::newRow("until the end, empty field") << "" << true << -1.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void photoLength() {
        QFETCH(QString, text);
        QFETCH(bool, untilEnd);
        QFETCH(double, answer);
        const auto error = photoLengthError(text, untilEnd);
        // Error and answer must agree: there is an error exactly where no answer comes back, so a
        // disabled Next has a reason shown with it.
        QCOMPARE(error.has_value(), answer == 0);
        if (error)
            QCOMPARE(*error, QStringLiteral("Use 0.2 to 14400."));
        QCOMPARE(photoLengthAnswer(text, untilEnd).value_or(0), answer);
    }
};

// These rules need no window, so a QCoreApplication is enough to run them.
QTEST_GUILESS_MAIN(PageRulesTest)
#include "page_rules_test.moc"
