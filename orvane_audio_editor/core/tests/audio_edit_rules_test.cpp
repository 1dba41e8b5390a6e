/*
 * Checks the editor's rules that need no window or player: labels, play-line keys, undo history,
 * draft reading, the view after a new sound, playback ticks and gain limits. Most checks pass
 * plain values in and compare what comes back; the history ones drive an EditHistory through
 * pushes and undos, and some draft ones write real files into a temporary folder. Where a slot has
 * a twin ending in _data, Qt Test runs the twin first to fill a table, then calls the slot once
 * per row, and QFETCH reads the columns by name. Each row and slot builds its own objects, so
 * their order does not matter.
 */
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/audio_keys.h"
#include "orvane_audio_editor/core/audio_questions.h"

#include "testing/media_fixtures.h"
#include <QTemporaryDir>

#include <QTest>

using namespace orvane::audio;
using orvane::media::DraftDocument;
using namespace std::chrono_literals;

// QTest keeps table cells in QVariants, so a type used in addColumn and QFETCH has to be known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(TimeSpan)
Q_DECLARE_METATYPE(std::optional<TimeSpan>)

class AudioEditRulesTest : public QObject {
    Q_OBJECT
private slots:
    void fingerprintIsFnv1a() {
        QCOMPARE(pathFingerprint(""), QString("cbf29ce484222325"));
        // FNV-1a mixes a byte in before it multiplies, FNV-1 after. A single letter is enough to
        // tell the two orders apart.
        QCOMPARE(pathFingerprint("a"), QString("af63dc4c8601ec8c"));
        // Bytes of UTF-8, not UTF-16 units.
        QVERIFY(pathFingerprint("é") != pathFingerprint(QString(QChar(0xe9)).toLatin1()));
    }

    void labels() {
        QCOMPARE(timeText(0ms), QString("0:00.0"));
        QCOMPARE(speedLabel(1.0), QString("1×"));
        QCOMPARE(speedLabel(1.5), QString("1.5×"));
        QCOMPARE(speedLabel(0.75), QString("0.75×"));
        // Pitch is worded in whole semitones, so 0.4 rounds to none and reads as unchanged rather
        // than as "+0".
        QCOMPARE(pitchLabel(0.4), QString("As recorded"));
        QCOMPARE(pitchLabel(1), QString("+1 semitone"));
        // The minus is the typographic sign (U+2212), not the ASCII hyphen, so a label built with
        // plain number formatting would not match.
        QCOMPARE(pitchLabel(-3), QString("−3 semitones"));
        QCOMPARE(percentLabel(1.0), QString("100%"));
        QCOMPARE(decibelLabel(6), QString("+6 dB"));
        // Rounding -0.4 gives a negative zero in floating point; the label must show neither a
        // minus nor a plus for it.
        QCOMPARE(decibelLabel(-0.4), QString("0 dB"));
        QCOMPARE(selectionText(TimeSpan{1000ms, 2500ms}),
                 QString("Selected 0:01.0 – 0:02.5 (0:01.5)"));
        QCOMPARE(waveformWords(1500ms, std::nullopt, 10000ms),
                 QString("Play line at 0:01.5 of 0:10.0"));
        // The last argument is the number of decimals, and it reaches every time in the sentence:
        // the play line, the length, both edges and the selected duration. Left out, as in the
        // call above, it gives tenths.
        QCOMPARE(waveformWords(0ms, TimeSpan{1000ms, 2500ms}, 65000ms, 2),
                 QString("Play line at 0:00.00 of 1:05.00, selected 0:01.00 – 0:02.50 (0:01.50)"));
        QCOMPARE(putInSilenceQuestion().line(1),
                 QString("Seconds of silence at the play line: 1.0 s"));
        QCOMPARE(speedQuestion(false).line(1.25),
                 QString("Play the whole sound at, the pitch kept: 1.25×"));
        // These two tie a list position to its value. 1.05 at position 11 fits a scale from 0.5 in
        // steps of 0.05 (0.5 + 11 × 0.05), and 6 dB at position 26 fits one from -20 in steps of
        // 1. Moving either scale's start or step breaks them. QCOMPARE allows doubles a tiny
        // relative error.
        QCOMPARE(speedQuestion(false).valueAt(11), 1.05);
        QCOMPARE(louderQuestion(true).indexOf(6), 26);
    }

