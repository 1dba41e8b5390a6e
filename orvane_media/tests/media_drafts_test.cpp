#include "orvane_media/media_drafts.h"
#include "orvane_media/media_log.h"
#include "testing/await.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace orvane::media;
using orvane::testing::await;

namespace {

// Turns the diagnostic lines on for one scope, whatever QT_LOGGING_RULES says, so a test can
// expect them.
struct DiagnosticLines {
    DiagnosticLines() { category().setEnabled(QtDebugMsg, true); }
    ~DiagnosticLines() { category().setEnabled(QtDebugMsg, false); }
    static QLoggingCategory& category() {
        return const_cast<QLoggingCategory&>(orvane::media::lcMedia());
    }
};

constexpr int padLength = 100'000;
const char* const childVariable = "ORVANE_DRAFTS_SAVE_FOREVER";
// Set in the child too: every save goes to one key, as two copies of the program on one
// source would.
const char* const oneKeyVariable = "ORVANE_DRAFTS_ONE_KEY";

// A document that shows whether it was written whole: "seq" and "end" match and the padding
// has its full length.
DraftDocument numbered(int n) {
    DraftDocument d;
    d["seq"] = n;
    d["pad"] = std::string(padLength, char('a' + n % 26));
    d["end"] = n;
    return d;
}

bool whole(const DraftDocument& d) {
    return d.is_object() && d.contains("seq") && d.contains("end") && d["seq"] == d["end"] &&
           d["pad"].is_string() && d["pad"].get<std::string>().size() == size_t(padLength);
}

// The same test on the stored text, cheap enough to read the file thousands of times:
// {"seq":N,"pad":"…","end":N} with the padding at its full length.
bool wholeText(const QByteArray& text) {
    static const QRegularExpression head(R"(^\{"seq":(\d+),"pad":")");
    static const QRegularExpression tail(R"(","end":(\d+)\}$)");
    const QRegularExpressionMatch h = head.match(QString::fromLatin1(text.left(40)));
    const QRegularExpressionMatch t = tail.match(QString::fromLatin1(text.right(40)));
    return h.hasMatch() && t.hasMatch() && h.captured(1) == t.captured(1) &&
           text.size() == h.capturedLength() + padLength + t.capturedLength();
}

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child process of the kill test: saves numbered documents of three keys as fast as its
// event loop turns, until it is killed.
int saveForever(const QString& folder) {
    MediaDrafts drafts(folder);
    const int keys = qEnvironmentVariableIsSet(oneKeyVariable) ? 1 : 3;
    int n = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++n;
        drafts.save("video_edit", QString("/clips/%1.mp4").arg(n % keys), numbered(n));
    });
    QObject::connect(&drafts, &MediaDrafts::written, [&, announced = false]() mutable {
        if (!announced) {
            announced = true;
            fputs("writing\n", stdout);
            fflush(stdout);
        }
    });
    tick.start(0);
    return QCoreApplication::exec();
}

} // namespace

class MediaDraftsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    int folders = 0;

    QString newFolder() { return env.path(QString("drafts%1").arg(++folders)); }

