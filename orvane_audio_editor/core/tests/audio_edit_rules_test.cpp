#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/audio_questions.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvane::audio;
using orvane::media::DraftDocument;

Q_DECLARE_METATYPE(std::optional<TimeSpan>)

class AudioEditRulesTest : public QObject {
    Q_OBJECT
private slots:
    void fingerprintIsFnv1a() {
        QCOMPARE(pathFingerprint(""), QString("cbf29ce484222325"));
        QCOMPARE(pathFingerprint("a"), QString("af63dc4c8601ec8c"));
        // Bytes of UTF-8, not UTF-16 units.
        QVERIFY(pathFingerprint("é") != pathFingerprint(QString(QChar(0xe9)).toLatin1()));
    }

    void labels() {
        QCOMPARE(timeText(65432), QString("1:05.4"));
        QCOMPARE(timeText(59999), QString("0:59.9"));
        QCOMPARE(timeText(0), QString("0:00.0"));
        QCOMPARE(speedLabel(1.0), QString("1×"));
        QCOMPARE(speedLabel(1.5), QString("1.5×"));
        QCOMPARE(speedLabel(0.75), QString("0.75×"));
        QCOMPARE(pitchLabel(0.4), QString("As recorded"));
        QCOMPARE(pitchLabel(1), QString("+1 semitone"));
        QCOMPARE(pitchLabel(-3), QString("−3 semitones"));
        QCOMPARE(percentLabel(1.0), QString("100%"));
        QCOMPARE(decibelLabel(6), QString("+6 dB"));
        QCOMPARE(decibelLabel(-0.4), QString("0 dB"));
        QCOMPARE(selectionText(TimeSpan{1000, 2500}), QString("Selected 0:01.0 – 0:02.5 (0:01.5)"));
        QCOMPARE(putInSilenceQuestion().line(1),
                 QString("Seconds of silence at the play line: 1.0 s"));
        QCOMPARE(speedQuestion(false).line(1.25),
                 QString("Play the whole sound at, the pitch kept: 1.25×"));
        QCOMPARE(speedQuestion(false).valueAt(11), 1.05);
        QCOMPARE(louderQuestion(true).indexOf(6), 26);
    }

    void historyKeepsThirtyAndProtectsBaseAndClip() {
        EditHistory h;
        h.baseFile = "base";
        h.start("base");
        QStringList deleted;
        for (int i = 1; i <= 30; ++i)
            deleted << h.push(QString("s%1").arg(i));
        QCOMPARE(h.entries().size(), kHistoryLimit);
        QCOMPARE(h.entries().first(), QString("s1"));
        QCOMPARE(h.index(), 29);
        QVERIFY(deleted.isEmpty()); // only the base file was dropped
        h.clip = "s1";
        QCOMPARE(h.push("s31"), QStringList()); // s1 is the clip
        QCOMPARE(h.push("s32"), QStringList{"s2"});
        int undos = 0;
        while (h.canUndo()) {
            h.undo();
            ++undos;
        }
        QCOMPARE(undos, 29);
        h.redo();
        h.redo();
        // A new step drops the redo tail.
        const QStringList dropped = h.push("new");
        QCOMPARE(dropped.size(), 27);
        QVERIFY(!h.canRedo());
        QCOMPARE(h.current(), QString("new"));
    }

    void replacingTheClip() {
        EditHistory h;
        h.start("a");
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
        QTest::newRow("clamped") << R"({"volume":9,"speed":0.1,"semitones":40})" << 3.0 << 0.5
                                 << true << 12.0;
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
        QVERIFY(d.settings == (OutputSettings{volume, speed, keepPitch, semitones}));
    }

    void draftFilesMustExist() {
        QTemporaryDir dir;
        const QString file = dir.filePath("step.wav");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DraftDocument doc = writeDraft(file, dir.filePath("gone.wav"), {});
        QCOMPARE(QString::fromStdString(doc.dump()).left(9), QString("{\"work\":\""));
        DraftReading d = readDraft(doc);
        QCOMPARE(d.work, std::optional<QString>(file));
        QCOMPARE(d.clip, std::nullopt);
        doc["work"] = 5;
        d = readDraft(doc);
        QVERIFY(!d.work && d.hasWorkKey);
    }

