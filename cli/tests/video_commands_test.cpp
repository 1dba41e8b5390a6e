/*
 * Runs the video-edit, trim, frame and captions commands through cli() on videos made for the
 * test, then probes the results or reads back their frame numbers. The setup makes one 3 s clip
 * that several cases read, so no case may write over it. The frame case makes its own numbered
 * sources and leaves them in the shared folder for later rows; its table gives the frames expected
 * for each span and whether the cut is copied or re-encoded. The last case passes wrong arguments
 * and checks the code, the message and the empty output.
 */
#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <numeric>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

namespace {

// A failed probe becomes a default MediaInformation, so callers can read from the result directly;
// seconds() below turns a missing duration into -1, which no length check here accepts.
orvane::ffmpeg::MediaInformation probed(const QString& path) {
    return orvane::testing::await(orvane::ffmpeg::FFmpegRunner::instance().probe(path))
        .value_or(orvane::ffmpeg::MediaInformation{});
}

double seconds(const QString& path) {
    return probed(path).duration.value_or("-1").toDouble();
}

} // namespace

// The trim and captions commands in process, on tiny videos (the caption strips need the GUI
// application that QTEST_MAIN makes).
class VideoCommandsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video; // 3 s, 320x180, with a tone

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 3.0, true, 320, 180);
        QVERIFY(!video.isEmpty());
    }

    void videoEditRunsTheEditorsDone() {
        const QString draft = orvane::testing::writeFile(
            dir, "draft.json",
            R"({"start": 500, "end": 2500, "mirror": "selfie", "turns": 1,
                "captions": [{"text": "Hi", "color": 4294901760, "boxed": true, "size": 2,
                              "x": 0.5, "y": 0.2}]})");
        const QString out = QDir(dir).filePath("edited.mp4");
        Outcome o = cli({"video-edit", video, draft, out, "--format", "h264"});
        QCOMPARE(o.code, int(Done));
        QCOMPARE(o.out.trimmed(), out);
        const auto info = probed(out);
        QVERIFY(std::abs(info.duration.value_or("-1").toDouble() - 2.0) < 0.15);
        const auto* picture = info.firstStream("video");
        QVERIFY(picture);
        // The single turn swaps the sides of the 320x180 clip, so the width is now its old height.
        QCOMPARE(picture->width, std::optional<int>(180));
        QCOMPARE(picture->codec, QString("h264"));
        QVERIFY(!QFile::exists(out + ".part"));

        // A draft that is not a JSON object leaves OUT alone.
        const QString bad = orvane::testing::writeFile(dir, "bad.json", "[1, 2");
        const Outcome failed = cli({"video-edit", video, bad, out});
        QCOMPARE(failed.code, int(Failed));
        QVERIFY(QFile::exists(out));
        // Naming the source as OUT is refused as wrong use, which also keeps the clip whole for
        // the cases that follow.
        QCOMPARE(cli({"video-edit", video, draft, video}).code, int(WrongUse));
    }

    // A trim keeps the frames the player showed at its start and end, both kept, in the copy
    // (trim alone) and in the re-encoding (words on the picture), at each rate.
    void videoEditKeepsTheFramesChosen_data() {
        // The first and last columns are frame numbers, both included. A time belongs to the last
        // frame that has begun by then: at 25 a second a frame lasts 40 ms, so 1010 / 40 = 25.25
        // gives frame 25 and 2010 / 40 = 50.25 gives frame 50.
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("words");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("codec");  // h264: copied; mpeg4: re-encoded
        QTest::addColumn<double>("seconds"); // of the source
        // 25 a second: frame 25 shows from 1000 ms, frame 50 from 2000 ms.
        QTest::newRow("25, between frames")
            << "25" << false << 1010 << 2010 << false << 25 << 50 << "mpeg4" << 4.0;
        QTest::newRow("25, words")
            << "25" << false << 1010 << 2010 << true << 25 << 50 << "mpeg4" << 4.0;
        // Keyframe 24, and nothing after frame 35 is needed to show it: a copy.
        QTest::newRow("25, copied")
            << "25" << false << 960 << 1410 << false << 24 << 35 << "h264" << 4.0;
        // 30 a second: frame 30 shows from 1000 ms to 1033.3, frame 60 from 2000 ms.
        QTest::newRow("30, between frames")
            << "30" << false << 1033 << 2033 << false << 30 << 60 << "mpeg4" << 4.0;
        QTest::newRow("30, words")
            << "30" << false << 1033 << 2033 << true << 30 << 60 << "mpeg4" << 4.0;
        // Frame 36 starts at exactly 1200 ms, and 1570 falls in frame 47, which shows from 1566.7
        // ms.
        QTest::newRow("30, copied")
            << "30" << false << 1200 << 1570 << false << 36 << 47 << "h264" << 4.0;
        // 29.97 a second: frame 30 shows from 1001 ms to 1034.4, frame 60 from 2002 ms.
        QTest::newRow("29.97, between frames")
            << "30000/1001" << false << 1034 << 2035 << false << 30 << 60 << "mpeg4" << 4.0;
        QTest::newRow("29.97, words")
            << "30000/1001" << false << 1034 << 2035 << true << 30 << 60 << "mpeg4" << 4.0;
        // Frame 36 shows from 1201.2 ms, so 1202 is already inside it, while the 1200 used at 30 a
        // second would still be frame 35. Frame 47 shows from 1568.2 ms.
        QTest::newRow("29.97, copied")
            << "30000/1001" << false << 1202 << 1570 << false << 36 << 47 << "h264" << 4.0;
        // Variable: frame 25 shows from 990 ms, 26 from 1040, 50 from 2000, 51 from 2030.
        QTest::newRow("variable, between frames")
            << "25" << true << 1000 << 2010 << false << 25 << 50 << "mpeg4" << 4.0;
        QTest::newRow("variable, words")
            << "25" << true << 1000 << 2010 << true << 25 << 50 << "mpeg4" << 4.0;
        QTest::newRow("variable, copied")
            << "25" << true << 960 << 1410 << false << 24 << 35 << "h264" << 4.0;
        // Late in a longer file, where only the packets around the span are listed: frame 150
        // shows from 6000 ms, 200 from 8000; keyframe 144 and nothing after 155 to show it.
        QTest::newRow("25, late, between frames")
            << "25" << false << 6010 << 8010 << false << 150 << 200 << "mpeg4" << 12.0;
        // 5760 / 40 = 144 exactly, the keyframe, and 6210 / 40 = 155.25 gives frame 155.
        QTest::newRow("25, late, copied")
            << "25" << false << 5760 << 6210 << false << 144 << 155 << "h264" << 12.0;
    }
    void videoEditKeepsTheFramesChosen() {
        QFETCH(QString, rate);
        QFETCH(bool, variable);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, words);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, codec);
        // From here on this local hides the helper seconds(). It is the length of the source, not
        // of the cut.
        QFETCH(double, seconds);
        // Rows with the same rate, timing and length share one source: 30000/1001 for 4 s becomes
        // numbered-30000-1001-4.mp4. The slash has to go because it would split the name into
        // folders, and QString(rate) is a copy because replace() changes its string in place.
        const QString name = QString("numbered-%1%2-%3.mp4")
                                 .arg(QString(rate).replace('/', '-'))
                                 .arg(variable ? "-vfr" : "")
                                 .arg(seconds);
        QString source = QDir(dir).filePath(name);
        if (!QFile::exists(source))
            source = orvane::testing::makeNumberedVideo(dir, name, rate, variable, seconds);
        QVERIFY(!source.isEmpty());
        // Small words at the top, clear of the bars' middle where the numbers are read.
        const QString captions =
            words ? R"(, "captions": [{"text": "Hi", "size": 0.5, "x": 0.5, "y": 0.05}])" : "";
        // The captions text brings its own leading comma, so the draft is valid JSON with or
        // without it.
        const QString draft = orvane::testing::writeFile(
            dir, "frames.json",
            QString(R"({"start": %1, "end": %2%3})").arg(start).arg(end).arg(captions).toUtf8());
        const QString out = QDir(dir).filePath("frames.mp4");
        // MPEG-4, so the codec tells a re-encoded cut from a copied one.
        const Outcome o = cli({"video-edit", source, draft, out, "--format", "mpeg4"});
        QCOMPARE(o.code, int(Done));

        // Both ends count, hence the + 1: frames 25 to 50 are 26 numbers.
        std::vector<int> expected(std::size_t(last - first + 1));
        std::iota(expected.begin(), expected.end(), first);
        // Comparing the whole list catches a dropped, doubled or misplaced frame, which a length
        // check with a tolerance could let through.
        QCOMPARE(orvane::testing::frameNumbers(out), expected);
        QCOMPARE(orvane::testing::hiddenPictures(out), 0);
        // QCOMPARE leaves the function on a mismatch, so by this line the frames have been read
        // from OUT and it is known to hold a video stream.
        QCOMPARE(probed(out).firstStream("video")->codec, codec);
    }

    // The cut goes where it is asked to go, like every other command's result.
    void trimWritesTheCutWhereAsked() {
        const QString cut = QDir(dir).filePath("cut.mp4");
        // Bare numbers are milliseconds, so 500 to 2000 gives 1.5 s.
        Outcome o = cli({"trim", video, cut, "500", "2000"});
        QCOMPARE(o.code, int(Done));
        QCOMPARE(o.out, cut + '\n');
        QVERIFY(std::abs(seconds(cut) - 1.5) < 0.15);
        QVERIFY(probed(cut).firstStream("audio"));

        // The same cut in seconds and as a clock.
        const QString again = QDir(dir).filePath("again.mp4");
        o = cli({"trim", video, again, "0.5s", "0:02"});
        QCOMPARE(o.code, int(Done));
        QVERIFY(std::abs(seconds(again) - 1.5) < 0.15);

        // Past the end: said, with the length, and nothing written.
        const QString past = QDir(dir).filePath("past.mp4");
        o = cli({"trim", video, past, "0", "999999"});
        QCOMPARE(o.code, int(WrongUse));
        QVERIFY2(
            o.err.startsWith("The end (999.999 s) is after the end of " + video + ", which lasts "),
            qPrintable(o.err));
        QVERIFY(!QFile::exists(past));
        o = cli({"frame", video, "999999", QDir(dir).filePath("past.png")});
        QCOMPARE(o.code, int(WrongUse));
        QVERIFY2(o.err.startsWith("999.999 s is past the end of " + video), qPrintable(o.err));

        const QString silent = QDir(dir).filePath("silent.mp4");
        // The option stands before the file names here and after them in the next run. Both places
        // are read, since that run is refused only for the repeat.
        o = cli({"trim", "--mute", video, silent, "0", "1000"});
        QCOMPARE(o.code, int(Done));
        QVERIFY(!probed(silent).firstStream("audio"));

        o = cli({"trim", video, silent, "0", "1000", "--mute", "--mute"});
        QCOMPARE(o.code, int(WrongUse));
        QCOMPARE(o.err.section('\n', 0, 0), QString("--mute is given twice."));

        // The words are well formed, so a missing source is a failure and not wrong use. The
        // message gives the file's name without its folder.
        o = cli({"trim", QDir(dir).filePath("gone.mp4"), cut, "0", "1000"});
        QCOMPARE(o.code, int(Failed));
        QCOMPARE(o.err, QString("Could not trim the video: there is no file gone.mp4.\n"));
    }

    void captionsShowProgressAndPrintTheVideo() {
        const QString lines =
            orvane::testing::writeFile(dir, "lines.json",
                                       R"([{"start": 1200, "end": 2400, "text": "Hello there"},
                {"start": 2000, "end": "soon", "text": "unreadable"},
                {"start": 9000, "end": 9500, "text": "after the span"}])");
        // Here --to lies past the 3 s of the video and is accepted, unlike the end of a trim. The
        // result keeps the video's full length.
        const Outcome o = cli({"captions", video, lines, "--from", "1000", "--to", "4000"});
        QCOMPARE(o.code, int(Done));
        const QString out = o.out.trimmed();
        QVERIFY(out != video && QFile::exists(out));
        QVERIFY(std::abs(seconds(out) - 3.0) < 0.15);
        // Only the entry whose end is not a number is counted. The one at 9000 ms can be read but
        // lies outside the span, and the message still says 1.
        QVERIFY2(o.err.startsWith("Left out 1 entry without"), qPrintable(o.err));
        QVERIFY2(o.err.contains("  0%  Adding captions\n"), qPrintable(o.err));
        QVERIFY(o.err.endsWith("100%  Putting the video together\n"));
    }

    void captionsOutsideTheVideoLeaveItAlone() {
        const QString lines = orvane::testing::writeFile(
            dir, "late.json", R"([{"start": 9000, "end": 9500, "text": "after"}])");
        const Outcome o = cli({"captions", video, lines, "--to", "3000"});
        QCOMPARE(o.code, int(Done));
        // With nothing to draw the run still succeeds and prints the source's own path, so a
        // caller can use the printed path in either case.
        QCOMPARE(o.out, video + "\n");
        QCOMPARE(o.err, QString("No line shows within the video, so it is unchanged.\n"));
    }

    // Nothing here makes v.mp4, so the rows of wrong use are settled by the words alone.
    void wrongWordsSayWhy_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("trim backwards") << QStringList{"trim", "v.mp4", "o.mp4", "2000", "1000"}
                                        << int(WrongUse) << "The end must be after the start.";
        // A bare number must be whole milliseconds: 1.5 is refused, while the trim case above gets
        // 0.5s accepted with its unit.
        QTest::newRow("trim time in seconds") << QStringList{"trim", "v.mp4", "o.mp4", "1.5", "3"}
                                              << int(WrongUse) << "The time must be 0 or more";
        QTest::newRow("trim unknown option")
            << QStringList{"trim", "v.mp4", "o.mp4", "0", "9", "--loud"} << int(WrongUse)
            << "There is no option --loud.";
        QTest::newRow("captions --to without value")
            << QStringList{"captions", "v.mp4", "l.json", "--to"} << int(WrongUse)
            << "--to needs a value.";
        // The -5 is taken as the value of --from and not as an option, so the complaint is about
        // the time.
        QTest::newRow("captions negative from")
            << QStringList{"captions", "v.mp4", "l.json", "--from", "-5"} << int(WrongUse)
            << "The time must be 0 or more";
        // Equal times are refused as well, because a span from 500 to 500 is empty.
        QTest::newRow("captions to before from")
            << QStringList{"captions", "v.mp4", "l.json", "--from", "500", "--to", "500"}
            << int(WrongUse) << "The end must be after the start.";
        QTest::newRow("captions lines missing")
            << QStringList{"captions", "v.mp4", "missing.json"} << int(Failed) << "Could not read";
        QTest::newRow("captions lines not a list")
            << QStringList{"captions", "v.mp4", "object.json"} << int(Failed)
            << "object.json must hold a JSON array of lines";
    }
    void wrongWordsSayWhy() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        orvane::testing::writeFile(dir, "object.json", R"({"start": 0, "end": 5, "text": "x"})");
        // Names ending in .json are pointed into the test folder, where object.json exists and
        // missing.json does not. Only the local copy from QFETCH changes, not the table row.
        for (QString& word : arguments)
            if (word.endsWith(".json"))
                word = QDir(dir).filePath(word);
        const Outcome o = cli(arguments);
        QCOMPARE(o.code, code);
        QVERIFY2(o.err.contains(says), qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
    }
};

QTEST_MAIN(VideoCommandsTest)
#include "video_commands_test.moc"
