#include "orvane_edit/job.h"
#include "orvane_ffmpeg/bounded_log.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace orvane::ffmpeg;
using orvane::testing::await;
using orvane::testing::spinUntil;
using namespace std::chrono_literals;

namespace {

// An argument list that would run for as long as it is let.
QStringList endless() {
    QStringList args;
    // The generated test picture has no set length, so the input has no end. -re reads it at its
    // natural pace instead of as fast as possible, and the null output writes no file.
    args << "-y"
         << "-re"
         << "-f"
         << "lavfi"
         << "-i"
         << "testsrc2=size=160x90:rate=25"
         << "-f"
         << "null"
         << "-";
    return args;
}

// The arguments are taken by value, so the coroutine owns them while it is suspended. The log is a
// reference and has to outlive the whole await.
QCoro::Task<bool> runThenCancel(QStringList args, QString& logs, int afterMs) {
    // Armed before the run is awaited, because code after the co_await would not be reached until
    // ffmpeg had ended.
    QTimer::singleShot(afterMs, [] { FFmpegRunner::instance().cancelAll(); });
    co_return co_await runFFmpeg(std::move(args), logs);
}

// Keeps the log inside the coroutine, for callers that care only about the error thrown.
QCoro::Task<bool> runLogged(QStringList args) {
    QString logs;
    co_return co_await runFFmpeg(std::move(args), logs);
}

// A picture read over and over that never decodes: ffmpeg logs an error for every try and
// never gets a frame out, for as long as it is let. Its decoder is the one its name says.
QStringList loopingUndecodable(const QString& picture, const QString& output) {
    return QStringList{"-y",     "-loop",         "1",    "-framerate", "24",  "-f",
                       "image2", "-pattern_type", "none", "-c:v",       "png", "-i",
                       picture} +
           QStringList{"-f", "null", output};
}

// A run of a twentieth of a second of silence, made into nothing.
QStringList shortSilentRun() {
    QStringList arguments;
    arguments << "-f"
              << "lavfi"
              << "-i"
              << "anullsrc"
              << "-t"
              << "0.05"
              << "-f"
              << "null"
              << "-";
    return arguments;
}

// A job's work: `before` short runs one after another, then one that goes on until stopped,
// counted in `started` once it has begun.
QCoro::Task<> shortRunsThenEndless(int before, int& started) {
    for (int i = 0; i < before; ++i) {
        QString logs;
        const QStringList once = shortSilentRun();
        const bool ok = co_await runFFmpeg(once, logs);
        if (!ok)
            throw CameraMediaException(QStringLiteral("short run failed"));
    }
    QCoro::Task<RunHandle> starting = FFmpegRunner::instance().start(endless());
    const RunHandle run = co_await std::move(starting);
    ++started;
    co_await run->waitForEnd();
    if (run->returnCode() != 0)
        throw CameraMediaException(QStringLiteral("ended"));
}

// Ends a run that is still going after `ms`, so no test waits for ever; whether it was still
// going.
bool endWithin(const RunHandle& run, int ms) {
    if (spinUntil([&] { return !run->isRunning(); }, ms))
        return false;
    run->cancel();
    spinUntil([&] { return !run->isRunning(); }, 5000);
    return true;
}

QStringList linesOf(const QString& log) {
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How many lines a bounded log says it left out; 0 when it says nothing.
qint64 leftOutOf(const QString& log) {
    static const QRegularExpression said(QStringLiteral("^\\[(\\d+) lines left out\\]$"),
                                         QRegularExpression::MultilineOption);
    const auto match = said.match(log);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

// The runner against the real ffmpeg and ffprobe, on tiny files made for each test.
class FfmpegRunnerTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video;   // 2 s, 160x90, with a 44.1 kHz tone
    QString notAPng; // JPEG bytes under a .png name

private slots:
    // Two jobs at once: stopping one ends its runs, also one its work started after others,
    // and leaves the other job's run going.
    void aJobStopsOnlyItsOwnRuns_data() {
        QTest::addColumn<int>("before");
        QTest::newRow("its first run") << 0;
        QTest::newRow("a run after two others") << 2;
    }
    void aJobStopsOnlyItsOwnRuns() {
        QFETCH(int, before);
        orvane::edit::Job first(QStringLiteral("First")), second(QStringLiteral("Second"));
        int started = 0;
        auto work = [before, &started] { return shortRunsThenEndless(before, started); };
        QCoro::Task<orvane::edit::JobEnd<>> firstEnd = first.run(work);
        QCoro::Task<orvane::edit::JobEnd<>> secondEnd = second.run(work);
        QVERIFY(spinUntil([&] { return started == 2; }, 20000));
        QCOMPARE(FFmpegRunner::instance().runningCount(), 2);
        first.stop();
        QVERIFY(first.isStopping());
        const orvane::edit::JobEnd<> ended = await(std::move(firstEnd));
        QVERIFY(ended.stopped);
        QVERIFY(!ended.ok());
        QVERIFY(!first.isRunning());
        // The other job's run is still going a while later.
        QTest::qWait(300);
        QCOMPARE(FFmpegRunner::instance().runningCount(), 1);
        QVERIFY(second.isRunning());
        // What runs after a job has ended is not its: a stopped job refuses no later work.
        QString logs;
        const QStringList once = shortSilentRun();
        QVERIFY(await(runFFmpeg(once, logs)));
        second.stop();
        QVERIFY(await(std::move(secondEnd)).stopped);
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 2.0);
        QVERIFY(!video.isEmpty());
        const QString jpeg = orvane::testing::makePicture(dir, "photo.jpg", 16, 16);
        notAPng = QDir(dir).filePath("photo.png");
        QVERIFY(QFile::copy(jpeg, notAPng));
    }

    void cleanup() { FFmpegRunner::instance().setStallWindow(FFmpegRunner::defaultStallWindow); }

    void successfulRunLeavesTheLogAlone() {
        const QString out = fresh("wav");
        // Starts with text in it, so that a log which was cleared can be told from one left alone.
        QString logs = "earlier";
        QStringList args;
        args << "-y"
             << "-i" << video << "-vn"
             << "-c:a"
             << "pcm_s16le" << out;
        QVERIFY(await(runFFmpeg(args, logs)));
        QCOMPARE(logs, QString("earlier"));
        // A WAV header takes only some dozens of bytes, so more than 1000 means that sound was
        // written too.
        QVERIFY(QFileInfo(out).size() > 1000);
    }

    void failingRunAppendsItsLogAndDigestsToTheError() {
        const QString garbage =
            orvane::testing::writeFile(dir, "garbage.mp4", QByteArray(4000, 'z'));
        QString logs;
        QStringList args;
        args << "-y"
             << "-i" << garbage << fresh("mp4");
        QVERIFY(!await(runFFmpeg(args, logs)));
        // lastError picks this one line out of ffmpeg's whole output. It shortens error lines of
        // more than 200 characters, so the comparison holds only while the path stays short.
        QCOMPARE(lastError(logs), garbage + ": Invalid data found when processing input");
    }

    void startHandsBackARunThatEndsOnce() {
        QStringList args;
        args << "-y"
             << "-i" << video << "-f"
             << "null"
             << "-";
        RunHandle run = await(FFmpegRunner::instance().start(args));
        QVERIFY(run);
        // A run this short may already be over; then its one end has been signalled.
        int ends = run->isRunning() ? 0 : 1;
        QObject::connect(run.get(), &FFmpegSession::ended, [&] {
            ++ends;
            QVERIFY(!run->isRunning());
        });
        await(run->waitForEnd());
        // Leaves time for a second, unwanted signal to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(ends, 1);
        QCOMPARE(run->returnCode(), std::optional<int>(0));
        QVERIFY(run->allLogs().has_value());
    }

    void progressRisesToTheOutputLength() {
        QList<qint64> times;
        QString logs;
        QStringList args;
        args << "-y"
             << "-i" << video << "-c:v"
             << "mpeg4"
             << "-c:a"
             << "aac" << fresh("mp4");
        QVERIFY(await(runFFmpeg(args, logs, [&](qint64 ms) { times << ms; })));
        QVERIFY(!times.isEmpty());
        QVERIFY(std::is_sorted(times.begin(), times.end()));
        // The clip lasts 2000 ms, but sound and picture frames need not end exactly there, hence
        // the room on both sides.
        QVERIFY2(times.last() >= 1900 && times.last() <= 2200,
                 qPrintable(QString::number(times.last())));
    }

    void cancelledRunIsAFailureWithItsLog() {
        QString logs;
        QElapsedTimer t;
        t.start();
        // Cancelled once the run reports progress, so it has surely written to its log,
        // however slowly a busy machine starts it.
        bool asked = false;
        // std::exchange returns the old value while setting the flag, so only the first report
        // asks for a cancel. The zero timer moves the cancel to a later turn of the event loop,
        // out of the runner's own callback.
        auto cancelOnProgress = [&asked](qint64) {
            if (!std::exchange(asked, true))
                QTimer::singleShot(0, [] { FFmpegRunner::instance().cancelAll(); });
        };
        QVERIFY(!await(runFFmpeg(endless(), logs, cancelOnProgress)));
        QVERIFY(asked);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!logs.isEmpty());
        // By the time the awaited call returns, the run must already be off the runner's count.
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    // FFmpeg blocked opening a pipe nobody writes to never ends by itself; cancel still ends it.
    void cancelEndsARunThatWouldNeverFinish() {
        const QString fifo = QDir(dir).filePath("never.fifo");
        // mkfifo fails if the path exists, so the pipe has to be new. Opening it for reading
        // blocks until some process opens it for writing.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString logs;
        QStringList args;
        args << "-y"
             << "-f"
             << "s16le"
             << "-i" << fifo << fresh("wav");
        QElapsedTimer t;
        t.start();
        // The 200 ms give ffmpeg time to start and reach the blocked open before the cancel comes.
        QVERIFY(!await(runThenCancel(args, logs, 200)));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    void cancelOneLeavesTheOthers() {
        RunHandle a = await(FFmpegRunner::instance().start(endless()));
        RunHandle b = await(FFmpegRunner::instance().start(endless()));
        a->cancel();
        await(a->waitForEnd());
        // returnCode() is an optional, and an empty one also compares unequal to 0, so this
        // accepts an error code as well as no code.
        QVERIFY(a->returnCode() != 0);
        QVERIFY(b->isRunning());
        // b would run on without end, and the count of running processes would then be off in
        // other tests.
        FFmpegRunner::instance().cancelAll();
        await(b->waitForEnd());
        QVERIFY(b->returnCode() != 0);
    }

    // Started without a statistics callback, as slideshows are: the runner watches all the same.
    void stalledRunIsEndedWithASentence_data() {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("output named") << true;
        QTest::newRow("no output file, input named") << false;
    }
    void stalledRunIsEndedWithASentence() {
        QFETCH(bool, toFile);
        FFmpegRunner::instance().setStallWindow(1s);
        const QString out = toFile ? fresh("nut") : QStringLiteral("-");
        QElapsedTimer t;
        t.start();
        RunHandle run = await(FFmpegRunner::instance().start(loopingUndecodable(notAPng, out)));
        QVERIFY(!endWithin(run, 8000));
        QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(run->stalled());
        QVERIFY(!run->wasCancelled());
        QVERIFY(run->returnCode() != 0);
        const QString name = toFile ? QFileInfo(out).fileName() : QStringLiteral("photo.png");
        QCOMPARE(linesOf(*run->allLogs()).last(),
                 QStringLiteral("FFmpeg stopped making progress on %1.").arg(name));
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    // Each row meets one half of the stall rule for several windows, and is let run.
    void runIsEndedOnlyWhenStuckAndLogging_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("noisy");
        // Paced, and cutting its first ten minutes: no output frame, and nothing to say.
        QTest::newRow("stuck but quiet")
            << QString("-re -f lavfi -i testsrc2=size=16x16:rate=25 -ss 600 -f null -").split(' ')
            << false;
        // Two log lines a frame, thousands a second, while its output time keeps rising.
        QTest::newRow("logging but getting on")
            << QString("-stats_period 0.1 -re -f lavfi -i testsrc2=size=16x16:rate=2000 "
                       "-vf showinfo -f null -")
                   .split(' ')
            << true;
    }
    void runIsEndedOnlyWhenStuckAndLogging() {
        QFETCH(QStringList, args);
        QFETCH(bool, noisy);
        const auto window = 500ms;
        FFmpegRunner::instance().setStallWindow(window);
        RunHandle run = await(FFmpegRunner::instance().start(args));
        QVERIFY2(endWithin(run, 3 * window.count()), qPrintable(run->allLogs().value_or("")));
        QVERIFY(!run->stalled());
        QVERIFY(run->wasCancelled());
        // The row did what it is there for: the log grew past the rule's mark in every window,
        // or hardly at all.
        const qint64 lines = leftOutOf(*run->allLogs()) + linesOf(*run->allLogs()).size();
        if (noisy)
            QVERIFY2(lines > 3 * FFmpegRunner::stallLogLines, qPrintable(QString::number(lines)));
        else
            QVERIFY2(lines < FFmpegRunner::stallLogLines, qPrintable(QString::number(lines)));
    }

    // The looping run logs megabytes a second; its log keeps the start (what was opened) and
    // the end (ffmpeg's own last words) however long it went.
    void longLogKeepsItsEndsWithinABound() {
        FFmpegRunner::instance().setStallWindow(0ms);
        RunHandle run =
            await(FFmpegRunner::instance().start(loopingUndecodable(notAPng, QStringLiteral("-"))));
        QVERIFY(endWithin(run, 1000));
        const QString log = *run->allLogs();
        QVERIFY2(log.size() < 2 * 64 * 1024 + 8 * 1024, qPrintable(QString::number(log.size())));
        QVERIFY2(leftOutOf(log) > 1000, qPrintable(QString::number(leftOutOf(log))));
        const QStringList lines = linesOf(log);
        const qsizetype gap = lines.indexOf(QRegularExpression("^\\[\\d+ lines left out\\]$"));
        QVERIFY(gap > 0 && gap < lines.size() - 1);
        QVERIFY(lines.first().contains("Invalid PNG signature"));
        QVERIFY(lines.first(gap).join('\n').contains("Input #0, image2, from '" + notAPng + "'"));
        QVERIFY2(lines.last().startsWith("Exiting normally, received signal 15"),
                 qPrintable(lines.last()));
    }

    // Lines end at "\n", "\r" or "\r\n" wherever the pipe splits them, and a line too long
    // for the log is cut before a character, not inside one.
    void boundedLogReadsLinesAcrossAnySplit_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line ends")
            << QByteArray("one\r\ntwo\rthree\n\nfour") << QString("one\ntwo\nthree\n\nfour");
        QTest::newRow("first and last lines")
            << QByteArray("a\nb\nc\nd\ne\nf\ng\n") << QString("a\nb\n[3 lines left out]\nf\ng\n");
        QTest::newRow("long line cut") << QByteArray("x\n") + QByteArray(14, 'y') + "\xC3\xA9zzz\n"
                                       << QString("x\n") + QString(14, 'y') + QChar(0x2026) + "\n";
    }
    void boundedLogReadsLinesAcrossAnySplit() {
        QFETCH(QByteArray, written);
        QFETCH(QString, kept);
        const BoundedLog::Limits small{2, 1024, 2, 1024, 15};
        for (qsizetype split = 0; split <= written.size(); ++split) {
            BoundedLog log(small);
            log.feed(QByteArrayView(written).first(split));
            log.feed(QByteArrayView(written).sliced(split));
            QCOMPARE(log.text(), kept);
        }
        BoundedLog byteByByte(small);
        for (char c : written)
            byteByByte.feed(QByteArrayView(&c, 1));
        QCOMPARE(byteByByte.text(), kept);
    }

    void programThatCannotStartSaysSo_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("program");
        QTest::newRow("ffmpeg missing") << QByteArray("ORVANE_FFMPEG") << "/no/such/ffmpeg";
        QTest::newRow("ffprobe missing") << QByteArray("ORVANE_FFPROBE") << "/no/such/ffprobe";
        // "text" only stands for a file that the test itself creates, since its path depends on
        // the media folder.
        QTest::newRow("not a program") << QByteArray("ORVANE_FFMPEG") << "text";
        // This file exists but has no execute permission, which is a different failure from a
        // missing one.
        QTest::newRow("not runnable") << QByteArray("ORVANE_FFMPEG") << "/etc/passwd";
    }
    void programThatCannotStartSaysSo() {
        QFETCH(QByteArray, variable);
        QFETCH(QString, program);
        if (program == "text") {
            // Marked runnable, but no program: the system refuses to start it.
            program = orvane::testing::writeFile(dir, "ffmpeg.txt", "just words\n");
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        }
        qputenv(variable, QFile::encodeName(program));
        // A program that cannot start is reported by an exception, whereas a run that fails
        // returns false. If no exception comes, the message is empty and the check of its
        // beginning fails.
        const QString message =
            (variable == "ORVANE_FFPROBE"
                 ? orvane::testing::awaitError(FFmpegRunner::instance().probe(video))
                 : orvane::testing::awaitError(runLogged(QStringList() << "-version")))
                .value_or(QString());
        // Unset before the checks, because a failing QVERIFY returns at once and would leave the
        // broken program in place for the tests that follow.
        qunsetenv(variable);
        QVERIFY2(message.startsWith("FFmpeg could not be started: "), qPrintable(message));
        QVERIFY(message.contains(program));
    }