    void draftSelection_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<TimeSpan>>("expected");
        QTest::newRow("span") << R"({"start":500.4,"end":1500.6})"
                              << std::optional<TimeSpan>(TimeSpan{500, 1501});
        QTest::newRow("past the end")
            << R"({"start":500,"end":9000})" << std::optional<TimeSpan>(TimeSpan{500, 2000});
        QTest::newRow("whole sound") << R"({"start":0,"end":2000})" << std::optional<TimeSpan>();
        QTest::newRow("reversed") << R"({"start":900,"end":800})" << std::optional<TimeSpan>();
        QTest::newRow("beyond the sound")
            << R"({"start":5000,"end":6000})" << std::optional<TimeSpan>();
        QTest::newRow("with work")
            << R"({"work":"x","start":5,"end":60})" << std::optional<TimeSpan>();
    }
    void draftSelection() {
        QFETCH(QString, json);
        QFETCH(std::optional<TimeSpan>, expected);
        QCOMPARE(orvane::audio::draftSelection(readDraft(DraftDocument::parse(json.toStdString())),
                                               2000),
                 expected);
    }

    void showingKeepsOrResetsTheViews() {
        // A window over the whole sound follows the new length.
        ViewState v{{0, 2000}, 1900, TimeSpan{1000, 1990}};
        ViewState after = viewAfterShow(v, 2000, 1500);
        QCOMPARE(after.window, (TimeSpan{0, 1500}));
        QCOMPARE(after.playMs, 1500);
        QCOMPARE(after.selection, (std::optional<TimeSpan>(TimeSpan{1000, 1500})));
        // A zoomed window within the new sound stays; a selection left too short goes.
        v = {{200, 600}, 100, TimeSpan{1490, 1600}};
        after = viewAfterShow(v, 2000, 1500);
        QCOMPARE(after.window, (TimeSpan{200, 600}));
        QCOMPARE(after.selection, std::nullopt);
        // First sound: whole window.
        QCOMPARE(viewAfterShow(ViewState{}, std::nullopt, 800).window, (TimeSpan{0, 800}));
    }

    void playback() {
        const std::optional<TimeSpan> sel = TimeSpan{500, 1000};
        QCOMPARE(playStart(1200, sel, 2000), 500);
        QCOMPARE(playStart(700, sel, 2000), 700);
        QCOMPARE(playStart(1995, std::nullopt, 2000), 0);
        TickOutcome t = playTick(1000, ViewState{{0, 500}, 0, sel}, 2000);
        QVERIFY(t.stop);
        QCOMPARE(t.playMs, 500);
        t = playTick(1300, ViewState{{0, 500}, 0, std::nullopt}, 2000);
        QVERIFY(!t.stop);
        QCOMPARE(t.window, (TimeSpan{1300, 1800}));
        t = playTick(1900, ViewState{{1300, 1800}, 0, std::nullopt}, 2000);
        QCOMPARE(t.window, (TimeSpan{1500, 2000}));
    }

    void doneAndTools() {
        QVERIFY(!workChanged(true, {}));
        QVERIFY(!workChanged(true, {1.0, 1.0, false, 0.0}));
        QVERIFY(workChanged(false, {}));
        QVERIFY(workChanged(true, {1.0, 1.0, true, 2.0}));
        QCOMPARE(fadeInRange(std::nullopt, 1500), (TimeSpan{0, 1500}));
        QCOMPARE(fadeOutRange(std::nullopt, 5000), (TimeSpan{3000, 5000}));
        QCOMPARE(fadeOutRange(TimeSpan{10, 90}, 5000), (TimeSpan{10, 90}));
        QVERIFY(!canSplitAt(50, 2000));
        QVERIFY(!canSplitAt(1950, 2000));
        QVERIFY(canSplitAt(1000, 2000));
        // The preview's shift undoes the resampling's pitch so the heard pitch is Done's.
        QCOMPARE(previewShift({1.0, 2.0, false, 0.0}), 1.0);
        QCOMPARE(previewShift({1.0, 2.0, true, 0.0}), 0.5);
        QCOMPARE(previewShift({1.0, 0.5, true, 0.0}), 2.0);
    }
};

QTEST_GUILESS_MAIN(AudioEditRulesTest)
#include "audio_edit_rules_test.moc"