private slots:
    void keyIsTheEditorAndADigestOfTheSource() {
        QCOMPARE(MediaDrafts::keyOf("audio_edit", "/a/b.wav"),
                 QString("audio_edit-db583b7104ed772672c2"));
        QVERIFY(MediaDrafts::keyOf("audio_edit", "/a/B.wav") !=
                MediaDrafts::keyOf("audio_edit", "/a/b.wav"));
        QCOMPARE(MediaDrafts::keyOf("media_editor", "project").size(),
                 QString("media_editor-").size() + 20);
    }

    void theDefaultFolderIsInTheApplicationData() {
        QCOMPARE(MediaDrafts::instance().folder(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                     .filePath("drafts"));
        QVERIFY(QDir(MediaDrafts::instance().folder()).exists());
    }

    void threeQuickSavesWriteTheFirstAndTheThird() {
        const QString folder = newFolder();
        MediaDrafts drafts(folder);
        const QString file =
            QDir(folder).filePath(MediaDrafts::keyOf("audio_edit", "/s.wav") + ".json");
        QList<int> onDisk;
        connect(&drafts, &MediaDrafts::written, this, [&] {
            onDisk << DraftDocument::parse(fileText(file).toStdString())["seq"].get<int>();
        });
        for (int n = 1; n <= 3; ++n)
            drafts.save("audio_edit", "/s.wav", numbered(n));
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QCOMPARE(onDisk, (QList<int>{1, 3}));
        QCOMPARE(drafts.writeCount(), 2);
        QCOMPARE(QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void documentIsCompactJsonInItsOwnOrder() {
        const QString folder = newFolder();
        MediaDrafts drafts(folder);
        DraftDocument d;
        d["zeta"] = 1;
        d["alpha"] = {{"b", 2.5}, {"a", "ü"}};
        d["list"] = {1, 2};
        drafts.save("video_edit", "/v.mp4", d);
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QCOMPARE(
            fileText(QDir(folder).filePath(MediaDrafts::keyOf("video_edit", "/v.mp4") + ".json")),
            QByteArray(R"({"zeta":1,"alpha":{"b":2.5,"a":"ü"},"list":[1,2]})"));
    }

    void loadSeesTheNewestDocumentBeforeItIsOnDisk() {
        MediaDrafts drafts(newFolder());
        drafts.save("audio_edit", "/l.wav", numbered(1));
        // The first document is being written, the second is pending: both come from memory.
        QVERIFY(await(drafts.load("audio_edit", "/l.wav")) == std::optional(numbered(1)));
        drafts.save("audio_edit", "/l.wav", numbered(2));
        QVERIFY(await(drafts.load("audio_edit", "/l.wav")) == std::optional(numbered(2)));
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QVERIFY(await(drafts.load("audio_edit", "/l.wav")) == std::optional(numbered(2)));
        QVERIFY(await(drafts.load("audio_edit", "/never.wav")) == std::nullopt);
    }

    void onlyAnObjectLoads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("logged");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true << false;
        QTest::newRow("list") << QByteArray("[1,2]") << false << false;
        QTest::newRow("text") << QByteArray(R"("words")") << false << false;
        QTest::newRow("bad json") << QByteArray(R"({"a":)") << false << true;
        QTest::newRow("empty file") << QByteArray() << false << true;
    }
    void onlyAnObjectLoads() {
        QFETCH(QByteArray, text);
        QFETCH(bool, loads);
        QFETCH(bool, logged);
        const QString folder = newFolder();
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(MediaDrafts::keyOf("video_edit", "/x.mp4") + ".json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        MediaDrafts drafts(folder);
        const DiagnosticLines lines;
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^drafts: "));
        const auto loaded = await(drafts.load("video_edit", "/x.mp4"));
        QCOMPARE(loaded.has_value(), loads);
    }

    // What is in a draft's place cannot hang or crash the editor opening on it: it is no draft,
    // said in a log line, and left as it was.
    void hostileFileIsNoDraft_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("larger than any draft") << "huge";
        QTest::newRow("nested 100,000 deep") << "deep";
    }
    void hostileFileIsNoDraft() {
        QFETCH(QString, kind);
        const QString folder = newFolder();
        QDir().mkpath(folder);
        const QString path =
            QDir(folder).filePath(MediaDrafts::keyOf("video_edit", "/h.mp4") + ".json");
        orvane::testing::makeHostileFile(path, kind);
        const QFileInfo before(path);
        MediaDrafts drafts(folder);
        const DiagnosticLines lines;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^drafts: "));
        std::optional<std::optional<DraftDocument>> loaded;
        auto loading = [&]() -> QCoro::Task<> {
            loaded = co_await drafts.load("video_edit", "/h.mp4");
        };
        QCoro::Task<> task = loading();
        const bool ended = orvane::testing::spinUntil([&] { return loaded.has_value(); }, 5000);
        orvane::testing::releaseFifo(path);
        QVERIFY(orvane::testing::spinUntil([&] { return loaded.has_value(); }));
        QVERIFY2(ended, "reading the draft did not end within 5 s");
        QVERIFY(!*loaded);
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.size(), before.size());
    }

    void clearDuringAWriteLeavesNoDocument() {
        const QString folder = newFolder();
        MediaDrafts drafts(folder);
        drafts.save("video_edit", "/c.mp4", numbered(1));
        drafts.save("video_edit", "/c.mp4", numbered(2));
        QVERIFY(drafts.isWriting());
        await(drafts.clear("video_edit", "/c.mp4"));
        QVERIFY(!drafts.isWriting());
        QCOMPARE(drafts.writeCount(), 1); // the pending second document was dropped
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(await(drafts.load("video_edit", "/c.mp4")) == std::nullopt);
        await(drafts.clear("video_edit", "/c.mp4")); // nothing there: still fine
    }

    void twoEditorsOnOneSourceKeepTwoDocuments() {
        const QString folder = newFolder();
        MediaDrafts drafts(folder);
        drafts.save("audio_edit", "/same.mp4", {{"editor", "sound"}});
        drafts.save("video_edit", "/same.mp4", {{"editor", "video"}});
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith("audio_edit-") && files[1].startsWith("video_edit-"));
        MediaDrafts reopened(folder);
        QVERIFY(await(reopened.load("audio_edit", "/same.mp4"))->at("editor") == "sound");
        QVERIFY(await(reopened.load("video_edit", "/same.mp4"))->at("editor") == "video");
    }

    // At exit no event loop runs the background writes: flush() puts the newest document of
    // every key on disk before it returns, after a write already under way.
    void flushWritesWhatIsPendingAtOnce() {
        const QString folder = newFolder();
        MediaDrafts drafts(folder);
        drafts.save("audio_edit", "/x.wav", numbered(1)); // under way
        drafts.save("audio_edit", "/x.wav", numbered(2)); // pending
        drafts.save("video_edit", "/y.mp4", numbered(3));
        drafts.flush();
        const auto read = [&](const QString& editor, const QString& source) {
            return DraftDocument::parse(
                fileText(QDir(folder).filePath(MediaDrafts::keyOf(editor, source) + ".json"))
                    .toStdString(),
                nullptr, false);
        };
        QCOMPARE(read("audio_edit", "/x.wav").value("seq", 0), 2);
        QCOMPARE(read("video_edit", "/y.mp4").value("seq", 0), 3);
        // The store outlives its background write.
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
    }

    // Every write has a temporary file of its own, made new: nothing that waits at a name
    // another write (or another user) could have chosen is written through.
    void aWriteNeverGoesThroughAFileItDidNotMake() {
        const QString folder = newFolder();
        QDir().mkpath(folder);
        const QString outside = env.path("outside.txt");
        QFile(outside).open(QIODevice::WriteOnly);
        const QString target = QDir(folder).filePath(MediaDrafts::keyOf("audio_edit", "/p.wav"));
        QVERIFY(QFile::link(outside, target + ".json.tmp"));
        MediaDrafts drafts(folder);
        drafts.save("audio_edit", "/p.wav", numbered(7));
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QCOMPARE(QFileInfo(outside).size(), 0);
        QVERIFY(
            whole(DraftDocument::parse(fileText(target + ".json").toStdString(), nullptr, false)));
    }

    // A write killed before its rename leaves its temporary file; the next store to write
    // there removes the old ones and leaves a recent one, which may be another copy's write.
    void temporariesOfKilledWritesAreRemoved() {
        const QString folder = newFolder();
        QDir().mkpath(folder);
        const QString key = MediaDrafts::keyOf("audio_edit", "/t.wav");
        const QString old = orvane::testing::writeFile(folder, key + ".json.41-a.tmp", "{\"seq\"");
        const QString recent =
            orvane::testing::writeFile(folder, key + ".json.42-b.tmp", "{\"seq\"");
        const QString other = orvane::testing::writeFile(folder, "notes.tmp", "mine");
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
        file.close();
        MediaDrafts drafts(folder);
        drafts.save("audio_edit", "/t.wav", numbered(1));
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(recent) && QFile::exists(other));
    }

    // Two copies of the program saving one draft: every read finds a whole document.
    void twoProcessesSavingOneDraftNeverLeaveAHalfWrittenOne() {
        const QString folder = newFolder();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childVariable, folder);
        environment.insert(oneKeyVariable, "1");
        QProcess first, second;
        for (QProcess* child : {&first, &second}) {
            child->setProcessEnvironment(environment);
            child->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child->waitForStarted());
            QVERIFY(child->waitForReadyRead(10000));
        }
        const QString file =
            QDir(folder).filePath(MediaDrafts::keyOf("video_edit", "/clips/0.mp4") + ".json");
        int reads = 0;
        int broken = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
            const QByteArray text = fileText(file);
            if (text.isEmpty())
                continue;
            ++reads;
            if (!wholeText(text))
                ++broken;
        }
        first.kill();
        second.kill();
        first.waitForFinished(5000);
        second.waitForFinished(5000);
        QVERIFY2(reads > 100, qPrintable(QString("%1 reads, %2 broken").arg(reads).arg(broken)));
        QCOMPARE(broken, 0);
    }

    void aFailedWriteIsLoggedAndLost() {
        const QString blocked = env.path("blocked");
        QFile(blocked).open(QIODevice::WriteOnly); // a file where the folder should be
        MediaDrafts drafts(blocked);
        const DiagnosticLines lines;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^drafts: "));
        drafts.save("video_edit", "/f.mp4", {{"a", 1}});
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
        // The store still works for the next save elsewhere.
        QVERIFY(await(drafts.load("video_edit", "/f.mp4")) == std::nullopt);
    }

    // A process killed at any moment of a save leaves each document whole: the one before,
    // the new one, or none.
    void killedWhileSavingLeavesOnlyWholeDocuments() {
        const QString folder = newFolder();
        int filesSeen = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(childVariable, folder);
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000)); // "writing": it is under way
            QTest::qWait(QRandomGenerator::global()->bounded(5, 120));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(5000));
            for (const QString& name : QDir(folder).entryList({"*.json"}, QDir::Files)) {
                ++filesSeen;
                const auto doc = DraftDocument::parse(
                    fileText(QDir(folder).filePath(name)).toStdString(), nullptr, false);
                QVERIFY2(whole(doc), qPrintable(QString("round %1: %2").arg(round).arg(name)));
            }
        }
        QVERIFY(filesSeen >= 12);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVariable))
        return saveForever(qEnvironmentVariable(childVariable));
    MediaDraftsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "media_drafts_test.moc"