    void probeReadsEveryKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("firstCodec");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("sampleRate");
        // The duration is compared as a number, so "2.0" also matches a text with more decimals.
        QTest::newRow("video with sound")
            << "video"
            << "2.0" << QStringList{"video", "audio"} << "h264" << 160 << "44100";
        QTest::newRow("sound") << "tone"
                               << "1.5" << QStringList{"audio"} << "pcm_s16le" << 0 << "22050";
        // A still picture is probed as a single video stream. The empty duration in this row means
        // that there must be none at all.
        QTest::newRow("picture") << "picture"
                                 << "" << QStringList{"video"} << "png" << 64 << "";
    }
    void probeReadsEveryKind() {
        QFETCH(QString, kind);
        QFETCH(QString, duration);
        QFETCH(QStringList, types);
        QFETCH(QString, firstCodec);
        QFETCH(int, width);
        QFETCH(QString, sampleRate);
        QString path = video;
        if (kind == "tone")
            path = orvane::testing::makeTone(dir, "tone.wav", 1.5, 1, 22050);
        else if (kind == "picture")
            path = orvane::testing::makePicture(dir, "still.png", 64, 48);
        const auto info = await(FFmpegRunner::instance().probe(path));
        QVERIFY(info);
        if (duration.isEmpty())
            QVERIFY(!info->duration);
        else
            QCOMPARE(info->duration->toDouble(), duration.toDouble());
        QStringList seen;
        for (const auto& s : info->streams)
            seen << s.type;
        QCOMPARE(seen, types);
        QCOMPARE(info->streams[0].codec, firstCodec);
        QCOMPARE(info->streams[0].width.value_or(0), width);
        const MediaStream* audio = info->firstStream("audio");
        // Without an audio stream this gives a null QString, which equals the empty text in the
        // table.
        QCOMPARE(audio ? audio->sampleRate.value_or("") : QString(), sampleRate);
        // The properties keep ffprobe's raw fields, including ones that have no member of their
        // own.
        QVERIFY(info->streams[0].properties.contains("codec_long_name"));
    }

    void probeKeepsTagsAndSideData() {
        // The rotation is written as side data only when the stream is copied.
        const QString turned = QDir(dir).filePath("turned.mp4");
        QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << video << "-c"
                                                         << "copy"
                                                         << "-metadata:s:v:0"
                                                         << "rotate=90"
                                                         << "-metadata:s:v:0"
                                                         << "language=fra" << turned));
        const auto info = await(FFmpegRunner::instance().probe(turned));
        QVERIFY(info);
        const auto& props = info->streams.at(0).properties;
        QCOMPARE(props.at("tags").at("language").get<std::string>(), std::string("fra"));
        QVERIFY(props.at("side_data_list").at(0).at("rotation").is_number());
        // Takes a quarter turn in either direction, as 90 % 180 and 270 % 180 are both 90.
        QCOMPARE(rotationOf(props) % 180, 90);
        // The stored picture is 160x90; a quarter turn swaps the sides to 90x160.
        QCOMPARE(displaySize(*info), (std::optional<std::pair<int, int>>{{90, 160}}));
    }

    void probeOfWhatCannotBeReadGivesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "nothing-here.mp4";
        QTest::newRow("garbage") << "garbage.bin";
        QTest::newRow("empty") << "empty.mp4";
    }
    void probeOfWhatCannotBeReadGivesNothing() {
        QFETCH(QString, name);
        orvane::testing::writeFile(dir, "garbage.bin", QByteArray(3000, '\x7f'));
        orvane::testing::writeFile(dir, "empty.mp4", {});
        // An unreadable file gives an empty result and no exception, unlike an ffprobe that cannot
        // be started.
        QVERIFY(!await(FFmpegRunner::instance().probe(QDir(dir).filePath(name))));
    }

    // Spaces, quotes, apostrophes, other scripts, a leading "-" and a colon, given relative to
    // the working folder, in and out of a run and through the probe.
    void awkwardNamesWork_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "my holiday clip.mp4";
        QTest::newRow("quotes") << "say \"cheese\".mp4";
        QTest::newRow("apostrophe") << "it's mine.mp4";
        QTest::newRow("other scripts") << "видео 動画.mp4";
        QTest::newRow("leading dash") << "-y.mp4";
        // ffmpeg would take the part before the colon for a protocol name.
        QTest::newRow("colon") << "take:2.mp4";
    }
    void awkwardNamesWork() {
        QFETCH(QString, name);
        const QString sub = QDir(dir).filePath("names");
        QDir().mkpath(sub);
        const QString old = QDir::currentPath();
        QDir::setCurrent(sub);
        QFile::remove(name);
        // QFile::copy does not overwrite, so from the second row on it does nothing and the
        // existing source.mp4 is used.
        QFile::copy(video, QDir(sub).filePath("source.mp4"));
        QString logs;
        QStringList args;
        args << "-y"
             << "-i" << mediaArg("source.mp4") << "-t"
             << "0.5"
             << "-c"
             << "copy" << mediaArg(name);
        const bool ok = await(runFFmpeg(args, logs));
        // The name is relative, so the probe has to come before the folder is switched back. It
        // gets the bare name, without mediaArg.
        const auto info = await(FFmpegRunner::instance().probe(name));
        // Restored ahead of the checks, because a failing one returns from the test and would
        // leave later tests in the wrong folder.
        QDir::setCurrent(old);
        QVERIFY2(ok, qPrintable(logs));
        QVERIFY(QFile::exists(QDir(sub).filePath(name)));
        QVERIFY(info);
        QCOMPARE(info->streams.size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(FfmpegRunnerTest)
#include "ffmpeg_runner_test.moc"
