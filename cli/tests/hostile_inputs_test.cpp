// Every command given an input that would hang or crash a careless reader, or a length no one
// means, run as the real program: it ends within seconds with its sentence, leaves its inputs
// byte for byte as they were and makes nothing.
#include "cli/command.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"
#include "testing/loopback_server.h"
#include "testing/media_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace orvane::cli;

namespace {

// What a path holds, to tell it unchanged: its kind for what is no file, else its bytes.
QByteArray stateOf(const QString& path) {
    const QFileInfo info(path);
    // Asked first because isFile() follows links and would judge the target instead. A link
    // replaced by a copy of what it pointed to therefore counts as changed.
    if (info.isSymLink())
        return "link to " + info.symLinkTarget().toUtf8();
    // Pipes and devices go out here, before the open below: opening a pipe to read can block until
    // a writer comes, and /dev/zero has no end.
    if (!info.isFile())
        return info.exists() ? "not a file" : "missing";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    // 64 << 20 is 67,108,864 bytes, 64 MiB. Past that the size stands for the content, so nothing
    // huge is read into memory; a change that keeps the size would go unseen.
    if (file.size() > (qint64(64) << 20))
        return "large file of " + QByteArray::number(file.size());
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Hidden and System bring in dot files, pipes and broken links, so a leftover of those kinds shows
// too. These are names only: a file rewritten in place leaves the list equal, which is why the
// inputs are also compared through stateOf(). A folder that does not exist gives an empty list.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// The defaults are what a program that never started leaves behind: finished stays false, and the
// tests check that before they look at the other fields.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString err;
    qint64 ms = 0;
};

// The program, given `ms` to end while this thread's events go on (a loopback server may have
// to answer it); one that hangs is killed and reported unfinished.
Run run(const QStringList& arguments, bool fileSizeLimit = false, int ms = 20000) {
    QProcess p;
    // The modifier runs in the child between fork and exec, so the limit binds the command and not
    // this test, which still has files to write. An ignored signal stays ignored across exec;
    // setting the default again makes survival depend on the program's own handling.
    if (fileSizeLimit)
        p.setChildProcessModifier([] {
            // 16 KB, less than any result; SIGXFSZ is left as it comes, killing by default.
            const struct rlimit limit { 16384, 16384 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
        });
    QElapsedTimer clock;
    clock.start();
    p.start(ORVANE_CLI_PATH, arguments);
    Run r;
    if (!p.waitForStarted())
        return r;
    r.finished = orvane::testing::spinUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
    // The wait after kill() lets the child be reaped before p is destroyed, and gives the exit
    // status read below a final value.
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.ms = clock.elapsed();
    // CrashExit here means the program was ended by a signal. The exit code has meaning only after
    // NormalExit, so the tests compare the status first.
    r.status = p.exitStatus();
    r.code = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Each row follows one pattern: put the input in place, record the folders, run the program,
// compare. The rows share the folder in dir and reuse the same file names, so a test must clear or
// overwrite what an earlier row left before it records the state, or its own input would look like
// a leftover.
class HostileInputsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video; // 1 s with sound
    QString photo;

    QString work() const { return orvane::ffmpeg::workFolder(); }

    // Turns the words of a data row into real arguments: VIDEO and PHOTO become the fixtures, and
    // "@out.mp4" becomes out.mp4 inside dir. Other words, such as "trim" or "500", pass through as
    // they are. The list is taken by value, so the row's own copy keeps its placeholders.
    QStringList filled(QStringList words) const {
        for (QString& w : words) {
            if (w == "VIDEO")
                w = video;
            else if (w == "PHOTO")
                w = photo;
            else if (w.startsWith("@"))
                w = QDir(dir).filePath(w.mid(1));
        }
        return words;
    }

    // Writes a project whose single clip is 1 s long but has extendedTo set to `seconds`. With
    // 86400 the project claims a whole day while the file behind it stays tiny.
    void makeProject(const QString& path, double seconds) {
        const QByteArray text =
            QStringLiteral(R"({"video":{"id":1,"kind":"video","path":"%1","name":"clip.mp4",)"
                           R"("length":%2,"start":0,"volume":1,"trimmedTo":null,)"
                           R"("extendedTo":%3,"linked":false,"isStill":false},"audio":[],)"
                           R"("cuts":[],"ids":1})")
                .arg(video)
                .arg(1.0)
                .arg(seconds)
                .toUtf8();
        orvane::testing::writeFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(),
                                   text);
    }

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 1.0);
        photo = orvane::testing::makePicture(dir, "photo.png");
        // An empty path means a fixture could not be made. Failing here keeps Qt Test from running
        // the tests, which would otherwise report the missing fixture as the command's fault.
        QVERIFY(!video.isEmpty() && !photo.isEmpty());
    }

    void endsWithItsSentence_data() {
        QTest::addColumn<QString>("kind"); // of the hostile file put at @input
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("sentence");
        // The word "input" in these sentences is a placeholder: the test swaps it for the full
        // path before comparing. A sentence that uses the word in another sense would be altered
        // too.
        const QString noFile = "input is not a file that can be read";
        const QStringList exporting{"export", "@input", "@out.mp4"};
        const QStringList editing{"video-edit", "VIDEO", "@input", "@out.mp4"};
        const QStringList captions{"captions", "VIDEO", "@input"};
        QTest::newRow("export of a pipe") << "fifo" << exporting << noFile;
        QTest::newRow("export of /dev/zero") << "zero" << exporting << noFile;
        QTest::newRow("export of a project nested 100,000 deep")
            << "deep" << exporting << "input is nested more than 64 levels deep";
        QTest::newRow("export of a day-long project")
            << "day" << exporting << "The video would last 24 hours";
        QTest::newRow("video-edit of a pipe as its draft") << "fifo" << editing << noFile;
        QTest::newRow("video-edit of /dev/zero as its draft") << "zero" << editing << noFile;
        QTest::newRow("video-edit of a draft nested 100,000 deep")
            << "deep" << editing << "input is nested more than 64 levels deep";
        QTest::newRow("captions from a pipe") << "fifo" << captions << noFile;
        QTest::newRow("caption lines nested 100,000 deep")
            << "deep" << captions << "input is nested more than 64 levels deep";
        const QStringList photo{"photo", "@input", "@out.jpg"};
        QTest::newRow("photo from a pipe") << "fifo" << photo << noFile;
        QTest::newRow("photo from /dev/zero") << "zero" << photo << noFile;
        // The empty kind puts no file at input; the length alone is the hostile part, 14,400 /
        // 3,600 = 4 hours.
        QTest::newRow("a slideshow photo of 14,400 s")
            << "" << QStringList{"slideshow", "@out.mp4", "PHOTO", "14400"}
            << "\u201cphoto.png\u201d would be shown for 4 hours";
    }
    void endsWithItsSentence() {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, sentence);
        const QString input = QDir(dir).filePath("input");
        // The last row may have left a pipe under this name, and writing the next input into it
        // could block, so it is removed and not overwritten.
        QFile::remove(input);
        if (kind == "day")
            makeProject(input, 86400);
        else if (!kind.isEmpty())
            orvane::testing::makeHostileFile(input, kind);
        const QByteArray inputBefore = stateOf(input);
        const QByteArray videoBefore = stateOf(video);
        const QStringList before = entriesOf(dir);
        const QStringList workBefore = entriesOf(work());

        const Run r = run(filled(arguments));
        // Stands before the checks because a failing QVERIFY2 returns from the test at once and
        // would skip it.
        orvane::testing::releaseFifo(input);
        QVERIFY2(r.finished, "the command did not end within 20 s");
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.code, int(Failed));
        // The 20 s given to run() is only the point where a hung program is killed. One that ends
        // by itself after 15 s counts as finished, yet fails here.
        QVERIFY2(r.ms < 10000, qPrintable(QString::number(r.ms)));
        QVERIFY2(r.err.contains(sentence.replace("input", QDir(dir).filePath("input"))),
                 qPrintable(r.err));
        QCOMPARE(stateOf(input), inputBefore);
        QCOMPARE(stateOf(video), videoBefore);
        QCOMPARE(entriesOf(dir), before);
        QCOMPARE(entriesOf(work()), workBefore);
    }

    // A damaged or crafted MP4 given to every command that reads a video: each ends within
    // seconds by itself, never by a signal; one it cannot take is refused with a sentence that
    // names it, and nothing is left behind. (A zero time scale is read as FFmpeg mends it, and
    // the picture's size is taken from the stream itself, whatever the headers claim.)
    void craftedVideosEndWithinSeconds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("sentence"); // empty: it may be done
        // Crossed with the four kinds below, these five commands give 20 rows.
        const std::vector<std::pair<const char*, QStringList>> commands = {
            {"probe", {"probe", "@input.mp4"}},
            {"trim", {"trim", "@input.mp4", "@out.mp4", "0", "500"}},
            {"frame", {"frame", "@input.mp4", "100", "@out.png"}},
            {"captions", {"captions", "@input.mp4", "@lines.json", "@out.mp4"}},
            {"video-edit", {"video-edit", "@input.mp4", "@draft.json", "@out.mp4"}},
        };
        const std::vector<std::pair<const char*, const char*>> kinds = {
            {"zero timescale", ""},
            {"huge size", ""},
            {"cut moov", "input.mp4 cannot be read as a video"},
            {"endless", "input.mp4 claims to last more than 24 hours"},
        };
        for (const auto& [kind, sentence] : kinds)
            for (const auto& [command, words] : commands) {
                // The probe reports what the header claims, however long.
                const bool reports =
                    QLatin1String(command) == "probe" && QLatin1String(kind) == "endless";
                // An empty sentence reaches the test as "may succeed". So "probe of endless" may
                // succeed, "probe of cut moov" must give the probe's general sentence, and "trim
                // of cut moov" must give the one that names the file.
                QTest::addRow("%s of %s", command, kind)
                    << kind << words
                    << (reports ? QString()
                        : QLatin1String(command) == "probe" && *sentence
                            ? QString("That is not a video or sound this editor can read.")
                            : QString(sentence));
            }
    }
    void craftedVideosEndWithinSeconds() {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, sentence);
        const QString input = QDir(dir).filePath("input.mp4");
        orvane::testing::makeCraftedMp4(input, kind);
        // Both companions are written for each row and are well formed, so the video is what a
        // command has to refuse.
        orvane::testing::writeFile(dir, "lines.json", R"([{"start":0,"end":500,"text":"Hi"}])");
        orvane::testing::writeFile(dir, "draft.json", "{}");
        // A row that may succeed can leave these behind. Left in place, they would already be in
        // `before`, and a refused command that made one would go unnoticed.
        QFile::remove(QDir(dir).filePath("out.mp4"));
        QFile::remove(QDir(dir).filePath("out.png"));
        const QByteArray inputBefore = stateOf(input);
        const QStringList before = entriesOf(dir);
        const QStringList workBefore = entriesOf(work());

        const Run r = run(filled(arguments));
        QVERIFY2(r.finished, "the command did not end within 20 s");
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY2(r.ms < 10000, qPrintable(QString::number(r.ms)));
        QCOMPARE(stateOf(input), inputBefore);
        QCOMPARE(entriesOf(work()), workBefore);
        // The program may have made its output here, so the folder's entries are not compared; the
        // input and the work folder were already checked above.
        if (sentence.isEmpty()) {
            QVERIFY2(r.code == Done || r.code == Failed, qPrintable(r.err));
            return;
        }
        QCOMPARE(r.code, int(Failed));
        QVERIFY2(r.err.contains(sentence), qPrintable(r.err));
        QCOMPARE(entriesOf(dir), before);
    }

    // Under a file size limit (ulimit -f) a write past it fails with EFBIG, as on a full disk,
    // instead of the signal killing the program.
    void aFileSizeLimitIsAFullDisk_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("captions") << QStringList{"captions", "VIDEO", "@lines.json"};
        QTest::newRow("download") << QStringList{"download", "LINK"};
    }
    void aFileSizeLimitIsAFullDisk() {
        QFETCH(QStringList, arguments);
        orvane::testing::writeFile(dir, "lines.json",
                                   R"([{"start":0,"end":900,"text":"Hello there"}])");
        orvane::testing::LoopbackServer server;
        // 200,000 bytes is about twelve times the 16,384-byte limit, so the download cannot be
        // stored whole.
        const QByteArray body(200'000, 'x');
        server.routes["/big.mp4"] = [body](QTcpSocket* s) {
            orvane::testing::LoopbackServer::answer(s, "200 OK", "video/mp4", body);
        };
        QStringList words = filled(arguments);
        // The address exists only once the server does, so filled() leaves LINK alone and it is
        // replaced here. The anchors restrict the match to the whole word; the captions row has
        // none and leaves the server idle.
        words.replaceInStrings(QRegularExpression("^LINK$"), server.url("/big.mp4"));
        const QStringList before = entriesOf(dir);
        const QStringList workBefore = entriesOf(work());
        const QStringList tempBefore =
            entriesOf(QStandardPaths::writableLocation(QStandardPaths::TempLocation));

        const Run r = run(words, true);
        QVERIFY2(r.finished, "the command did not end within 20 s");
        // This tells the two outcomes apart: a program killed by SIGXFSZ shows up as CrashExit,
        // while one that gets the write error can still exit by itself with its sentence.
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.code, int(Failed));
        QVERIFY2(r.err.contains("There is no room left on the disk."), qPrintable(r.err));
        QCOMPARE(entriesOf(dir), before);
        QCOMPARE(entriesOf(work()), workBefore);
        QCOMPARE(entriesOf(QStandardPaths::writableLocation(QStandardPaths::TempLocation)),
                 tempBefore);
    }
};

// A QCoreApplication suffices: the loopback server and QProcess need its event loop, but no
// display.
QTEST_GUILESS_MAIN(HostileInputsTest)
#include "hostile_inputs_test.moc"
