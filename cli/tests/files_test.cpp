/*
 * Runs the program's commands on generated media and checks the exit code, the error sentence and
 * the files that exist afterwards. One set of fixtures is built before the first test and shared
 * by the rest, so damage by one command would mislead later rows. Table rows hold words with
 * placeholders, which become real paths just before a run. Quick refusals are checked through an
 * in-process call; the real program is started where a blocked read, a resource limit, a signal or
 * a whole render is involved. Several tests list the media and work folders before and after a
 * run, so a leftover shows as a changed list.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/tests/run_in_process.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

namespace {

// SHA-1 of the whole file, as 20 raw bytes. The text for a file that cannot be opened is 12 bytes
// long, so it can't equal a real digest: an input that was deleted or locked by a command fails
// the comparison.
QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

// A 16-bit PCM WAV header that claims what the test wants, followed by `bytes` zero bytes;
// `claimed` more bytes of data than that are added as a hole (no disk space used).
QString craftWav(const QString& dir, const QString& name, quint32 channels, quint32 rate,
                 qint64 bytes, qint64 claimed = 0) {
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The RIFF size in those four bytes stays 0.
    QByteArray head("RIFF\0\0\0\0WAVEfmt ", 16);
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        head.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        head.append(b, 2);
    };
    // The size of the format chunk: the six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16
    // bytes. Their order and widths are fixed by the WAV format.
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(rate);
    // The derived fields keep just the low bits when a claim is too big for them. 4,000,000,000 Hz
    // in stereo gives 16,000,000,000 bytes a second, stored as 3,115,098,112; 65,535 channels give
    // a frame of 131,070 bytes, stored as 65,534.
    u32(quint32(quint64(rate) * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    head.append("data", 4);
    // The claimed size agrees with the real length of the file, hole included, so a reader that
    // checks one against the other finds no difference.
    u32(quint32(bytes + claimed));
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // Growing the file from its 44-byte header makes the rest read as zeros without writing them.
    // Any failure gives an empty path, which the callers test for.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(head) != head.size() ||
        !file.resize(head.size() + bytes + claimed))
        return {};
    return path;
}

// Names of everything in the folder, whatever its kind: System adds pipes and broken links, Hidden
// adds dot files. QDir sorts by name unless told otherwise, so two lists can be compared directly.
// A folder that does not exist gives an empty list.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs |
                               QDir::NoDotAndDotDot);
}

// The starting values describe a program that could not be started: not finished, and a code of -1
// that matches no expected one.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString err;
};

// The real program, given `ms` to end; one that hangs is killed and reported unfinished.
Run runProgram(QProcess& p, const QStringList& arguments, int ms = 20000) {
    // The caller owns the process object, so it can set up the child before this call, as the
    // full-disk test does with its limits.
    p.start(ORVANE_CLI_PATH, arguments);
    Run run;
    if (!p.waitForStarted())
        return run;
    run.finished = p.waitForFinished(ms);
    // The second wait collects the killed process, so its status and its error text are complete
    // when read below. `finished` stays false, which is how the caller tells a hang from an
    // ordinary failure.
    if (!run.finished) {
        p.kill();
        p.waitForFinished();
    }
    run.status = p.exitStatus();
    run.code = p.exitCode();
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

// What the commands do with the files they are given: never over an input, never from a pipe,
// never past the limits of a sound, never a half file in place of an older one, and nothing
// left behind in the work folder.
class FilesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Holds the fixtures and most outputs. It is not emptied between tests, so each test that
    // compares listings takes its own "before" list.
    QString dir;
    QString ten;    // 10 s stereo tone
    QString second; // 1 s stereo tone
    QString video;  // 3 s with sound

    QString work() const { return orvane::ffmpeg::workFolder(); }

    // Words of a table row with the fixtures put in.
    QStringList filled(QStringList words) const {
        // Fixture names must match the whole word; "@name" becomes a path in the media folder,
        // whether or not it exists yet. Everything else passes unchanged, such as numbers,
        // "/dev/zero", absolute paths and the word OUT, which some tests replace themselves.
        for (QString& w : words) {
            if (w == "TEN")
                w = ten;
            else if (w == "SECOND")
                w = second;
            else if (w == "VIDEO")
                w = video;
            else if (w.startsWith("@"))
                w = QDir(dir).filePath(w.mid(1));
        }
        return words;
    }

private slots:
    // Runs once before all tests. Each fixture is checked here, since a missing one would make a
    // later refusal look right for the wrong reason.
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        ten = orvane::testing::makeTone(dir, "ten.wav", 10.0);
        second = orvane::testing::makeTone(dir, "second.wav", 1.0);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 3.0, true, 320, 180);
        QVERIFY(!ten.isEmpty() && !second.isEmpty() && !video.isEmpty());
        const QDir d(dir);
        // A hard link is a second name for the same inode, so comparing path texts or resolving
        // symbolic links would not reveal that it is the input.
        QVERIFY(::link(QFile::encodeName(ten).constData(),
                       QFile::encodeName(d.filePath("hard-ten.wav")).constData()) == 0);
        QVERIFY(::link(QFile::encodeName(second).constData(),
                       QFile::encodeName(d.filePath("hard-second.wav")).constData()) == 0);
        QVERIFY(::link(QFile::encodeName(video).constData(),
                       QFile::encodeName(d.filePath("hard-clip.mp4")).constData()) == 0);
        // Ends in .m4a, as the other finish-sound outputs do, while its target is the .wav: the
        // ending gives no hint that both are one file.
        QVERIFY(QFile::link(ten, d.filePath("soft-ten.m4a")));
        // Nothing ever opens this pipe for writing, so a command that simply opened it for reading
        // would block for good.
        QVERIFY(::mkfifo(QFile::encodeName(d.filePath("pipe.wav")).constData(), 0600) == 0);
        d.mkpath("folder.wav");
        orvane::testing::writeFile(dir, "lines.json",
                                   R"([{"start": 0, "end": 1000, "text": "Hi"}])");
        // A few bytes claiming 1 Hz: 200 s of sound at any real rate.
        QVERIFY(!craftWav(dir, "one-hz.wav", 1, 1, 400).isEmpty());
        // 27.8 hours at 1000 Hz, almost all of it a hole in the file.
        QVERIFY(!craftWav(dir, "day-and-more.wav", 1, 1000, 2000, 200'000'000).isEmpty());
        QVERIFY(!craftWav(dir, "empty-data.wav", 2, 44100, 0).isEmpty());
        // One frame of 65,535 16-bit samples takes 131,070 bytes, so these 100 bytes do not hold
        // even one.
        QVERIFY(!craftWav(dir, "many-channels.wav", 65535, 44100, 100).isEmpty());
        // The rate fits an unsigned 32-bit field but is above 2,147,483,647, so it would turn
        // negative in a signed int.
        QVERIFY(!craftWav(dir, "huge-rate.wav", 2, 4'000'000'000u, 4000).isEmpty());
        QVERIFY(!orvane::testing::makePicture(dir, "photo.png").isEmpty());
        // One template for both tracks, which name the same video file: the picture track has id
        // 1, its linked sound id 2. The call with several arguments fills its places in one pass,
        // so a percent sign in the path is not taken for another place.
        const QString track = QString(R"({"id":%1,"kind":"%2","path":"%3","name":"clip",)"
                                      R"("length":3.0,"start":0.0,"linked":%4})");
        orvane::testing::writeFile(dir, "project.json",
                                   QString(R"({"video":%1,"audio":[%2],"cuts":[],"ids":2})")
                                       .arg(track.arg(1).arg("video", video, "false"),
                                            track.arg(2).arg("audio", video, "true"))
                                       .toUtf8());
        orvane::testing::writeFile(dir, "draft.json", R"({"start": 0, "end": 1000})");
    }

    // Same device and inode: the same path, a hard link or a symbolic link to an input.
    void noCommandWritesOverItsInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("frame over its video") << QStringList{"frame", "VIDEO", "1000", "VIDEO"};
        QTest::newRow("frame over a hard link to its video")
            << QStringList{"frame", "VIDEO", "1000", "@hard-clip.mp4"};
        QTest::newRow("finish-sound over its sound") << QStringList{"finish-sound", "TEN", "TEN"};
        QTest::newRow("finish-sound over a link to its sound")
            << QStringList{"finish-sound", "TEN", "@soft-ten.m4a"};
        QTest::newRow("sound over a hard link to its sound")
            << QStringList{"sound", "TEN", "@hard-ten.wav", "keep", "0", "10"};
        // Here OUT is the second input, the pasted sound, and not the one being edited: every
        // input has to be compared with OUT, not just the first.
        QTest::newRow("sound over the sound it pastes")
            << QStringList{"sound", "TEN", "@hard-second.wav", "paste", "0", "0", "SECOND"};
    }
    void noCommandWritesOverItsInput() {
        QFETCH(QStringList, arguments);
        const QByteArray tenBefore = hashOf(ten);
        const QByteArray secondBefore = hashOf(second);
        const QByteArray videoBefore = hashOf(video);
        // Taken before the command runs, so that a temporary file left beside the input would show
        // up in the last comparison.
        const QStringList before = filesIn(dir);
        const Outcome o = cli(filled(arguments));
        QCOMPARE(o.code, int(WrongUse));
        // The whole error text is compared, so an extra line, from FFmpeg for instance, fails the
        // row too.
        QCOMPARE(o.err, QString(notOverItsInput) + '\n');
        QVERIFY(o.out.isEmpty());
        QCOMPARE(hashOf(ten), tenBefore);
        QCOMPARE(hashOf(second), secondBefore);
        QCOMPARE(hashOf(video), videoBefore);
        QCOMPARE(filesIn(dir), before);
    }

    // Run as the real program, so a command that blocks on the pipe is caught by the clock.
    void inputsThatAreNoFilesAreRefusedAtOnce_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        const QString pipe = "is not a file that can be read";
        QTest::newRow("probe of a pipe") << QStringList{"probe", "@pipe.wav"} << pipe;
        QTest::newRow("peaks of a pipe") << QStringList{"peaks", "@pipe.wav"} << pipe;
        QTest::newRow("sound of a pipe")
            << QStringList{"sound", "@pipe.wav", "@o.wav", "keep", "0", "10"} << pipe;
        QTest::newRow("sound pasting a pipe")
            << QStringList{"sound", "TEN", "@o.wav", "paste", "0", "0", "@pipe.wav"} << pipe;
        QTest::newRow("finish-sound of a pipe")
            << QStringList{"finish-sound", "@pipe.wav", "@o.m4a"} << pipe;
        QTest::newRow("frame of a pipe")
            << QStringList{"frame", "@pipe.wav", "0", "@o.png"} << pipe;
        QTest::newRow("trim of a pipe")
            << QStringList{"trim", "@pipe.wav", "@o.mp4", "0", "1000"} << pipe;
        QTest::newRow("captions on a pipe")
            << QStringList{"captions", "@pipe.wav", "@lines.json"} << pipe;
        // The video is a proper one and the list of lines is the pipe, so the check must cover
        // text inputs as well as media.
        QTest::newRow("captions read from a pipe")
            << QStringList{"captions", "VIDEO", "@pipe.wav"} << pipe;
        // Unlike the pipe this one never blocks, but it never ends either: reading it to the end
        // would run until the clock stops it.
        QTest::newRow("a device") << QStringList{"sound", "/dev/zero", "@o.wav", "keep", "0", "10"}
                                  << pipe;
        // The name ends like a sound, so the refusal has to come from what the entry is. A folder
        // has a sentence of its own.
        QTest::newRow("a folder") << QStringList{"peaks", "@folder.wav"}
                                  << "is a folder, not a file.";
    }
    void inputsThatAreNoFilesAreRefusedAtOnce() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        QProcess p;
        const Run run = runProgram(p, filled(arguments));
        QVERIFY2(run.finished, "the command waited on its input");
        // A crash also sets an exit code, so the status is checked first to make the code below
        // meaningful.
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, int(Failed));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        QVERIFY(!QFile::exists(QDir(dir).filePath("o.wav")));
    }

    // Refused from what the header claims or the words ask, before anything is written.
    void soundsPastTheLimitsAreRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        // Failed when the trouble is in what the file claims, WrongUse when it is in the words of
        // the command.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QString oneHz = "The sound's sample rate of 1 Hz is outside 1,000 to 768,000 Hz.";
        const QString day = "The sound is longer than 24 hours.";
        const QString noSound = "The WAV file has no sound in it.";
        const QString tooLong = "The result would be longer than 24 hours.";
        QTest::newRow("sound of 1 Hz")
            << QStringList{"sound", "@one-hz.wav", "@o.wav", "keep", "0", "10"} << int(Failed)
            << oneHz;
        QTest::newRow("pasting 1 Hz")
            << QStringList{"sound", "TEN", "@o.wav", "paste", "0", "0", "@one-hz.wav"}
            << int(Failed) << oneHz;
        QTest::newRow("finish-sound of 1 Hz")
            << QStringList{"finish-sound", "@one-hz.wav", "@o.m4a"} << int(Failed) << oneHz;
        QTest::newRow("peaks of 1 Hz")
            << QStringList{"peaks", "@one-hz.wav"} << int(Failed) << oneHz;
        // 200,002,000 bytes at 2,000 bytes a second are 100,001 s, against the 86,400 s of a day.
        QTest::newRow("sound of 27 hours")
            << QStringList{"sound", "@day-and-more.wav", "@o.wav", "keep", "0", "10"} << int(Failed)
            << day;
        QTest::newRow("peaks of 27 hours")
            << QStringList{"peaks", "@day-and-more.wav"} << int(Failed) << day;
        // The largest 32-bit int, in milliseconds. Adding the 10 s of the tone in that type would
        // overflow.
        QTest::newRow("inserting 24.8 days of silence")
            << QStringList{"sound", "TEN", "@o.wav", "insert-silence", "10", "2147483647"}
            << int(WrongUse) << tooLong;
        // Still within a signed 64-bit integer, but cutting it down to 32 bits, or multiplying it
        // by a sample rate in 64, would give a meaningless length that might pass the limit.
        QTest::newRow("inserting more than an int holds")
            << QStringList{"sound", "TEN", "@o.wav", "insert-silence", "10", "9000000000000000000"}
            << int(WrongUse) << tooLong;
        // The silence alone is 5 s short of a day; with the tone it makes 86,395,000 + 10,000 =
        // 86,405,000 ms, 5 s too long. This row fails if the limit is applied to the insertion and
        // not to the result.
        QTest::newRow("inserting a day into 10 s")
            << QStringList{"sound", "TEN", "@o.wav", "insert-silence", "10", "86395000"}
            << int(WrongUse) << tooLong;
        QTest::newRow("peaks of an empty data chunk")
            << QStringList{"peaks", "@empty-data.wav"} << int(Failed) << noSound;
        QTest::newRow("peaks of 65,535 channels")
            << QStringList{"peaks", "@many-channels.wav"} << int(Failed) << noSound;
        // The sentence must show the rate as a positive number, so it also catches a conversion to
        // a signed int on the way to the message.
        QTest::newRow("peaks at 4 GHz")
            << QStringList{"peaks", "@huge-rate.wav"} << int(Failed)
            << "The sound's sample rate of 4000000000 Hz is outside 1,000 to 768,000 Hz.";
        QTest::newRow("finish-sound of a span after the end")
            << QStringList{"finish-sound", "TEN", "@o.m4a", "--from", "50000", "--to", "60000"}
            << int(WrongUse) << "--from lies after the end of the sound, which is 10000 ms long.";
    }
    void soundsPastTheLimitsAreRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QStringList before = filesIn(dir);
        // The work folder is compared too, because a command could start a temporary file there
        // before it finds the sound unacceptable.
        const QStringList workBefore = filesIn(work());
        const Outcome o = cli(filled(arguments));
        QCOMPARE(o.code, code);
        QCOMPARE(o.err, says + '\n');
        QVERIFY(o.out.isEmpty());
        QCOMPARE(filesIn(dir), before);
        QCOMPARE(filesIn(work()), workBefore);
    }

    // A full disk, as a file-size limit on the program and its FFmpeg: the run fails, the
    // older output stays as it was and nothing is left beside it or in the work folder.
    void aFullDiskKeepsTheOlderFile_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("older");
        QTest::newRow("sound") << QStringList{"sound", "TEN", "@full.wav", "keep", "0", "10000"}
                               << "full.wav";
        QTest::newRow("finish-sound")
            << QStringList{"finish-sound", "TEN", "@full.m4a"} << "full.m4a";
        QTest::newRow("trim") << QStringList{"trim", "VIDEO", "@full.mp4", "0", "3000"}
                              << "full.mp4";
    }
    void aFullDiskKeepsTheOlderFile() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, older);
        if (!older.isEmpty())
            orvane::testing::writeFile(dir, older, "older");
        // Listed after the older file is written, so that file is expected to be there still at
        // the end.
        const QStringList before = filesIn(dir);
        const QStringList workBefore = filesIn(work());
        QProcess p;
        // Runs in the child between fork and exec, so the test itself is not limited. Both the
        // size limit and the ignored signal survive exec and pass on to the processes the program
        // starts. It must be set before the program is started.
        p.setChildProcessModifier([] {
            // 16 KB: less than any of the results. Writing past it fails instead of killing.
            const struct rlimit limit { 16384, 16384 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
        const Run run = runProgram(p, filled(arguments), 60000);
        QVERIFY(run.finished);
        QCOMPARE(run.code, int(Failed));
        QVERIFY(!run.err.isEmpty());
        // Five bytes are the text "older"; a partial or finished result in its place would have
        // another size.
        if (!older.isEmpty())
            QCOMPARE(QFile(QDir(dir).filePath(older)).size(), 5);
        QCOMPARE(filesIn(dir), before);
        QCOMPARE(filesIn(work()), workBefore);
    }

    // Ctrl-C or SIGTERM in the middle of a long run: the program stops its FFmpeg, leaves the
    // older output as it was and ends by the signal.
    void aStoppedRunKeepsTheOlderFile_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void aStoppedRunKeepsTheOlderFile() {
        QFETCH(int, signal);
        const QString out = orvane::testing::writeFile(dir, "stopped.wav", "older");
        const QStringList before = filesIn(dir);
        const QStringList workBefore = filesIn(work());
        QProcess p;
        // Two hours of silence: long enough to be stopped on the way.
        p.start(ORVANE_CLI_PATH, filled({"sound", "TEN", out, "insert-silence", "0", "7200000"}));
        QVERIFY(p.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        // True once the output has changed or a new file with content has appeared beside it, so
        // it does not matter whether the program writes in place or under a temporary name. Empty
        // new files do not count: the signal should arrive while data is being written.
        const auto writing = [&] {
            if (QFileInfo(out).size() != 5)
                return true;
            for (const QString& name : filesIn(dir))
                if (!before.contains(name) && QFileInfo(QDir(dir).filePath(name)).size() > 0)
                    return true;
            return false;
        };
        // Polls every 10 ms for at most 20 s. Watching for real output, not waiting a fixed time,
        // keeps the signal from arriving before the work has begun on a slow machine.
        while (!writing() && clock.elapsed() < 20000)
            QTest::qWait(10);
        QVERIFY2(writing(), "the run never began to write");
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(20000));
        // QProcess reports death by a signal as CrashExit. A program that caught the signal and
        // then returned an exit code of its own would give NormalExit and fail here.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QFile(out).size(), 5);
        QCOMPARE(filesIn(dir), before);
        QCOMPARE(filesIn(work()), workBefore);
    }

    // Every command that writes an OUT: an older file's mode survives its replacement (the
    // work file's 0600 never shows through), and a name of 255 bytes, the most a file name may
    // have, is written like any other.
    void resultsKeepTheModeAndTakeLongNames_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ending");
        QTest::newRow("sound") << QStringList{"sound", "SECOND", "OUT", "keep", "0", "500"}
                               << "wav";
        QTest::newRow("finish-sound") << QStringList{"finish-sound", "SECOND", "OUT"} << "m4a";
        QTest::newRow("trim") << QStringList{"trim", "VIDEO", "OUT", "0", "1000"} << "mp4";
        QTest::newRow("frame") << QStringList{"frame", "VIDEO", "500", "OUT"} << "png";
        QTest::newRow("captions") << QStringList{"captions", "VIDEO", "@lines.json", "OUT"}
                                  << "mp4";
        QTest::newRow("export") << QStringList{"export", "@project.json", "OUT"} << "mp4";
        QTest::newRow("slideshow") << QStringList{"slideshow", "OUT", "@photo.png", "0.5"} << "mp4";
        QTest::newRow("photo") << QStringList{"photo", "@photo.png", "OUT"} << "jpg";
        QTest::newRow("video-edit")
            << QStringList{"video-edit", "VIDEO", "@draft.json", "OUT"} << "mp4";
    }
    void resultsKeepTheModeAndTakeLongNames() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, ending);
        // Emptied for each row, so the final listing can name exactly the two files that should be
        // there.
        const QString folder = QDir(dir).filePath("outputs");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString older = QDir(folder).filePath("older." + ending);
        orvane::testing::writeFile(folder, "older." + ending, "older");
        // 0640 differs from the 0600 of a work file and from the usual 0644 of a new file, so
        // neither can pass for a kept mode.
        QVERIFY(::chmod(QFile::encodeName(older).constData(), 0640) == 0);
        // The dot and the ending count towards the 255: for "wav" it is 251 letters, a dot and 3
        // more. A temporary name made by adding anything to this one would be too long for the
        // file system.
        const QString longest =
            QDir(folder).filePath(QString(254 - ending.size(), QLatin1Char('n')) + "." + ending);
        QCOMPARE(QFileInfo(longest).fileName().toUtf8().size(), 255);
        for (const QString& out : {older, longest}) {
            QStringList words = filled(arguments);
            // The anchors limit the change to a word that is exactly OUT; a path that merely
            // contains those letters is left alone.
            words.replaceInStrings(QRegularExpression("^OUT$"), out);
            QProcess p;
            const Run run = runProgram(p, words, 60000);
            QVERIFY2(run.finished && run.code == 0, qPrintable(out.right(20) + ": " + run.err));
            // More than the 5 bytes of the older file, so a command that reports success without
            // replacing it is caught.
            QVERIFY(QFileInfo(out).size() > 100);
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(older).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        // The long name comes first because "n" sorts before "o". Any temporary file left in the
        // folder would make the list longer.
        QCOMPARE(filesIn(folder), QStringList({QFileInfo(longest).fileName(), "older." + ending}));
    }

    // A result that cannot be put where it was asked for (its folder is not there) is kept, in
    // one copy however often it is tried, and the sentence says where.
    void aResultThatCannotBePlacedIsKeptOnce_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("slideshow") << QStringList{"slideshow", "OUT", "@photo.png", "0.5"};
        QTest::newRow("export") << QStringList{"export", "@project.json", "OUT"};
    }
    void aResultThatCannotBePlacedIsKeptOnce() {
        QFETCH(QStringList, arguments);
        const QString out = QDir(dir).filePath("no such folder/result.mp4");
        QStringList words = filled(arguments);
        words.replaceInStrings(QRegularExpression("^OUT$"), out);
        const QString kept = QDir(work()).filePath("kept/result.mp4");
        // Both rows keep their result under the same name, so a copy from an earlier row must not
        // stand in for this one.
        QFile::remove(kept);
        // The second attempt finds the copy of the first already there, and must reuse its name
        // and not add a numbered one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QProcess p;
            const Run run = runProgram(p, words, 60000);
            QVERIFY(run.finished);
            QCOMPARE(run.code, int(Failed));
            QVERIFY2(run.err.contains(QString("Could not write %1: there is no folder").arg(out)),
                     qPrintable(run.err));
            QVERIFY2(run.err.contains("The result is kept at " + kept), qPrintable(run.err));
        }
        QCOMPARE(filesIn(QDir(work()).filePath("kept")), QStringList{"result.mp4"});
        QVERIFY(QFileInfo(kept).size() > 1000);
        QFile::remove(kept);
    }

    // Ctrl-C while a photo is rendered: the program ends by the signal and writes nothing.
    void aStoppedPhotoWritesNothing() {
        // Large enough that its render (turned, at most 2000 x 2000) takes most of a second.
        const QString big = orvane::testing::makePicture(dir, "big.png", 12000, 9000);
        QVERIFY(!big.isEmpty());
        const QString out = QDir(dir).filePath("stopped-photo.jpg");
        QProcess p;
        p.start(ORVANE_CLI_PATH, {"photo", big, out, "--tilt", "20", "--text", "Hi", "0.5", "0.5"});
        QVERIFY(p.waitForStarted());
        // A fixed wait, as the photo is expected to leave no growing file to watch. It has to fall
        // within the render, which is why the picture is so large.
        QTest::qWait(350);
        // If the render is already over, the row stops here with a clear message, and no signal is
        // sent to a process that has ended.
        QVERIFY2(p.state() == QProcess::Running, "the photo was done before it could be stopped");
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(out));
        // Looks for a hidden temporary file named after the output; the listing includes dot
        // files, so it would be seen.
        QCOMPARE(filesIn(dir).filter(".stopped-photo"), QStringList());
    }

    // Links planted at every name the work folder would have handed out in the next 20 s under
    // a "<ms>-<counter>" scheme: the file they point to stays as it was.
    void linksPlantedAtWorkNamesAreNeverWrittenThrough() {
        const QString victim = orvane::testing::writeFile(dir, "victim.m4a", "someone else's");
        const QDir folder(work());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QStringList planted;
        // One link for each millisecond, 20,000 in all, covering the same 20 s that the run is
        // given by default.
        for (qint64 ms = now; ms < now + 20000; ++ms) {
            const QString link = folder.filePath(QString("%1-0.m4a").arg(ms));
            // Only links that were really made are remembered, so the cleanup does not remove a
            // file that already had such a name.
            if (QFile::link(victim, link))
                planted << link;
        }
        QProcess p;
        const Run run = runProgram(p, filled({"finish-sound", "SECOND", "@finished.m4a"}));
        // Removed before the checks, because a failing check returns from the test at once and
        // would leave thousands of links in the work folder.
        for (const QString& link : planted)
            QFile::remove(link);
        QVERIFY(run.finished);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The text is 14 bytes long; a sound written through one of the links would change that
        // size.
        QCOMPARE(QFile(victim).size(), qint64(strlen("someone else's")));
        QVERIFY(QFileInfo(QDir(dir).filePath("finished.m4a")).size() > 1000);
    }
};

// Needs no display, as it creates only a core application. The generated file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FilesTest)
#include "files_test.moc"
