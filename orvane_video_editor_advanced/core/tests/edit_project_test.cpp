/*
 * Checks the project model: its measures, cuts, play lengths, layers, and its JSON form in both
 * directions. Most cases build a small project by hand or start from beachProject, change it, and
 * compare the numbers or the exact JSON text. That text matters beyond storage, because the draft
 * logic detects changes by comparing it, so key order and number format are part of what is fixed
 * here. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for
 * each row.
 */
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"

#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::beachProject;
using orvane::timeline::testing::track;

namespace {

// Lets reading keep tracks with made-up paths, so no real files are needed.
const FileTest everyFileExists = [](const QString&) { return true; };

QByteArray text(const EditProject& p) {
    return QByteArray::fromStdString(p.toJson().dump());
}

EditProject readBack(const QByteArray& json, const FileTest& exists = everyFileExists) {
    return EditProject::fromJson(ProjectJson::parse(json.toStdString()), exists);
}

// A project of sounds, one per (start, length) pair.
EditProject sounds(const std::vector<std::pair<double, double>>& spans) {
    EditProject p;
    for (const auto& [start, length] : spans)
        p.audio.push_back(track(p.nextId(), TrackKind::audio, "/m/s.wav", length, start));
    return p;
}

} // namespace

class EditProjectTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyProjectMeasuresNothing() {
        const EditProject p;
        QVERIFY(p.isEmpty());
        QCOMPARE(p.origin(), 0.0);
        QCOMPARE(p.endTime(), 0.0);
        QCOMPARE(p.span(), 0.0);
        QCOMPARE(p.savedLength(), 0.0);
        // Layer numbers begin at 1, which leaves 0 free to mean "a new layer" when photos are
        // placed.
        QCOMPARE(p.newLayer(), 1);
    }

    void addCutStaysInsideTheProject_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("cutStart");
        QTest::addColumn<double>("cutEnd");
        // The project runs from 2 to 12 and a new cut is 3 s long. From 11.5 it would reach 14.5,
        // so it is moved back to start at 12 - 3 = 9.
        QTest::newRow("pushed back to end at the end") << 2.0 << 10.0 << 11.5 << 9.0 << 12.0;
        QTest::newRow("at the playhead") << 2.0 << 10.0 << 5.0 << 5.0 << 8.0;
        // A playhead before the project is raised to its start at 2.
        QTest::newRow("before the origin") << 2.0 << 10.0 << 0.0 << 2.0 << 5.0;
        // The project ends at 1.3, but a cut is at least 0.5 s long, so it starts at the origin
        // and reaches past the end to 1.5.
        QTest::newRow("short project, half a second") << 1.0 << 0.3 << 1.2 << 1.0 << 1.5;
        // A project of 2 s is shorter than the usual 3 s, so the cut takes its full length and has
        // to start at 0.
        QTest::newRow("as long as the project") << 0.0 << 2.0 << 1.0 << 0.0 << 2.0;
    }
    void addCutStaysInsideTheProject() {
        QFETCH(double, start);
        QFETCH(double, length);
        QFETCH(double, at);
        QFETCH(double, cutStart);
        QFETCH(double, cutEnd);
        EditProject p = sounds({{start, length}});
        const SectionPtr cut = p.addCut(at);
        QCOMPARE(p.cuts.size(), size_t(1));
        // The returned pointer is the list's own element, not a copy. addCutHere depends on this,
        // as it selects what addCut returns.
        QCOMPARE(p.cuts.front(), cut);
        // QCOMPARE allows doubles a tiny relative difference, so sums such as 1.0 + 0.5 need not
        // match to the last bit.
        QCOMPARE(cut->start, cutStart);
        QCOMPARE(cut->end, cutEnd);
    }

    void keptCutsAreClippedSortedAndMerged() {
        // Both sounds end at 6, so the project runs from 0 to 6.
        EditProject p = sounds({{0, 6}, {1, 5}});
        // Given out of order on purpose. 1 to 3 and 2 to 4 overlap, and 4 to 5 only touches them,
        // yet the three become 1 to 5. The cut from 5.5 to 9 is clipped at 6, the one before the
        // start disappears, and the empty one at 3 adds nothing.
        for (const TrimSection s : {TrimSection{4, 5}, TrimSection{1, 3}, TrimSection{2, 4},
                                    TrimSection{-3, -1}, TrimSection{5.5, 9}, TrimSection{3, 3}})
            p.cuts.push_back(std::make_shared<TrimSection>(s));
        const std::vector<TrimSection> expected{{1, 5}, {5.5, 6}};
        QCOMPARE(p.keptCuts(), expected);
        QCOMPARE(p.cuts.size(), size_t(6)); // stored as made
        // The project's 6 s minus 4 s and 0.5 s of kept cuts.
        QCOMPARE(p.savedLength(), 1.5);
        // Clipping is done only when the cuts are read through keptCuts; the stored form keeps
        // even a cut that lies outside the project, so moving tracks later can bring it back into
        // play.
        QVERIFY(text(p).contains("[-3.0,-1.0]"));

        // A 0.3 s project still gets half a second of cut, which takes all of it.
        EditProject tiny = sounds({{0, 0.3}});
        tiny.addCut(0);
        // The cut itself runs to 0.5 and is clipped to the project's 0.3 s, which leaves nothing
        // to save.
        QCOMPARE(tiny.keptCuts(), (std::vector<TrimSection>{{0, 0.3}}));
        QCOMPARE(tiny.savedLength(), 0.0);
    }

    void setPlayLengthTrimsOrExtends_data() {
        QTest::addColumn<bool>("still");
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("trimmedTo"); // -1: absent
        QTest::addColumn<double>("extendedTo");
        // A difference this small counts as the file's own length, so neither a trim nor an
        // extension is set.
        QTest::newRow("within 0.01 of the file") << false << 10.005 << 10.0 << -1.0 << -1.0;
        QTest::newRow("longer extends") << false << 12.0 << 10.0 << -1.0 << 12.0;
        QTest::newRow("shorter trims") << false << 7.5 << 10.0 << 7.5 << -1.0;
        // A trim stops at 0.2 s, so a track cannot shrink to nothing.
        QTest::newRow("never below 0.2") << false << 0.1 << 10.0 << 0.2 << -1.0;
        // A photo has no running time of its own, so its length changes directly and both optional
        // values stay absent.
        QTest::newRow("a still takes the length") << true << 4.0 << 4.0 << -1.0 << -1.0;
        QTest::newRow("a still, at least 0.2") << true << 0.0 << 0.2 << -1.0 << -1.0;
    }
    void setPlayLengthTrimsOrExtends() {
        QFETCH(bool, still);
        QFETCH(double, wanted);
        QFETCH(double, length);
        QFETCH(double, trimmedTo);
        QFETCH(double, extendedTo);
        // A copy of the track behind the pointer, so the case changes only its own values.
        EditTrack t = *track(1, TrackKind::video, "/m/v.mp4", 10);
        t.isStill = still;
        // Both start out set, which a result should not show. This proves that each row clears the
        // value it does not use and does not merely leave it absent.
        t.trimmedTo = 3; // whatever was there goes
        t.extendedTo = 20;
        t.setPlayLength(wanted);
        QCOMPARE(t.length, length);
        // Absent values are read as -1, which no play length can be, so one column covers both
        // cases.
        QCOMPARE(t.trimmedTo.value_or(-1), trimmedTo);
        QCOMPARE(t.extendedTo.value_or(-1), extendedTo);
    }

    void lengthMismatchAndItsFixes_data() {
        QTest::addColumn<double>("soundLength");
        QTest::addColumn<int>("longer"); // 0 none, 1 sound, 2 video
        // The video lasts 10 s. A difference of 0.7 s is let pass and one of 0.75 s is reported,
        // in either direction, so the limit lies between them.
        QTest::newRow("0.7 s longer") << 10.7 << 0;
        QTest::newRow("0.75 s longer") << 10.75 << 1;
        QTest::newRow("equal") << 10.0 << 0;
        QTest::newRow("0.75 s shorter") << 9.25 << 2;
    }
    void lengthMismatchAndItsFixes() {
        QFETCH(double, soundLength);
        QFETCH(int, longer);
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, "/m/v.mp4", 10);
        const TrackPtr sound = track(p.nextId(), TrackKind::audio, "/m/s.mp3", soundLength);
        p.audio.push_back(sound);
        QVERIFY(!p.lengthMismatch(p.video)); // only sounds are compared
        const auto pair = p.lengthMismatch(sound);
        QCOMPARE(pair.has_value(), longer != 0);
        if (!pair)
            return;
        // Pointers are compared here: the pair refers to the project's own tracks, which is why
        // fixing the pair changes the project.
        QCOMPARE(pair->longer, longer == 1 ? sound : p.video);
        QCOMPARE(pair->shorter, longer == 1 ? p.video : sound);

        EditProject trimmed = p; // a deep copy: fixing it leaves p alone
        // The pair has to be asked for again from the copy, since the first one still points at
        // the tracks of p.
        const auto copyPair = trimmed.lengthMismatch(trimmed.audio.front());
        EditProject::fixLength(*copyPair, LengthFix::trimLonger);
        // In the row with 10.75 the sound is the longer one and is trimmed to the video's 10 s.
        QCOMPARE(copyPair->longer->trimmedTo.value_or(-1), copyPair->shorter->playLength());
        QVERIFY(!p.video->trimmedTo && !sound->trimmedTo);

        pair->shorter->trimmedTo = 1; // extending clears a trim
        EditProject::fixLength(*pair, LengthFix::extendShorter);
        // Play length is compared, not file length. With the sound at 10.75 the video is extended
        // to 10.75, whatever trim it had just been given.
        QCOMPARE(pair->shorter->extendedTo.value_or(-1), pair->longer->playLength());
        QVERIFY(!pair->shorter->trimmedTo);
        // After the fix both play equally long, so asking again finds nothing.
        QVERIFY(!p.lengthMismatch(sound));
    }

    void layersMoveAndTidy() {
        EditProject p = beachProject();
        // Frees layer 1 for the overlays added below. The result is two overlays on layer 1 and
        // one each on 3 and 5.
        p.overlays.front()->layer = 3;
        for (auto [layer, start] : {std::pair{1, 6.0}, {5, 0.0}, {1, 3.0}}) {
            auto o = track(p.nextId(), TrackKind::video, "/m/o.png", 2, start);
            o->isStill = true;
            o->layer = layer;
            p.overlays.push_back(o);
        }
        QCOMPARE(p.layers(), (std::vector<int>{1, 3, 5}));
        // One above the highest number in use; the gaps at 2 and 4 are not filled.
        QCOMPARE(p.newLayer(), 6);
        const auto first = p.onLayer(1);
        QCOMPARE(first.size(), size_t(2));
        // Sorted by start: the overlay at 3 comes first although it was added after the one at 6.
        // addPhotoOverlays relies on this order to find where a layer ends.
        QCOMPARE(first[0]->start, 3.0);

        QVERIFY(!p.moveLayer(1, false)); // lowest, downward
        QVERIFY(!p.moveLayer(5, true));  // highest, upward
        QVERIFY(!p.moveLayer(2, true));  // no such layer
        // Trades places with the next layer in use, which is 3 and not 2. The two overlays from
        // layer 1 are now on 3, and the one from 3 is on 1.
        QVERIFY(p.moveLayer(1, true));
        QCOMPARE(p.onLayer(3).size(), size_t(2));
        QCOMPARE(p.onLayer(1).front(), p.overlays.front());

        p.overlays.erase(p.overlays.begin()); // the only one on layer 1
        p.tidyLayers();
        // Layers 3 and 5 remain and become 1 and 2 in the same order, so the pair that had moved
        // up to 3 is found on 1 again.
        QCOMPARE(p.layers(), (std::vector<int>{1, 2}));
        QCOMPARE(p.onLayer(1).size(), size_t(2));
    }

    void movingTheVideoTakesItsOwnSoundAlong() {
        EditProject p = beachProject();
        p.moveVideo(2.5);
        QCOMPARE(p.video->start, 2.5);
        // The linked sound started at 0 with the video and has to stay in step with it; the song
        // at 1 and the overlay at 2 are independent and keep their times.
        QCOMPARE(p.audio[0]->start, 2.5); // linked
        QCOMPARE(p.audio[1]->start, 1.0);
        QCOMPARE(p.overlays[0]->start, 2.0);
        QCOMPARE(p.audio[0]->name, QString("Sound of beach.mp4"));
        QCOMPARE(p.audio[0]->id, qint64(2));
        EditProject none;
        none.moveVideo(3); // no video: nothing to move
        QVERIFY(none.isEmpty());
    }

    // Pins the stored form character by character. Reals always carry a decimal point, absent
    // trims are written as null, and opacity and layer appear on the overlay but not on the
    // sounds. The neighbouring raw strings are joined into one text by the compiler.
    void jsonFormIsExactText() {
        EditProject p = beachProject();
        QCOMPARE(
            text(p),
            QByteArray(
                R"({"video":{"id":1,"kind":"video","path":"/m/beach.mp4","name":"beach.mp4",)"
                R"("length":12.0,"start":0.0,"volume":1.0,"trimmedTo":null,"extendedTo":null,)"
                R"("linked":false,"isStill":false},"audio":[{"id":2,"kind":"audio",)"
                R"("path":"/m/beach.mp4","name":"Sound of beach.mp4","length":12.0,"start":0.0,)"
                R"("volume":1.0,"trimmedTo":null,"extendedTo":null,"linked":true,"isStill":false},)"
                R"({"id":3,"kind":"audio","path":"/m/song.mp3","name":"song.mp3","length":30.0,)"
                R"("start":1.0,"volume":0.5,"trimmedTo":11.0,"extendedTo":null,"linked":false,)"
                R"("isStill":false}],"overlays":[{"id":4,"kind":"video","path":"/m/logo.png",)"
                R"("name":"logo.png","length":3.0,"start":2.0,"volume":1.0,"trimmedTo":null,)"
                R"("extendedTo":null,"linked":false,"isStill":true,"opacity":0.8,"layer":1}],)"
                R"("cuts":[[4.0,5.0]],"ids":4})"));

        // Shortest exact reals, a crop, no overlays key without overlays.
        p.overlays.clear();
        // The sum is not the double nearest to 0.3, so the writer must print 17 digits for the
        // value to survive a round trip.
        p.audio[1]->start = 0.1 + 0.2;
        p.crop = CropRect{0.1, 0, 0.9, 1};
        const QByteArray t = text(p);
        QVERIFY(t.contains(R"("start":0.30000000000000004)"));
        // The key is left out when there are no overlays, while audio and cuts are written even
        // when empty.
        QVERIFY(!t.contains("overlays"));
        // The crop comes after the id counter, and its whole numbers are written as reals too.
        QVERIFY(t.endsWith(R"("cuts":[[4.0,5.0]],"ids":4,"crop":[0.1,0.0,0.9,1.0]})"));
    }

    void readingBackGivesTheSameText() {
        EditProject p = beachProject();
        p.audio[1]->start = 0.1 + 0.2;
        p.video->extendedTo = 14.25;
        p.crop = CropRect{0.125, 0, 0.9, 1};
        // A cut before the project's start must survive reading, as reading does not clip.
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{-2, -1}));
        const QByteArray once = text(p);
        QCOMPARE(text(p), once);
        // Comparing texts covers the written fields at once. If reading changed a value, a freshly
        // restored draft would no longer match its stored text.
        QCOMPARE(text(readBack(once)), once);
    }

    void readingRules_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("read");
        // What remains of input with nothing usable in it; several rows share it.
        const QByteArray empty = R"({"video":null,"audio":[],"cuts":[],"ids":0})";
        QTest::newRow("not an object") << QByteArray("[1,2]") << empty;
        // A value of the wrong type is treated as if its key were absent. The text "9" does not
        // set the counter, and a crop of three numbers is dropped.
        QTest::newRow("keys of the wrong type")
            << QByteArray(R"({"video":5,"audio":{"a":1},"overlays":"x","cuts":3,"ids":"9",)"
                          R"("crop":[0,0,1]})")
            << empty;
        // Optional fields fall back one by one without losing the track: start becomes 0, and
        // "yes" and 1 are not accepted as true. An opacity of 3 leaves no key behind, and the
        // counter rises to 2 to cover the track's id.
        QTest::newRow("defaults and limits")
            << QByteArray(R"({"audio":[{"id":2,"kind":"audio","path":"/a","name":"a","length":5,)"
                          R"("start":"soon","trimmedTo":"x","extendedTo":null,"linked":"yes",)"
                          R"("isStill":1,"opacity":3,"layer":2.5}]})")
            << QByteArray(
                   R"({"video":null,"audio":[{"id":2,"kind":"audio","path":"/a","name":"a",)"
                   R"("length":5.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                   R"("extendedTo":null,"linked":false,"isStill":false}],"cuts":[],"ids":2})");
        // An opacity of -1 is raised to 0 and written. Whole numbers are accepted for real fields,
        // and a volume of 2 is kept.
        QTest::newRow("opacity below 0, integers as reals")
            << QByteArray(R"({"audio":[{"id":1,"kind":"audio","path":"/a","name":"a","length":5,)"
                          R"("start":2,"volume":2,"trimmedTo":3,"opacity":-1}],"cuts":[[1,2]]})")
            << QByteArray(R"({"video":null,"audio":[{"id":1,"kind":"audio","path":"/a","name":"a",)"
                          R"("length":5.0,"start":2.0,"volume":2.0,"trimmedTo":3.0,)"
                          R"("extendedTo":null,"linked":false,"isStill":false,"opacity":0.0}],)"
                          R"("cuts":[[1.0,2.0]],"ids":1})");
        // The first four tracks each have one unusable field that a track cannot do without: a
        // length given as text, an unknown kind, a fractional id and a path that is a number. Only
        // the fifth is left, without disturbing the rest of the document.
        QTest::newRow("unreadable tracks are skipped")
            << QByteArray(
                   R"({"audio":[{"id":1,"kind":"audio","path":"/a","name":"a","length":"5"},)"
                   R"({"id":2,"kind":"photo","path":"/b","name":"b","length":5},)"
                   R"({"id":3.5,"kind":"audio","path":"/c","name":"c","length":5},)"
                   R"({"id":4,"kind":"audio","path":7,"name":"d","length":5},)"
                   R"({"id":5,"kind":"audio","path":"/e","name":"e","length":1}]})")
            << QByteArray(
                   R"({"video":null,"audio":[{"id":5,"kind":"audio","path":"/e","name":"e",)"
                   R"("length":1.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                   R"("extendedTo":null,"linked":false,"isStill":false}],"cuts":[],"ids":5})");
        // One overlay has no layer and the other has layer 0; both are read as layer 1. The video
        // entry is kept although its kind is audio.
        QTest::newRow("overlays land on layer 1 at least")
            << QByteArray(
                   R"({"overlays":[{"id":1,"kind":"video","path":"/p","name":"p","length":2},)"
                   R"({"id":2,"kind":"video","path":"/q","name":"q","length":2,"layer":0}],)"
                   R"("video":{"id":3,"kind":"audio","path":"/v","name":"v","length":4}})")
            << QByteArray(R"({"video":{"id":3,"kind":"audio","path":"/v","name":"v","length":4.0,)"
                          R"("start":0.0,"volume":1.0,"trimmedTo":null,"extendedTo":null,)"
                          R"("linked":false,"isStill":false},"audio":[],"overlays":[{"id":1,)"
                          R"("kind":"video","path":"/p","name":"p","length":2.0,"start":0.0,)"
                          R"("volume":1.0,"trimmedTo":null,"extendedTo":null,"linked":false,)"
                          R"("isStill":false,"layer":1},{"id":2,"kind":"video","path":"/q",)"
                          R"("name":"q","length":2.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                          R"("extendedTo":null,"linked":false,"isStill":false,"layer":1}],)"
                          R"("cuts":[],"ids":3})");
        // The stored counter of 3 lags behind the track's id, and keeping it would let a later
        // track receive 7 again. Cuts that are not pairs of numbers are dropped while their
        // neighbours stay.
        QTest::newRow("the counter covers every id")
            << QByteArray(R"({"ids":3,"audio":[{"id":7,"kind":"audio","path":"/a","name":"a",)"
                          R"("length":1}],"cuts":[[1,2],[1],[1,"2"],"x",[3,4]],"crop":[0,0,1,1]})")
            << QByteArray(R"({"video":null,"audio":[{"id":7,"kind":"audio","path":"/a","name":"a",)"
                          R"("length":1.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                          R"("extendedTo":null,"linked":false,"isStill":false}],)"
                          R"("cuts":[[1.0,2.0],[3.0,4.0]],"ids":7,"crop":[0.0,0.0,1.0,1.0]})");
        // The first track keeps id 2. The second repeats it and gets 3, the negative one gets 4,
        // and the last, too large for a signed 64-bit number, gets 5. The counter ends at 5, so
        // the next new track is again unique.
        QTest::newRow("shared, negative and huge ids are renumbered")
            << QByteArray(
                   R"({"ids":2,"audio":[{"id":2,"kind":"audio","path":"/a","name":"a",)"
                   R"("length":1},{"id":2,"kind":"audio","path":"/b","name":"b","length":1},)"
                   R"({"id":-4,"kind":"audio","path":"/c","name":"c","length":1},)"
                   R"({"id":18446744073709551615,"kind":"audio","path":"/d","name":"d",)"
                   R"("length":1}]})")
            << QByteArray(R"({"video":null,"audio":[{"id":2,"kind":"audio","path":"/a","name":"a",)"
                          R"("length":1.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                          R"("extendedTo":null,"linked":false,"isStill":false},{"id":3,)"
                          R"("kind":"audio","path":"/b","name":"b","length":1.0,"start":0.0,)"
                          R"("volume":1.0,"trimmedTo":null,"extendedTo":null,"linked":false,)"
                          R"("isStill":false},{"id":4,"kind":"audio","path":"/c","name":"c",)"
                          R"("length":1.0,"start":0.0,"volume":1.0,"trimmedTo":null,)"
                          R"("extendedTo":null,"linked":false,"isStill":false},{"id":5,)"
                          R"("kind":"audio","path":"/d","name":"d","length":1.0,"start":0.0,)"
                          R"("volume":1.0,"trimmedTo":null,"extendedTo":null,"linked":false,)"
                          R"("isStill":false}],"cuts":[],"ids":5})");
    }
    void readingRules() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, read);
        // Reads the stored text, writes it again and compares, so a row shows both what was
        // accepted and how it is normalised.
        QCOMPARE(text(readBack(stored)), read);
    }

    void tracksWhoseFilesAreGoneAreLeftOut() {
        const QByteArray stored = text(beachProject());
        const EditProject noSong =
            readBack(stored, [](const QString& path) { return !path.endsWith("song.mp3"); });
        // The video and its linked sound share beach.mp4, so both stay and only the song goes.
        QCOMPARE(noSong.audio.size(), size_t(1));
        // The counter keeps its stored value even when tracks are left out, so their ids are not
        // given out again.
        QCOMPARE(noSong.ids, qint64(4));
        QCOMPARE(noSong.cuts.size(), size_t(1));

        // The only files gone: an empty project, and its cuts go too.
        const EditProject gone = readBack(stored, [](const QString&) { return false; });
        QVERIFY(gone.isEmpty());
        // Cuts without a track to cut would have no meaning, so they are dropped with the last
        // track; the counter alone carries on.
        QVERIFY(gone.cuts.empty());
        QCOMPARE(gone.ids, qint64(4));
    }
};

// Runs the cases with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(EditProjectTest)
#include "edit_project_test.moc"
