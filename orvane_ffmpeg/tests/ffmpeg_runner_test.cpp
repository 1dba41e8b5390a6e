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
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace orvane::ffmpeg;
using orvane::testing::await;

namespace {

// An argument list that would run for as long as it is let.
QStringList endless() {
    QStringList args;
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

QCoro::Task<bool> runThenCancel(QStringList args, QString& logs, int afterMs) {
    QTimer::singleShot(afterMs, [] { FFmpegRunner::instance().cancelAll(); });
    co_return co_await runFFmpeg(std::move(args), logs);
}

QCoro::Task<bool> runLogged(QStringList args) {
    QString logs;
    co_return co_await runFFmpeg(std::move(args), logs);
}

} // namespace

// The runner against the real ffmpeg and ffprobe, on tiny files made for each test.
class FfmpegRunnerTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video; // 2 s, 160x90, with a 44.1 kHz tone

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 2.0);
        QVERIFY(!video.isEmpty());
    }

    void successfulRunLeavesTheLogAlone() {
        const QString out = fresh("wav");
        QString logs = "earlier";
        QStringList args;
        args << "-y"
             << "-i" << video << "-vn"
             << "-c:a"
             << "pcm_s16le" << out;
        QVERIFY(await(runFFmpeg(args, logs)));
        QCOMPARE(logs, QString("earlier"));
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
        auto cancelOnProgress = [&asked](qint64) {
            if (!std::exchange(asked, true))
                QTimer::singleShot(0, [] { FFmpegRunner::instance().cancelAll(); });
        };
        QVERIFY(!await(runFFmpeg(endless(), logs, cancelOnProgress)));
        QVERIFY(asked);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!logs.isEmpty());
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    // FFmpeg blocked opening a pipe nobody writes to never ends by itself; cancel still ends it.
    void cancelEndsARunThatWouldNeverFinish() {
        const QString fifo = QDir(dir).filePath("never.fifo");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString logs;
        QStringList args;
        args << "-y"
             << "-f"
             << "s16le"
             << "-i" << fifo << fresh("wav");
        QElapsedTimer t;
        t.start();
        QVERIFY(!await(runThenCancel(args, logs, 200)));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(FFmpegRunner::instance().runningCount(), 0);
    }

    void cancelOneLeavesTheOthers() {
        RunHandle a = await(FFmpegRunner::instance().start(endless()));
        RunHandle b = await(FFmpegRunner::instance().start(endless()));
        a->cancel();
        await(a->waitForEnd());
        QVERIFY(a->returnCode() != 0);
        QVERIFY(b->isRunning());
        FFmpegRunner::instance().cancelAll();
        await(b->waitForEnd());
        QVERIFY(b->returnCode() != 0);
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
        QTest::newRow("not a program") << QByteArray("ORVANE_FFMPEG") << "text";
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
        const QString message =
            (variable == "ORVANE_FFPROBE"
                 ? orvane::testing::awaitError(FFmpegRunner::instance().probe(video))
                 : orvane::testing::awaitError(runLogged(QStringList() << "-version")))
                .value_or(QString());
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
        QTest::newRow("video with sound")
            << "video"
            << "2.0" << QStringList{"video", "audio"} << "h264" << 160 << "44100";
        QTest::newRow("sound") << "tone"
                               << "1.5" << QStringList{"audio"} << "pcm_s16le" << 0 << "22050";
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
        QCOMPARE(audio ? audio->sampleRate.value_or("") : QString(), sampleRate);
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
        QCOMPARE(rotationOf(props) % 180, 90);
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
        QTest::newRow("colon") << "take:2.mp4";
    }
    void awkwardNamesWork() {
        QFETCH(QString, name);
        const QString sub = QDir(dir).filePath("names");
        QDir().mkpath(sub);
        const QString old = QDir::currentPath();
        QDir::setCurrent(sub);
        QFile::remove(name);
        QFile::copy(video, QDir(sub).filePath("source.mp4"));
        QString logs;
        QStringList args;
        args << "-y"
             << "-i" << mediaArg("source.mp4") << "-t"
             << "0.5"
             << "-c"
             << "copy" << mediaArg(name);
        const bool ok = await(runFFmpeg(args, logs));
        const auto info = await(FFmpegRunner::instance().probe(name));
        QDir::setCurrent(old);
        QVERIFY2(ok, qPrintable(logs));
        QVERIFY(QFile::exists(QDir(sub).filePath(name)));
        QVERIFY(info);
        QCOMPARE(info->streams.size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(FfmpegRunnerTest)
#include "ffmpeg_runner_test.moc"
