/*
 * Runs the commands through cli() and checks the exit code, the output, the error text and the
 * files left on disk. The setup puts a clip and a project file into one folder, and later cases
 * add their inputs and results there, so a file from one case or data row is still present for the
 * next. Finished videos are probed with FFmpeg and their length is compared with the planned one.
 * Downloads run against a server inside the test itself.
 */
#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/loopback_server.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

namespace {

// Gives -1 when the probe fails or reports no duration. For a planned 1.5 s that is 2.5 s off, far
// outside the tolerances below, so the check fails.
double seconds(const QString& path) {
    const auto info = orvane::testing::await(orvane::ffmpeg::FFmpegRunner::instance().probe(path));
    return info ? info->duration.value_or("-1").toDouble() : -1;
}

} // namespace

// The timeline's export, slideshow and download from the command line, in process.
class TimelineCommandsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString project; // a 2 s video with its own sound, the middle half second cut out

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        const QString video = orvane::testing::makeVideo(dir, "clip.mp4", 2.0);
        QVERIFY(!video.isEmpty());
        // The first arg() fills only %1, the id; the second puts kind, path and linked into %2, %3
        // and %4 in one pass.
        const QString track = QString(R"({"id":%1,"kind":"%2","path":"%3","name":"clip.mp4",)"
                                      R"("length":2.0,"start":0.0,"linked":%4})");
        // Nothing creates gone.wav, so that track is the one the export has to leave out. The cut
        // from 0.75 to 1.25 s turns 2.0 s into 1.5 s. The arg() with three arguments fills its
        // places in one pass, so a percent sign in an inserted path is not taken for a place.
        project = orvane::testing::writeFile(
            dir, "project.json",
            QString(R"({"video":%1,"audio":[%2,{"id":3,"kind":"audio","path":"%3/gone.wav",)"
                    R"("name":"gone","length":1}],"cuts":[[0.75,1.25]],"ids":3})")
                .arg(track.arg(1).arg("video", video, "false"),
                     track.arg(2).arg("audio", video, "true"), dir)
                .toUtf8());
    }

    void exportPrintsThePathAndTheCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("video") << "out.mp4" << 0.041;
        QTest::newRow("sound") << "out.mp3" << 0.05;
    }
    void exportPrintsThePathAndTheCheck() {
        QFETCH(QString, name);
        QFETCH(double, tolerance);
        const QString out = QDir(dir).filePath(name);
        // OUT already exists and holds plain text, so the run has to replace it: the old text
        // could not probe as 1.5 s.
        orvane::testing::writeFile(dir, name, "an older file in the way");
        const Outcome o = cli({"export", project, out});
        QCOMPARE(o.code, int(Done));
        QCOMPARE(o.out, out + "\nCheck: 1.50 s as planned.\n");
        QVERIFY2(o.err.startsWith("Left out 1 track whose file is missing"), qPrintable(o.err));
        QVERIFY2(o.err.endsWith("100%\n"), qPrintable(o.err));
        QVERIFY(std::abs(seconds(out) - 1.5) <= tolerance);
    }

    void exportRefusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QString silent =
            orvane::testing::writeFile(dir, "silent.json", R"({"video":null,"audio":[]})");
        const QString broken = orvane::testing::writeFile(dir, "broken.json", "{\"video\":");
        QTest::newRow("nothing to save")
            << QStringList{"export", silent, QDir(dir).filePath("x.mp3")} << int(Failed)
            << "There is no sound to save. Add an audio track, or load a video with sound.\n";
        QTest::newRow("not a project")
            << QStringList{"export", broken, QDir(dir).filePath("x.mp4")} << int(Failed)
            << broken + " is not JSON, so it is not a timeline project.\n";
        // The empty project would be refused too, so this row shows that the ending of OUT is
        // judged first, as wrong use and not as a failure.
        QTest::newRow("another kind of file")
            << QStringList{"export", silent, QDir(dir).filePath("x.avi")} << int(WrongUse)
            << "export writes a video with its sound or the sound alone: give OUT a name ending "
               "in .mp4 or .mp3.\n";
        // The second photo has no number after it. Neither photo is made for this case, so the
        // complaint about the words comes before one about files.
        QTest::newRow("photo without seconds")
            << QStringList{"slideshow", QDir(dir).filePath("s.mp4"), "a.png", "1", "b.png"}
            << int(WrongUse) << "Give each photo with its seconds.\n";
        QTest::newRow("seconds out of range")
            << QStringList{"slideshow", QDir(dir).filePath("s.mp4"), "a.png", "0.1"}
            << int(WrongUse) << "The seconds of a.png must be a number from 0.2 to 14400.\n";
        QTest::newRow("not a web link")
            << QStringList{"download", "ftp://example.com/a.mp4"} << int(Failed)
            << "Paste a link that starts with http:// or https://.\n";
    }
    void exportRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        const Outcome o = cli(arguments);
        QCOMPARE(o.code, code);
        QVERIFY2(o.err.startsWith(says), qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
        // Only the first row names x.mp3 as its OUT and no other case writes it, so it could exist
        // only if that refused export had left something.
        QVERIFY(!QFile::exists(QDir(dir).filePath("x.mp3")));
    }

    // A wide and a tall picture share one video, and their seconds add up: 1 + 0.5 = 1.5.
    void slideshowMakesTheVideo() {
        const QString a = orvane::testing::makePicture(dir, "a.png", 160, 90);
        const QString b = orvane::testing::makePicture(dir, "b.png", 90, 160);
        const QString out = QDir(dir).filePath("show.mp4");
        const Outcome o = cli({"slideshow", out, a, "1", b, "0.5"});
        QCOMPARE(o.code, int(Done));
        QCOMPARE(o.out, out + "\n");
        QVERIFY(std::abs(seconds(out) - 1.5) <= 0.05);
    }

    // Pictures whose bytes are not what their names say end the run in seconds: made, or
    // refused with their names. Read by their names, they looped for ever.
    void picturesOfAnotherKindEndTheRun_data() {
        // An empty text in says belongs to the rows that end in Done, where the messages are not
        // compared.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("slideshow, jpeg named png") << "slideshow"
                                                   << "jpeg.png" << int(Done) << "";
        QTest::newRow("slideshow, svg named png")
            << "slideshow"
            << "drawing.png" << int(Failed)
            << "\u201c"
               "drawing.png\u201d cannot be read as a picture, so the photo video cannot "
               "be made.\n";
        QTest::newRow("export, jpeg named png") << "export"
                                                << "jpeg.png" << int(Done) << "";
        QTest::newRow("export, svg named png")
            << "export"
            << "drawing.png" << int(Failed)
            << "\u201c"
               "drawing.png\u201d cannot be read as a picture, so the file cannot be made. "
               "Replace it, or remove its track.\n";
    }
    void picturesOfAnotherKindEndTheRun() {
        QFETCH(QString, command);
        QFETCH(QString, picture);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString jpeg = QDir(dir).filePath("jpeg.png");
        // Made by the first row and reused by the others. Naming the mjpeg format makes FFmpeg
        // write JPEG data although the file name ends in .png.
        if (!QFile::exists(jpeg))
            QVERIFY(orvane::testing::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48",
                                                "-frames:v", "1", "-f", "mjpeg", jpeg}));
        orvane::testing::writeFile(dir, "drawing.png",
                                   "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        const QString path = QDir(dir).filePath(picture);
        const QString out = QDir(dir).filePath("mixed.mp4");
        // All rows share this OUT. Without the removal, the video from a jpeg row would still be
        // there in the svg row after it and break the last check.
        QFile::remove(out);
        QStringList arguments{"slideshow", out, path, "1"};
        // The export gets the picture as a 1 s still on layer 1, over the 2 s clip from
        // initTestCase.
        if (command == "export") {
            const QString video = QDir(dir).filePath("clip.mp4");
            const QString layered = orvane::testing::writeFile(
                dir, "layered.json",
                QString(R"({"video":{"id":1,"kind":"video","path":"%1","name":"clip.mp4",)"
                        R"("length":2.0},"audio":[],"overlays":[{"id":2,"kind":"video",)"
                        R"("path":"%2","name":"%3","length":1.0,"isStill":true,"layer":1}],)"
                        R"("cuts":[],"ids":2})")
                    .arg(video, path, picture)
                    .toUtf8());
            arguments = {"export", layered, out};
        }
        QElapsedTimer clock;
        clock.start();
        const Outcome o = cli(arguments);
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(o.code, code);
        // One lower bound serves both commands, the slideshow of 1 s and the export of the 2 s
        // clip. A failed probe gives -1 and fails here.
        if (code == int(Done))
            QVERIFY(seconds(out) > 0.9);
        else
            QCOMPARE(o.err, says);
        QCOMPARE(QFile::exists(out), code == int(Done));
    }

    void downloadPrintsTheFile() {
        orvane::testing::LoopbackServer server;
        server.routes["/song.mp3"] = [](QTcpSocket* s) {
            orvane::testing::LoopbackServer::answer(s, "200 OK", "audio/mpeg",
                                                    QByteArray(5000, 'x'));
        };
        // With no OUT given the command picks the file itself, so the test learns the path from
        // what is printed.
        const Outcome o = cli({"download", server.url("/song.mp3")});
        QCOMPARE(o.code, int(Done));
        const QString path = o.out.trimmed();
        QVERIFY2(path.endsWith(".mp3") && QFileInfo(path).size() == 5000, qPrintable(path));
        QVERIFY(o.err.endsWith("100%\n"));

        const Outcome missing = cli({"download", server.url("/none.mp3")});
        QCOMPARE(missing.code, int(Failed));
        QCOMPARE(missing.err, QString("The link answered 404.\n"));

        // Past the largest size it stops with a sentence; without OUT or with it, nothing is kept.
        server.routes["/film.mp4"] = [](QTcpSocket* s) {
            orvane::testing::LoopbackServer::answer(s, "200 OK", "video/mp4",
                                                    QByteArray(3 << 20, 'x'), std::nullopt);
        };
        const QString out = QDir(dir).filePath("film.mp4");
        // The body is 3 << 20 bytes, 3 MB, against a limit of 2 MB.
        const Outcome large = cli({"download", server.url("/film.mp4"), out, "--largest", "2"});
        QCOMPARE(large.code, int(Failed));
        QVERIFY2(large.err.endsWith(
                     "The file at that link is larger than 2 MB, the most a download may bring.\n"),
                 qPrintable(large.err));
        QVERIFY(!QFile::exists(out));
        // 0 is refused as a value, so it cannot be used to mean no limit.
        QCOMPARE(cli({"download", server.url("/film.mp4"), "--largest", "0"}).err,
                 QString("--largest takes whole megabytes, 1 or more.\n"));
    }
};

// This main makes a QCoreApplication without a GUI. The moc file must be included because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TimelineCommandsTest)
#include "timeline_commands_test.moc"
