#include "cli/tests/draft_versions.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/loopback_server.h"
#include "testing/media_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

namespace {

QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

int rounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORVANE_KILL_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 12;
}

// Waits for the program to end while this test's own loop runs (the download's server lives
// in it); false when it is still running after `ms`.
bool ends(QProcess& p, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < ms)
        QTest::qWait(2);
    return p.state() == QProcess::NotRunning;
}

// Runs the real program to its end; the time it took, or -1 when it failed.
qint64 runToEnd(const QStringList& arguments) {
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(ORVANE_CLI_PATH, arguments);
    if (!ends(p, 120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

// What in `folder` a process among `pids` made, by the name it gave it.
QStringList madeBy(const QString& folder, const QSet<qint64>& pids) {
    QStringList found;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (const auto maker = orvane::ffmpeg::makerOf(name); maker && pids.contains(*maker))
            found << QDir(folder).filePath(name);
    return found;
}

// Runs the real program to its end; its output, or nothing when it failed.
std::optional<QString> outputOf(const QStringList& arguments) {
    QProcess p;
    p.start(ORVANE_CLI_PATH, arguments);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// How long a media file plays, in seconds, as the probe command reads it; -1 when unreadable.
double secondsOf(const QString& path) {
    const std::optional<QString> probed = outputOf({"probe", path});
    if (!probed)
        return -1;
    return QJsonDocument::fromJson(probed->toUtf8()).object().value("duration").toDouble(-1);
}

void killAfter(QProcess& p, qint64 ms) {
    QTest::qSleep(int(ms));
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
}

} // namespace

// Every command that replaces a user's file, killed with SIGKILL at random moments while it
// writes: afterwards the file is always a complete version, the older one or the new one,
// never a half-written mix. (Each run makes the same bytes, so a complete file is known by its
// hash.) ORVANE_KILL_ROUNDS sets the kills per writer for a long run.
class KillWritersTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video;
    QString tone;
    QString photo;
    orvane::testing::LoopbackServer server;

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 2.0, true, 320, 180);
        tone = orvane::testing::makeTone(dir, "tone.wav", 3.0);
        photo = orvane::testing::makePicture(dir, "photo.png", 640, 360);
        QVERIFY(!video.isEmpty() && !tone.isEmpty() && !photo.isEmpty());
        orvane::testing::writeFile(dir, "older-lines.json",
                                   R"([{"start": 0, "end": 1000, "text": "Older"}])");
        orvane::testing::writeFile(dir, "newer-lines.json",
                                   R"([{"start": 500, "end": 2000, "text": "Newer words"}])");
        for (const auto& [route, file, type] : {std::tuple{"/older.mp4", video, "video/mp4"},
                                                std::tuple{"/newer.wav", tone, "audio/wav"}}) {
            QFile served(file);
            QVERIFY(served.open(QIODevice::ReadOnly));
            const QByteArray bytes = served.readAll();
            const QByteArray kind = type;
            server.routes[route] = [bytes, kind](QTcpSocket* socket) {
                orvane::testing::LoopbackServer::answer(socket, "200 OK", kind, bytes);
            };
        }
        orvane::testing::writeFile(dir, "older.json", R"({"start": 0, "end": 1000})");
        orvane::testing::writeFile(dir, "newer.json",
                                   R"({"start": 200, "end": 1800, "mirror": "selfie"})");
        const QString track = QString(R"({"id":%1,"kind":"%2","path":"%3","name":"clip",)"
                                      R"("length":2.0,"start":0.0,"linked":%4})");
        for (const auto& [name, cuts] :
             {std::pair{"older", "[]"}, std::pair{"newer", "[[0.5,1.0]]"}})
            orvane::testing::writeFile(dir, QString(name) + "-project.json",
                                       QString(R"({"video":%1,"audio":[%2],"cuts":%3,"ids":2})")
                                           .arg(track.arg(1).arg("video", video, "false"),
                                                track.arg(2).arg("audio", video, "true"), cuts)
                                           .toUtf8());
    }

    void aKilledWriterLeavesACompleteVersion_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("older");
        QTest::addColumn<QStringList>("newer");
        const auto at = [&](const char* name) { return QDir(dir).filePath(name); };
        QTest::newRow("sound editor's Done (finish-sound)")
            << at("done.m4a") << QStringList{"finish-sound", tone, "OUT", "--to", "1000"}
            << QStringList{"finish-sound", tone, "OUT", "--speed", "1.5"};
        QTest::newRow("sound editor's step (sound)")
            << at("step.wav") << QStringList{"sound", tone, "OUT", "delete", "0", "500"}
            << QStringList{"sound", tone, "OUT", "effect", "0", "3000", "echo"};
        QTest::newRow("video editor's Done (video-edit)")
            << at("edited.mp4") << QStringList{"video-edit", video, at("older.json"), "OUT"}
            << QStringList{"video-edit", video, at("newer.json"), "OUT"};
        QTest::newRow("photo editor's Done (photo)")
            << at("photo.jpg") << QStringList{"photo", photo, "OUT"}
            << QStringList{"photo", photo, "OUT", "--turns", "1", "--text", "Hi", "0.5", "0.5"};
        QTest::newRow("timeline export (export)")
            << at("export.mp4") << QStringList{"export", at("older-project.json"), "OUT"}
            << QStringList{"export", at("newer-project.json"), "OUT"};
        QTest::newRow("slideshow")
            << at("slides.mp4") << QStringList{"slideshow", "OUT", photo, "1"}
            << QStringList{"slideshow", "OUT", photo, "1", photo, "1"};
        QTest::newRow("captions") << at("captioned.mp4")
                                  << QStringList{"captions", video, at("older-lines.json"), "OUT"}
                                  << QStringList{"captions", video, at("newer-lines.json"), "OUT"};
        QTest::newRow("download") << at("downloaded.media")
                                  << QStringList{"download", server.url("/older.mp4"), "OUT"}
                                  << QStringList{"download", server.url("/newer.wav"), "OUT"};
    }
    void aKilledWriterLeavesACompleteVersion() {
        QFETCH(QString, out);
        QFETCH(QStringList, older);
        QFETCH(QStringList, newer);
        older.replaceInStrings(QRegularExpression("^OUT$"), out);
        newer.replaceInStrings(QRegularExpression("^OUT$"), out);

        // The two complete versions, as the finished runs write them.
        QVERIFY(runToEnd(newer) >= 0);
        const QByteArray newHash = hashOf(out);
        const qint64 took = runToEnd(older);
        QVERIFY(took >= 0);
        const QByteArray oldHash = hashOf(out);
        QVERIFY(!oldHash.isEmpty() && oldHash != newHash);

        int completed = 0;
        QSet<qint64> killed;
        for (int round = 0; round < rounds(); ++round) {
            // Start from the older file when the previous run got to its end.
            if (hashOf(out) == newHash)
                QVERIFY(runToEnd(older) >= 0);
            QProcess p;
            p.start(ORVANE_CLI_PATH, newer);
            QVERIFY(p.waitForStarted());
            killed << p.processId();
            QTest::qWait(int(QRandomGenerator::global()->bounded(qint64(took * 1.3) + 20)));
            // A run that already ended has no id left to kill (0 would be this test's group).
            if (p.state() != QProcess::NotRunning && p.processId() > 0)
                ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(ends(p, 20000));
            const QByteArray now = hashOf(out);
            // A caption run that takes up the minutes a killed one finished joins them: the
            // same video in other bytes, known as whole by its length.
            const bool wholeCaptions = QTest::currentDataTag() == QByteArray("captions") &&
                                       std::abs(secondsOf(out) - 2.0) < 0.1;
            QVERIFY2(now == oldHash || now == newHash || wholeCaptions,
                     qPrintable(QString("round %1: %2 is neither version").arg(round).arg(out)));
            completed += now == newHash ? 1 : 0;
        }
        // A later run removes what the killed ones left: beside the target, in the work folder
        // and in the temporary folder.
        QStringList left;
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        for (const QString& folder : {dir, orvane::ffmpeg::workFolder(), temp})
            left << madeBy(folder, killed);
        QVERIFY(runToEnd(older) >= 0);
        QStringList still;
        for (const QString& folder : {dir, orvane::ffmpeg::workFolder(), temp})
            still << madeBy(folder, killed);
        QVERIFY2(still.isEmpty(), qPrintable(still.join(", ")));
        QCOMPARE(hashOf(out), oldHash);
        // The killed caption runs' finished minutes wait for a run of the same job; one that
        // completes it takes them away.
        if (QTest::currentDataTag() == QByteArray("captions"))
            QVERIFY(runToEnd(newer) >= 0);
        qInfo("%d kills, %d runs had finished, %lld leftovers removed by the next run", rounds(),
              completed, qsizetype(left.size()));
    }

    // Every editor's draft, saved over and over by its own writer through the drafts store and
    // killed at random moments: the draft is then absent or whole, and its editor opens it.
    void aKilledDraftWriterLeavesAWholeDraft_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("file");
        QTest::newRow("sound editor") << "sound" << tone << tone;
        QTest::newRow("video editor") << "video" << video << tone;
        QTest::newRow("timeline") << "timeline"
                                  << QString::fromLatin1(orvane::timeline::draftSource) << video;
    }
    void aKilledDraftWriterLeavesAWholeDraft() {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QString, file);
        const QString editor = orvane::cli::draftEditorOf(kind);
        const QString folder = env.path("drafts-" + kind);
        const QString draft =
            QDir(folder).filePath(orvane::media::MediaDrafts::keyOf(editor, source) + ".json");
        int found = 0;
        for (int round = 0; round < rounds(); ++round) {
            QProcess p;
            p.start(ORVANE_DRAFT_SAVER_PATH, {folder, kind, source, file});
            QVERIFY(p.waitForStarted());
            killAfter(p, 10 + QRandomGenerator::global()->bounded(300));
            QVERIFY2(p.exitStatus() == QProcess::CrashExit, "the saver stopped on its own");
            if (!QFileInfo::exists(draft))
                continue;
            ++found;
            // Read as the editor reads it: through the store.
            orvane::media::MediaDrafts store(folder);
            const auto document = orvane::testing::await(store.load(editor, source));
            QVERIFY2(document && orvane::cli::opensWhole(kind, *document),
                     qPrintable(QString("round %1: the draft is not whole").arg(round)));
        }
        QVERIFY(found > 0);
        qInfo("%d kills, a whole draft after %d, none after the others", rounds(), found);
    }

    // The caption job keeps each finished minute for a later run: killed at random moments,
    // every minute it marks as finished is a whole one, and the next run completes the video.
    void aKilledCaptionJobKeepsOnlyWholeParts() {
        const QString longVideo =
            orvane::testing::makeVideo(dir, "long.mp4", 125.0, false, 64, 36, 10);
        QVERIFY(!longVideo.isEmpty());
        const QString lines = orvane::testing::writeFile(
            dir, "lines.json",
            R"([{"start":1000,"end":5000,"text":"First"},{"start":59000,"end":62000,"text":"Over"},)"
            R"({"start":121000,"end":124000,"text":"Last"}])");
        const QStringList job{"captions", longVideo, lines};
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> first = outputOf(job);
        QVERIFY(first);
        const qint64 took = clock.elapsed();
        QVERIFY(std::abs(secondsOf(*first) - 125.0) < 0.5);

        const QDir work(orvane::ffmpeg::workFolder());
        int parts = 0;
        for (int round = 0; round < rounds(); ++round) {
            QProcess p;
            p.start(ORVANE_CLI_PATH, job);
            QVERIFY(p.waitForStarted());
            killAfter(p, QRandomGenerator::global()->bounded(took + 20));
            QDirIterator marked(work.path(), {"part-*.mp4.ok"}, QDir::Files,
                                QDirIterator::Subdirectories);
            while (marked.hasNext()) {
                const QString part = marked.next().chopped(3);
                const int index = QFileInfo(part).baseName().mid(5).toInt();
                const double expected = index < 2 ? 60.0 : 5.0;
                const double seconds = secondsOf(part);
                QVERIFY2(std::abs(seconds - expected) < 0.5,
                         qPrintable(
                             QString("round %1: %2 plays %3 s").arg(round).arg(part).arg(seconds)));
                ++parts;
            }
        }
        const std::optional<QString> last = outputOf(job);
        QVERIFY(last);
        QVERIFY(std::abs(secondsOf(*last) - 125.0) < 0.5);
        QVERIFY(work.entryList({"captions-*"}, QDir::Dirs).isEmpty());
        qInfo("%d kills, %d finished minutes checked", rounds(), parts);
    }
};

QTEST_GUILESS_MAIN(KillWritersTest)
#include "kill_writers_test.moc"