    // Rounded to the digit shown, in tenths or (for views under 10 s) hundredths.
    void times_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("text");
        QTest::newRow("1:05.432 in a long view") << 65432 << 60000 << "1:05.4";
        // 1960 ms is 19.6 tenths, which rounds to 20. The window of exactly 10000 ms still gets
        // tenths; the 9999 ms row below is the first to get hundredths.
        QTest::newRow("1.96 s rounds up") << 1960 << 10000 << "0:02.0";
        // Rounding has to come before the split into minutes and seconds. Done after it, 59.999 s
        // would read "0:60.0".
        QTest::newRow("59.999 s rounds into the minute") << 59999 << 60000 << "1:00.0";
        QTest::newRow("hundredths under 10 s") << 1234 << 9999 << "0:01.23";
        // 1235 ms is 123.5 hundredths: a half goes up.
        QTest::newRow("hundredths round") << 1235 << 5000 << "0:01.24";
        QTest::newRow("59.999 s in hundredths") << 59999 << 2000 << "1:00.00";
        QTest::newRow("0.250 s") << 250 << 500 << "0:00.25";
    }
    void times() {
        QFETCH(int, ms);
        QFETCH(int, window);
        QFETCH(QString, text);
        QCOMPARE(timeText(TimeMs(ms), timeDecimals(TimeMs(window))), text);
    }

    // The play-line keys, as a table of (key, extend, state -> state).
    void playKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<int>("play");
        QTest::addColumn<std::optional<TimeSpan>>("selection");
        QTest::addColumn<TimeSpan>("window");
        QTest::addColumn<int>("playAfter");
        QTest::addColumn<std::optional<TimeSpan>>("selectionAfter");
        QTest::addColumn<TimeSpan>("windowAfter");
        using K = PlayKey;
        // A named, typed empty value is needed because QTest wants each cell to have exactly its
        // column's type; a bare std::nullopt has a type of its own.
        const std::optional<TimeSpan> none;
        const TimeSpan all{0ms, 10000ms};
        // Keys travel as int, so the enum needs no registration with Qt; playKeys() casts them
        // back.
        QTest::newRow("home") << int(K::home) << false << 5000 << none << all << 0 << none << all;
        QTest::newRow("end") << int(K::end) << false << 5000 << none << all << 10000 << none << all;
        // The view is 2000 ms wide, so one step is 200 ms: 5000 becomes 5200. Zooming in thus
        // makes the arrow keys finer. The new place is still in view, so the window stays put.
        QTest::newRow("right: a tenth of the view")
            << int(K::right) << false << 5000 << none << TimeSpan{4000ms, 6000ms} << 5200 << none
            << TimeSpan{4000ms, 6000ms};
        QTest::newRow("left stops at 0")
            << int(K::left) << false << 300 << none << all << 0 << none << all;
        // A page is the width of the view: 5500 + 2000 = 7500. That lies past the window's end at
        // 6000, so the window moves just far enough to have the play line on its right edge, its
        // width unchanged.
        QTest::newRow("page right: the view follows")
            << int(K::pageRight) << false << 5500 << none << TimeSpan{4000ms, 6000ms} << 7500
            << none << TimeSpan{5500ms, 7500ms};
        // 1000 - 2000 is stopped at 0, and the window slides back to start there, still 2000 ms
        // wide.
        QTest::newRow("page left near the start")
            << int(K::pageLeft) << false << 1000 << none << TimeSpan{500ms, 2500ms} << 0 << none
            << TimeSpan{0ms, 2000ms};
        QTest::newRow("shift+right starts a selection")
            << int(K::right) << true << 5000 << none << all << 6000
            << std::optional(TimeSpan{5000ms, 6000ms}) << all;
        // The play line sits on the selection's end, so the start, 5000, is the anchor and the end
        // moves by a tenth of 10000 ms. Which edge moves is told by where the play line is; no
        // anchor is stored in the state.
        QTest::newRow("shift+right at the end grows it")
            << int(K::right) << true << 6000 << std::optional(TimeSpan{5000ms, 6000ms}) << all
            << 7000 << std::optional(TimeSpan{5000ms, 7000ms}) << all;
        QTest::newRow("shift+left at the end shrinks it")
            << int(K::left) << true << 7000 << std::optional(TimeSpan{5000ms, 7000ms}) << all
            << 6000 << std::optional(TimeSpan{5000ms, 6000ms}) << all;
        // 5010 - 1000 = 4010 lands before the anchor at 5000. The edges must be swapped, or the
        // span would end before it starts.
        QTest::newRow("crossing the anchor turns it round")
            << int(K::left) << true << 5010 << std::optional(TimeSpan{5000ms, 5010ms}) << all
            << 4010 << std::optional(TimeSpan{4010ms, 5000ms}) << all;
        // The view is 100 ms wide, so a step is 10 ms and the selection would be 5000 to 5010. The
        // play line still moves to 5010 although the selection goes.
        QTest::newRow("shrunk below 20 ms: dropped")
            << int(K::left) << true << 5020 << std::optional(TimeSpan{5000ms, 5020ms})
            << TimeSpan{4950ms, 5050ms} << 5010 << none << TimeSpan{4950ms, 5050ms};
        // Here the play line is on the start, so the end at 7000 is the anchor.
        QTest::newRow("shift+home from the start keeps the end")
            << int(K::home) << true << 5000 << std::optional(TimeSpan{5000ms, 7000ms}) << all << 0
            << std::optional(TimeSpan{0ms, 7000ms}) << all;
        // With no selection the play line's old place, 2500, becomes the anchor.
        QTest::newRow("shift+end without a selection")
            << int(K::end) << true << 2500 << none << all << 10000
            << std::optional(TimeSpan{2500ms, 10000ms}) << all;
    }
    void playKeys() {
        QFETCH(int, key);
        QFETCH(bool, extend);
        QFETCH(int, play);
        QFETCH(std::optional<TimeSpan>, selection);
        QFETCH(TimeSpan, window);
        QFETCH(int, playAfter);
        QFETCH(std::optional<TimeSpan>, selectionAfter);
        QFETCH(TimeSpan, windowAfter);
        // The sound is 10000 ms long in every row, which is the limit that End and the rightward
        // steps run into.
        const ViewState after =
            afterPlayKey(ViewState{window, TimeMs(play), selection}, 10000ms, PlayKey(key), extend);
        QCOMPARE(after.play, TimeMs(playAfter));
        QCOMPARE(after.selection, selectionAfter);
        QCOMPARE(after.window, windowAfter);
    }

    // What push() returns is the list of files that no longer belong to any step and may be
    // deleted. The base file and the clip can fall out of the list of steps, but they must not be
    // handed back, as they are still in use.
    void historyKeepsAHundredAndProtectsBaseAndClip() {
        EditHistory h;
        h.baseFile = "base";
        h.start("base");
        QStringList deleted;
        // start() already put "base" in, so the last push makes one entry too many and "base"
        // falls out. That leaves s1 up to the newest, with the index on the last.
        for (int i = 1; i <= kHistoryLimit; ++i)
            deleted << h.push(QString("s%1").arg(i));
        QCOMPARE(h.entries().size(), kHistoryLimit);
        QCOMPARE(h.entries().first(), QString("s1"));
        QCOMPARE(h.index(), kHistoryLimit - 1);
        QVERIFY(deleted.isEmpty()); // only the base file was dropped
        h.clip = "s1";
        QCOMPARE(h.push("s101"), QStringList()); // s1 is the clip
        // Entries are now s3 to s102. The clip shields s1 alone, so the next oldest, s2, is handed
        // back as usual.
        QCOMPARE(h.push("s102"), QStringList{"s2"});
        int undos = 0;
        while (h.canUndo()) {
            h.undo();
            ++undos;
        }
        // One entry fewer than the limit, because the oldest entry is a state to stand on and not
        // a step to undo.
        QCOMPARE(undos, kHistoryLimit - 1);
        h.redo();
        h.redo();
        // A new step drops the redo tail.
        const QStringList dropped = h.push("new");
        // After undoing to index 0 and two redos the index is 2. Three entries stay, s3 to s5, and
        // the rest, s6 to s102, are handed back: 100 - 3 = 97.
        QCOMPARE(dropped.size(), kHistoryLimit - 3);
        QVERIFY(!h.canRedo());
        QCOMPARE(h.current(), QString("new"));
    }

    // Steps of `size` bytes each under a budget of `budget`: the oldest go once the files past
    // the base take more, the newest always stays, and the base file never counts.
    void historyKeepsToItsBudget_data() {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("oldest");
        QTest::newRow("all fit") << qint64(1000) << qint64(100) << 10 << "base";
        // Three steps of 100 bytes take 300 of the 350; a fourth would make 400. So s8, s9 and s10
        // stay. The next row shows that a total equal to the budget still fits.
        QTest::newRow("room for three") << qint64(350) << qint64(100) << 10 << "s8";
        QTest::newRow("exactly three") << qint64(300) << qint64(100) << 10 << "s8";
        // Each step alone is over the budget, yet the current sound has to exist somewhere, so s4
        // stays while everything before it goes.
        QTest::newRow("one larger than all") << qint64(50) << qint64(100) << 4 << "s4";
        // Files of zero bytes never use up the budget, so here the limit on the number of steps
        // decides: of 150, s51 to s150 remain.
        QTest::newRow("count before bytes") << qint64(1) << qint64(0) << 150 << "s51";
    }
    void historyKeepsToItsBudget() {
        QFETCH(qint64, budget);
        QFETCH(qint64, size);
        QFETCH(int, steps);
        QFETCH(QString, oldest);
        EditHistory h(budget);
        h.baseFile = "base";
        // The base is given a gigabyte, far above every budget in the table. If it were counted,
        // the "all fit" row could not keep its ten steps.
        h.start("base", 1 << 30);
        QStringList deleted;
        for (int i = 1; i <= steps; ++i)
            deleted << h.push(QString("s%1").arg(i), size);
        QCOMPARE(h.entries().first(), oldest);
        QCOMPARE(h.current(), QString("s%1").arg(steps));
        // The larger of the two, since the one step that must stay may itself exceed the budget.
        QVERIFY(h.usedBytes() <= std::max(budget, size));
        QVERIFY(!deleted.contains("base"));
        // Every step pushed is either still in the list or was handed back once, so no file is
        // leaked or deleted twice. "base" is subtracted because it came from start(), not from a
        // push.
        QCOMPARE(deleted.size() + h.entries().size() - int(h.entries().contains("base")), steps);
        // Back to the recording is one new step, undone by one Undo while the budget holds
        // the step before it.
        QVERIFY(h.canGoBackToRecording());
        const QString last = h.current();
        h.backToRecording();
        QCOMPARE(h.current(), QString("base"));
        QVERIFY(!h.canGoBackToRecording());
        // Going back adds an entry, so the step before it is now an older one and loses its
        // protection. With a budget of 50 and a step of 100 it is dropped, and nothing is left to
        // undo.
        QCOMPARE(h.canUndo(), size <= budget);
        // Called in the row without an earlier step too, where it must leave the current entry as
        // it is.
        h.undo();
        QCOMPARE(h.current(), size <= budget ? last : QString("base"));
    }

    void historyTexts_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << qint64(0)
                              << "Undo keeps 0 steps: 0 MB on disk, 2.0 GB at most.";
        QTest::newRow("one") << 1 << qint64(12) * 1024 * 1024
                             << "Undo keeps 1 step: 12 MB on disk, 2.0 GB at most.";
        // Units are steps of 1024: 1536 MB / 1024 = 1.5 GB. Below a gigabyte the text uses whole
        // megabytes, above it one decimal.
        QTest::newRow("over a gigabyte") << 40 << qint64(1536) * 1024 * 1024
                                         << "Undo keeps 40 steps: 1.5 GB on disk, 2.0 GB at most.";
    }
    void historyTexts() {
        QFETCH(int, steps);
        QFETCH(qint64, used);
        QFETCH(QString, text);
        QCOMPARE(historyText(steps, used, kHistoryBudgetBytes), text);
    }

    // The history goes into the draft and comes back: a lost step is left out, a list that
    // lost the current step, or names another, gives only that step.
    void historyInTheDraft_data() {
        QTest::addColumn<QString>("lose");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("whole") << "" << 1 << QStringList{"base", "a", "b"} << 1;
        QTest::newRow("an older step lost") << "a" << 2 << QStringList{"base", "b"} << 1;
        // Losing an entry before the current one shifts the index: "a" was at 1 and is at 0 once
        // the base is gone.
        QTest::newRow("the base lost") << "base" << 1 << QStringList{"a", "b"} << 0;
        // Index 7 points outside the three entries, so the list cannot be matched to the work
        // file. The work file, "a", is then the whole history.
        QTest::newRow("index elsewhere") << "" << 7 << QStringList{"a"} << 0;
    }
    void historyInTheDraft() {
        QFETCH(QString, lose);
        QFETCH(int, index);
        QFETCH(QStringList, history);
        QFETCH(int, indexAfter);
        QTemporaryDir dir;
        EditHistory h;
        const QStringList names{"base", "a", "b"};
        // Real sounds are needed, because readDraft() leaves out files that are missing or are not
        // WAVs.
        for (const QString& name : names)
            QVERIFY(!orvane::testing::makeTone(dir.path(), name + ".wav", 0.1).isEmpty());
        h.baseFile = dir.filePath("base.wav");
        h.start(*h.baseFile);
        h.push(dir.filePath("a.wav"));
        h.push(dir.filePath("b.wav"));
        while (h.index() > std::min(index, 2))
            h.undo();
        DraftDocument doc = writeDraft(h, {});
        // The index and work file are written over by hand, so that a row can hold a pair the
        // history itself would not produce, such as 7.
        doc["index"] = index;
        doc["work"] = dir.filePath(names[std::min(index, 2)] + ".wav").toStdString();
        if (index == 7)
            doc["work"] = dir.filePath("a.wav").toStdString();
        // Removed after the draft is written, so the draft names a file that is gone by the time
        // it is read.
        if (!lose.isEmpty())
            QVERIFY(QFile::remove(dir.filePath(lose + ".wav")));
        const DraftReading d = readDraft(doc);
        QStringList expected;
        for (const QString& name : history)
            expected << dir.filePath(name + ".wav");
        QCOMPARE(d.history, expected);
        QCOMPARE(d.index, indexAfter);
        QCOMPARE(d.base.has_value(), lose != "base");
    }

    void replacingTheClip() {
        EditHistory h;
        h.start("a");
        // The return value is the earlier clip's file when it may be deleted: none for the first
        // clip, then "c1" once "c2" takes its place.
        QCOMPARE(h.replaceClip("c1"), std::nullopt);
        QCOMPARE(h.replaceClip("c2"), std::optional<QString>("c1"));
        h.push("c2"); // never happens with real names, but a clip in the history stays
        QCOMPARE(h.replaceClip("c3"), std::nullopt);
    }

    void readingDrafts_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("keepPitch");
        QTest::addColumn<double>("semitones");
        QTest::newRow("written")
            << R"({"volume":1.5,"speed":0.75,"keepPitch":false,"semitones":-3})" << 1.5 << 0.75
            << false << -3.0;
        // Numbers out of range go to the nearest limit instead of to the default: volume 9 to 3,
        // speed 0.1 to 0.5, semitones 40 to 12. keepPitch is absent and falls back to true.
        QTest::newRow("clamped") << R"({"volume":9,"speed":0.1,"semitones":40})" << 3.0 << 0.5
                                 << true << 12.0;
        // A value of the wrong type gives the default for that setting alone. The 0 for keepPitch
        // is a number, not false, so it must not switch the setting off.
        QTest::newRow("wrong types")
            << R"({"volume":"loud","speed":null,"keepPitch":0,"semitones":[1]})" << 1.0 << 1.0
            << true << 0.0;
    }
    void readingDrafts() {
        QFETCH(QString, json);
        QFETCH(double, volume);
        QFETCH(double, speed);
        QFETCH(bool, keepPitch);
        QFETCH(double, semitones);
        const DraftReading d = readDraft(DraftDocument::parse(json.toStdString()));
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QVERIFY(d.settings == (OutputSettings{volume, speed, keepPitch, semitones}));
    }

    // The work file and the clip are the editor's own WAVs: one gone, or replaced from outside
    // by a file of another kind, reads as none (the sound then opens from its source).
    void draftFilesMustBeTheEditorsWavs_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a WAV") << "wav" << true;
        QTest::newRow("gone") << "" << false;
        QTest::newRow("a picture named .wav") << "picture" << false;
        QTest::newRow("a text named .wav") << "text" << false;
        QTest::newRow("cut off before its header") << "empty" << false;
    }
    void draftFilesMustBeTheEditorsWavs() {
        QFETCH(QString, made);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString file = dir.filePath("step.wav");
        if (made == "wav")
            QVERIFY(!orvane::testing::makeTone(dir.path(), "step.wav", 0.2).isEmpty());
        if (made == "picture")
            QVERIFY(QFile::rename(orvane::testing::makePicture(dir.path(), "p.jpg"), file));
        // The text opens with the letters RIFF, so a check of the first four bytes alone would
        // wrongly take it for a WAV.
        if (made == "text")
            orvane::testing::writeFile(dir.path(), "step.wav", "RIFF? no, words");
        if (made == "empty")
            orvane::testing::writeFile(dir.path(), "step.wav", "");
        DraftDocument doc = writeDraft(file, file, {});
        const DraftReading d = readDraft(doc);
        const std::optional<QString> expected = kept ? std::optional<QString>(file) : std::nullopt;
        QCOMPARE(d.work, expected);
        QCOMPARE(d.clip, expected);
        // The key counts as present even when its file is refused. That keeps a draft whose work
        // file was lost apart from one that never named any; the number 5 below must read the same
        // way.
        QVERIFY(d.hasWorkKey);
        doc["work"] = 5;
        QVERIFY(!readDraft(doc).work && readDraft(doc).hasWorkKey);
    }

    void draftSelection_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<TimeSpan>>("expected");
        // Fractions go to the nearest millisecond, 500.4 down and 1500.6 up. An end past the
        // sound's 2000 ms is cut to it, and a selection of the whole sound counts as none.
        QTest::newRow("span") << R"({"start":500.4,"end":1500.6})"
                              << std::optional<TimeSpan>(TimeSpan{500ms, 1501ms});
        QTest::newRow("past the end")
            << R"({"start":500,"end":9000})" << std::optional<TimeSpan>(TimeSpan{500ms, 2000ms});
        QTest::newRow("whole sound") << R"({"start":0,"end":2000})" << std::optional<TimeSpan>();
        QTest::newRow("reversed") << R"({"start":900,"end":800})" << std::optional<TimeSpan>();
        QTest::newRow("beyond the sound")
            << R"({"start":5000,"end":6000})" << std::optional<TimeSpan>();
        // Once a draft names a work file, start and end are not taken as a selection.
        QTest::newRow("with work")
            << R"({"work":"x","start":5,"end":60})" << std::optional<TimeSpan>();
        // Numbers no whole millisecond can hold, as a damaged draft may keep them.
        QTest::newRow("end past every integer")
            << R"({"start":1200,"end":2.4e22})"
            << std::optional<TimeSpan>(TimeSpan{1200ms, 2000ms});
        QTest::newRow("both past every integer")
            << R"({"start":4e9,"end":1e300})" << std::optional<TimeSpan>();
    }
    void draftSelection() {
        QFETCH(QString, json);
        QFETCH(std::optional<TimeSpan>, expected);
        // The full name is required: inside this class the slot of the same name hides the free
        // function.
        QCOMPARE(orvane::audio::draftSelection(readDraft(DraftDocument::parse(json.toStdString())),
                                               2000ms),
                 expected);
    }

    void showingKeepsOrResetsTheViews() {
        // A window over the whole sound follows the new length.
        ViewState v{{0ms, 2000ms}, 1900ms, TimeSpan{1000ms, 1990ms}};
        // The sound shrinks from 2000 to 1500 ms. The play line at 1900 and the selection's end at
        // 1990 both lie beyond it and are pulled back to 1500.
        ViewState after = viewAfterShow(v, 2000ms, 1500ms);
        QCOMPARE(after.window, (TimeSpan{0ms, 1500ms}));
        QCOMPARE(after.play, 1500ms);
        QCOMPARE(after.selection, (std::optional<TimeSpan>(TimeSpan{1000ms, 1500ms})));
        // A zoomed window within the new sound stays; a selection left too short goes.
        v = {{200ms, 600ms}, 100ms, TimeSpan{1490ms, 1600ms}};
        // The selection is cut to 1490 to 1500, which is 10 ms and too short to keep.
        after = viewAfterShow(v, 2000ms, 1500ms);
        QCOMPARE(after.window, (TimeSpan{200ms, 600ms}));
        QCOMPARE(after.selection, std::nullopt);
        // First sound: whole window.
        QCOMPARE(viewAfterShow(ViewState{}, std::nullopt, 800ms).window, (TimeSpan{0ms, 800ms}));
    }

    void playback() {
        const std::optional<TimeSpan> sel = TimeSpan{500ms, 1000ms};
        QCOMPARE(playStart(1200ms, sel, 2000ms), 500ms);
        QCOMPARE(playStart(700ms, sel, 2000ms), 700ms);
        QCOMPARE(playStart(1995ms, std::nullopt, 2000ms), 0ms);
        // Reaching the selection's end at 1000 stops playback and puts the play line back on the
        // selection's start.
        TickOutcome t = playTick(1000ms, ViewState{{0ms, 500ms}, 0ms, sel}, 2000ms);
        QVERIFY(t.stop);
        QCOMPARE(t.play, 500ms);
        t = playTick(1300ms, ViewState{{0ms, 500ms}, 0ms, std::nullopt}, 2000ms);
        QVERIFY(!t.stop);
        // The play line ran out of the view, so a view of the same 500 ms width now begins at it.
        QCOMPARE(t.window, (TimeSpan{1300ms, 1800ms}));
        t = playTick(1900ms, ViewState{{1300ms, 1800ms}, 0ms, std::nullopt}, 2000ms);
        // Beginning at 1900 would show up to 2400, past the end. The view is held at 1500 to 2000
        // instead, and the play line is still inside.
        QCOMPARE(t.window, (TimeSpan{1500ms, 2000ms}));
    }

    void doneAndTools() {
        QVERIFY(!workChanged(true, {}));
        // Turning keepPitch off changes nothing at speed 1, so the settings still count as
        // untouched.
        QVERIFY(!workChanged(true, {1.0, 1.0, false, 0.0}));
        QVERIFY(workChanged(false, {}));
        QVERIFY(workChanged(true, {1.0, 1.0, true, 2.0}));
        QCOMPARE(fadeInRange(std::nullopt, 1500ms), (TimeSpan{0ms, 1500ms}));
        // Without a selection a fade out covers the last 2 seconds. A selection, as in the next
        // line, is used as it is, however short.
        QCOMPARE(fadeOutRange(std::nullopt, 5000ms), (TimeSpan{3000ms, 5000ms}));
        QCOMPARE(fadeOutRange(TimeSpan{10ms, 90ms}, 5000ms), (TimeSpan{10ms, 90ms}));
        // A split needs room on both sides: 50 ms from either end is too near.
        QVERIFY(!canSplitAt(50ms, 2000ms));
        QVERIFY(!canSplitAt(1950ms, 2000ms));
        QVERIFY(canSplitAt(1000ms, 2000ms));
        // The preview's shift undoes the resampling's pitch so the heard pitch is Done's.
        QCOMPARE(previewShift({1.0, 2.0, false, 0.0}), 1.0);
        QCOMPARE(previewShift({1.0, 2.0, true, 0.0}), 0.5);
        QCOMPARE(previewShift({1.0, 0.5, true, 0.0}), 2.0);
    }

    // Louder stops short of full scale and says by how much; quieter and silence never ask.
    void louderNeverClips_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<float>("peak");
        QTest::addColumn<double>("dB");
        QTest::addColumn<QString>("notice");
        const QString capped = "Made it %1 dB louder, not %2 dB: more would clip the loudest part.";
        const QString full =
            "The loudest part is at full scale already: it cannot get louder without clipping.";
        QTest::newRow("room enough") << 6.0 << 0.25f << 6.0 << "";
        // The peak leaves 20 log10(32767 / 32768 / 0.125) = 18.06 dB of room, given as 18.0. The
        // notice shows the gain reached with one decimal and the gain asked for as a whole number.
        QTest::newRow("an eighth of full scale, +20: 18.0")
            << 20.0 << 0.125f << 18.0 << capped.arg("18.0").arg(20);
        // 20 log10(32767 / 32768 / 0.2) = 13.979...: rounded down, not to the nearest.
        QTest::newRow("rounded down to a tenth")
            << 16.0 << 0.2f << 13.9 << capped.arg("13.9").arg(16);
        QTest::newRow("at full scale") << 3.0 << 1.0f << 0.0 << full;
        QTest::newRow("a step below full scale") << 1.0 << 32767 / 32768.f << 0.0 << full;
        QTest::newRow("quieter is never held back") << -6.0 << 1.0f << -6.0 << "";
        // A peak of zero has to be handled apart, as the formula for the room would divide by it.
        QTest::newRow("silence has all the room") << 20.0 << 0.0f << 20.0 << "";
    }
    void louderNeverClips() {
        QFETCH(double, asked);
        QFETCH(float, peak);
        QFETCH(double, dB);
        QFETCH(QString, notice);
        const GainPlan plan = gainWithoutClipping(asked, peak);
        // An absolute tolerance, since QCOMPARE's relative one leaves no slack around the 0 dB
        // rows.
        QVERIFY2(std::abs(plan.dB - dB) < 1e-9, qPrintable(QString::number(plan.dB)));
        QCOMPARE(plan.notice.value_or(QString()), notice);
        // For a peak of 0.125 and 18.0 dB: 4096 × 7.943 is about 32536, which fits. A tenth more
        // would give about 32912 and clip.
        if (peak > 0 && plan.dB > 0) // the loudest sample after the gain still fits in 16 bits
            QVERIFY(std::lround(peak * 32768 * std::pow(10, plan.dB / 20)) <= 32767);
    }

    void peakWithinTouchesEveryBlockOfTheRange() {
        // 100 Hz: one frame a block, a block every 10 ms.
        const QList<float> peaks{0.1f, 0.9f, 0.2f, 0.3f, 0.8f};
        // Blocks 2 and 3 cover 20 to 40 ms. The end is exclusive, so block 4, which starts at 40
        // ms with 0.8, is left out.
        QCOMPARE(peakWithin(peaks, 100, TimeSpan{20ms, 40ms}), 0.3f);
        QCOMPARE(peakWithin(peaks, 100, SoundSpan{15ms, 40ms}), 0.9f); // grazes block 1
        QCOMPARE(peakWithin(peaks, 100, SoundSpan{20ms, 41ms}), 0.8f); // grazes block 4
        // A range running past the last block takes the blocks there are; the empty range below
        // touches none and gives 0.
        QCOMPARE(peakWithin(peaks, 100, TimeSpan{0ms, 500ms}), 0.9f);
        QCOMPARE(peakWithin(peaks, 100, TimeSpan{20ms, 20ms}), 0.f);
    }

    void manyChannelsAreToldOnce() {
        QVERIFY(!manyChannelsNotice(1));
        QVERIFY(!manyChannelsNotice(2));
        QCOMPARE(manyChannelsNotice(6),
                 std::optional<QString>("This sound has 6 channels: edits mix it down to stereo."));
    }
};

// A QCoreApplication is enough here, so the tests run without a display. The .moc file must be
// included after the class because a Q_OBJECT class defined in a .cpp file has no header for moc's
// output to be built from.
QTEST_GUILESS_MAIN(AudioEditRulesTest)
#include "audio_edit_rules_test.moc"
