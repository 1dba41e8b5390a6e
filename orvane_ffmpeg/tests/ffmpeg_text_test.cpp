/*
 * Checks, with literal inputs, how FFmpeg's output text and ffprobe's JSON are turned into values,
 * and how paths are prepared for a command line or for sharing. Qt Test calls a slot ending in
 * _data first to fill a table, then runs the slot of the same name once per row, where QFETCH
 * reads the columns by name and type. The column names and types in both must therefore agree. The
 * share hook outlives a single call, so the test that installs one also clears it.
 */
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/media_information.h"
#include "orvane_ffmpeg/progress_reader.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"

#include <QDir>
#include <QTest>

using namespace orvane::ffmpeg;

// The parts of the runner that work on text alone: the error digest, the progress blocks
// and media arguments.
class FfmpegTextTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void lastErrorDigest_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("digest");
        // "Error " is 6 characters and 244 more make 250, which is over the 200 that a digest
        // keeps.
        const QString long250 = QString("Error ") + QString(244, 'x');
        const QString long300 = QString(300, 'y');
        // The expected text has neither the leading spaces nor the carriage return, so lines are
        // trimmed as well as split.
        QTest::newRow("line before a plain last line") << "a\n  Conversion failed!\r\nbye\n"
                                                       << "Conversion failed!";
        // The cut keeps 200 characters and then adds the ellipsis, so the result is 201 long.
        QTest::newRow("long error line is cut")
            << "ok\n" + long250 + "\nplain" << long250.left(200) + QChar(0x2026);
        QTest::newRow("200 characters stay whole")
            << "x\n" + long250.left(200) << long250.left(200);
        // The 200 limit applies to error lines alone: this 300-character fallback comes back
        // whole, and the blank line after it is passed over.
        QTest::newRow("no error line: last line, uncut") << "one\n" + long300 + "\n\n" << long300;
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only blanks") << " \n\t\r\n  \n"
                                     << "";
        QTest::newRow("capitals count") << "AN ERROR HERE\nfine"
                                        << "AN ERROR HERE";
        QTest::newRow("each word") << "x: Invalid data\ny: not found\nz: Cannot open\nw"
                                   << "z: Cannot open";
        QTest::newRow("latest error wins") << "first error\nsecond error\n"
                                           << "second error";
        // The stop message has no word like "error" or "failed", and an earlier line says
        // "Invalid", so it has to be recognised as an error line in its own right.
        QTest::newRow("a stopped run's own line")
            << "[png] Invalid PNG signature\nFFmpeg stopped making progress on a.mp4.\n"
            << "FFmpeg stopped making progress on a.mp4.";
    }
    void lastErrorDigest() {
        QFETCH(QString, log);
        QFETCH(QString, digest);
        QCOMPARE(lastError(log), digest);
    }

    void progressBlocks_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QList<qint64>>("times");
        // Both keys hold microseconds, despite the name out_time_ms. A block reports one time
        // although it carries both, and 1021678 becomes 1021 because the fraction is dropped, not
        // rounded.
        const QByteArray two = "frame=1\nout_time_us=40000\nout_time_ms=40000\nprogress=continue\n"
                               "out_time_us=1021678\nout_time_ms=1021678\nprogress=end\n";
        QTest::newRow("whole") << QByteArrayList{two} << QList<qint64>{40, 1021};
        QByteArrayList bytes;
        for (char c : two)
            bytes << QByteArray(1, c);
        // Keys, numbers and line ends are all split here, so the reader has to keep an unfinished
        // line from one feed to the next.
        QTest::newRow("a byte at a time") << bytes << QList<qint64>{40, 1021};
        // N/A gives no callback at all, rather than a time of 0.
        QTest::newRow("not yet known")
            << QByteArrayList{"out_time_us=N/A\nout_time_ms=N/A\nprogress=continue\n"}
            << QList<qint64>{};
        QTest::newRow("only the old name") << QByteArrayList{"out_time_ms=2500000\r\nprogress=end"
                                                             "\r\n"}
                                           << QList<qint64>{2500};
    }
    void progressBlocks() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QList<qint64>, times);
        // One reader takes all the chunks of a row, since its state between feeds is what is being
        // tested.
        ProgressReader reader;
        QList<qint64> seen;
        for (const auto& chunk : chunks)
            reader.feed(chunk, [&](qint64 ms) { seen << ms; });
        QCOMPARE(seen, times);
    }

    void mediaArgNeverLooksLikeAnOption() {
        QCOMPARE(mediaArg("/abs/-x.mp4"), QString("/abs/-x.mp4"));
        // Made absolute, the name starts with a slash instead of the dash that ffmpeg would take
        // for an option.
        QCOMPARE(mediaArg("-x.mp4"), QDir::current().absoluteFilePath("-x.mp4"));
        // Left relative, "a:" would read as a protocol prefix.
        QVERIFY(mediaArg("a:b.mp4").startsWith('/'));
    }

    // Each stream is read as the probe's whole answer, so the size it is shown at is checked
    // with its turn: a quarter turn shows 160x90 as 90x160.
    void rotation_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("rotation");
        QTest::newRow("none") << QByteArray("{}") << 0;
        // The tag may be a string, and the sign is dropped: -90 gives 90.
        QTest::newRow("rotate tag") << QByteArray(R"({"tags":{"rotate":"-90"}})") << 90;
        QTest::newRow("tag not a number, side data")
            << QByteArray(R"({"tags":{"rotate":"x"},"side_data_list":[{"rotation":-90}]})") << 90;
        // Entries without a rotation, entries that are not objects and rotations given as strings
        // are passed over; 180.4 then loses its fraction.
        QTest::newRow("first numeric side data")
            << QByteArray(R"({"side_data_list":[{"a":1},"x",{"rotation":"9"},{"rotation":180.4}]})")
            << 180;
        // ffprobe's angle of a display matrix of zeros.
        QTest::newRow("zero display matrix")
            << QByteArray(R"({"side_data_list":[{"side_data_type":"Display Matrix",)"
                          R"("rotation":-9223372036854775808}]})")
            << 0;
        // The positive counterpart of this number does not fit in a 32-bit int, so taking its
        // absolute value there would overflow.
        QTest::newRow("smallest 32-bit tag")
            << QByteArray(R"({"tags":{"rotate":"-2147483648"}})") << 0;
        // Converting 1e300 to an integer is undefined in C++, so the entry has to be skipped
        // before any cast.
        QTest::newRow("angle past any integer, then a real one")
            << QByteArray(R"({"side_data_list":[{"rotation":1e300},{"rotation":90}]})") << 90;
        // Whole turns are taken off: 450 - 360 = 90. The tag is a JSON number this time.
        QTest::newRow("a turn and a quarter") << QByteArray(R"({"tags":{"rotate":450}})") << 90;
    }
    void rotation() {
        QFETCH(QByteArray, stream);
        QFETCH(int, rotation);
        nlohmann::json entry = nlohmann::json::parse(stream.toStdString());
        QCOMPARE(rotationOf(entry), rotation);
        entry["codec_type"] = "video";
        entry["width"] = 160;
        entry["height"] = 90;
        nlohmann::json answer = nlohmann::json::object();
        answer["streams"] = nlohmann::json::array({entry});
        const auto info = parseMediaInformation(QByteArray::fromStdString(answer.dump()));
        QVERIFY(info);
        const auto size = displaySize(*info);
        QVERIFY(size);
        // 90 % 180 is not zero, so the sides swap; 0 and 180 both leave 0 and keep 160x90.
        QCOMPARE(*size, rotation % 180 ? std::pair(90, 160) : std::pair(160, 90));
    }

    void nesting_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("within");
        QTest::newRow("64 levels") << QByteArray(64, '[') + QByteArray(64, ']') << true;
        QTest::newRow("65 levels") << QByteArray(65, '[') + QByteArray(65, ']') << false;
        // Nothing is closed here: depth is counted from the openers alone, without needing valid
        // JSON.
        QTest::newRow("objects count") << QByteArray(R"({"a":)").repeated(65) << false;
        QTest::newRow("brackets in a text do not")
            << "[\"" + QByteArray(100, '[') + "\\\"{\"]" << true;
        QTest::newRow("closers never go below the top")
            << QByteArray(100, ']') + QByteArray(64, '[') << true;
    }
    void nesting() {
        QFETCH(QByteArray, text);
        QFETCH(bool, within);
        QCOMPARE(jsonNestsWithin(text.constBegin(), text.constEnd()), within);
    }

    void probeDocumentsThatAreNotOnes() {
        QVERIFY(!parseMediaInformation("not json"));
        QVERIFY(!parseMediaInformation("[1,2]"));
        // An object with fields missing is still an answer; the absent values stay unset instead
        // of becoming zero.
        const auto info = parseMediaInformation(R"({"streams":[{"codec_type":"audio"}]})");
        QVERIFY(info);
        QVERIFY(!info->duration);
        QCOMPARE(info->streams.size(), size_t(1));
        QVERIFY(!info->streams[0].sampleRate);
        // Read whole, this one overflowed the stack in its first copy.
        QVERIFY(
            !parseMediaInformation(R"({"format":)" + orvane::testing::deeplyNestedJson() + "}"));
    }

    void shareReadyGivesThePathBack() {
        QCOMPARE(orvane::testing::await(whatsappReady("/x/y z.mp4")), QString("/x/y z.mp4"));
        QCOMPARE(orvane::testing::await(shareReady("/a.mp4")), QString("/a.mp4"));
        // The path is taken by value, so the coroutine's frame holds its own copy while it runs.
        setShareReadyHook([](QString p) -> QCoro::Task<QString> { co_return p + ".ready"; });
        QCOMPARE(orvane::testing::await(shareReady("/a.mp4")), QString("/a.mp4.ready"));
        // An empty hook brings back the plain behaviour, which the next line confirms; left
        // installed, it would change later shareReady calls in this process.
        setShareReadyHook({});
        QCOMPARE(orvane::testing::await(shareReady("/a.mp4")), QString("/a.mp4"));
    }
};

QTEST_GUILESS_MAIN(FfmpegTextTest)
#include "ffmpeg_text_test.moc"
