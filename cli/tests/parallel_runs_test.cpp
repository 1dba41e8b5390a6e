#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

double secondsOf(const QString& path) {
    const auto info = orvane::testing::await(orvane::ffmpeg::FFmpegRunner::instance().probe(path));
    return info ? info->duration.value_or("-1").toDouble() : -1;
}

// A project of one silent video track.
QString projectOf(const QString& dir, const QString& name, const QString& video, double length) {
    return orvane::testing::writeFile(
        dir, name,
        QString(R"({"video":{"id":1,"kind":"video","path":"%1","name":"clip","length":%2,)"
                R"("start":0.0},"audio":[],"cuts":[],"ids":1})")
            .arg(video)
            .arg(length, 0, 'f', 1)
            .toUtf8());
}

} // namespace

// Runs of the real program side by side, as two terminals or a script would start them: what
// one run makes on its way is never another's.
class ParallelRunsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    // Two exports at once whose outputs have one name in two folders: each gets its own video
    // (told apart by its length), and neither goes through a name at the top of the shared
    // temporary folder or leaves its work behind.
    void exportsOfOneNameAtOnceEachGetTheirOwn() {
        const QString media = env.path("media");
        QDir().mkpath(media);
        const QString shortClip = orvane::testing::makeVideo(media, "short.mp4", 1.0, false);
        const QString longClip = orvane::testing::makeVideo(media, "long.mp4", 2.0, false);
        QVERIFY(!shortClip.isEmpty() && !longClip.isEmpty());
        const QString shortProject = projectOf(media, "short.json", shortClip, 1.0);
        const QString longProject = projectOf(media, "long.json", longClip, 2.0);
        const QString a = env.path("a/out.mp4");
        const QString b = env.path("b/out.mp4");
        QDir().mkpath(QFileInfo(a).path());
        QDir().mkpath(QFileInfo(b).path());
        const QDir temp(QStandardPaths::writableLocation(QStandardPaths::TempLocation));

        constexpr int pairs = 50;
        int clashes = 0;
        for (int pair = 0; pair < pairs; ++pair) {
            QFile::remove(a);
            QFile::remove(b);
            QProcess first;
            QProcess second;
            first.start(ORVANE_CLI_PATH, {"export", shortProject, a});
            second.start(ORVANE_CLI_PATH, {"export", longProject, b});
            QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
            const bool ok = first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0 &&
                            second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0 &&
                            std::abs(secondsOf(a) - 1.0) < 0.05 &&
                            std::abs(secondsOf(b) - 2.0) < 0.05;
            if (!ok) {
                ++clashes;
                qWarning("pair %d: %s | %s", pair, first.readAllStandardError().constData(),
                         second.readAllStandardError().constData());
            }
        }
        QCOMPARE(clashes, 0);
        QCOMPARE(temp.entryList({"out*", ".out*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(QDir(orvane::ffmpeg::workFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(ParallelRunsTest)
#include "parallel_runs_test.moc"
