/*
 * Checks the job that lays caption strips over a video, from its small planning helpers up to
 * whole runs with the real ffmpeg. The helper tests pin exact texts, piece lengths, schedules and
 * labels on made-up input. The whole-job tests make a video, start the job with a strip maker that
 * paints plain white, cancel it from a timer and run it again, then compare files, labels and
 * decoded frames. These tests share one work folder and the single FFmpegRunner, so each expects
 * no other job's folder or run to be left over.
 */
#include "orvane_ffmpeg/caption_video.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace orvane::ffmpeg;
using namespace orvane::ffmpeg::captions;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

constexpr int videoWidth = 320;
constexpr int videoHeight = 180;
constexpr int stripHeight = 64;
// 180 - 64 = 116, so the strip fills the bottom rows 116 to 179 of the frame.
constexpr int stripTop = videoHeight - stripHeight;

// A strip that is easy to find in a frame: opaque white for any words, clear for none.
QCoro::Task<QByteArray> solidStrip(QString text) {
    // A TGA file is an 18-byte header followed by the pixels. Header bytes not set here stay zero,
    // which means no id, no colour map and an origin of 0,0.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    // Sizes are little-endian 16-bit values: 320 is 0x140, so the low byte is 0x40 and the high
    // byte 1. The height of 64 fits its low byte, and byte 15 stays zero; a strip of 256 rows or
    // more would need it set as well.
    tga[12] = char(videoWidth & 0xff);
    tga[13] = char(videoWidth >> 8);
    tga[14] = char(stripHeight);
    tga[16] = 32;
    // Eight alpha bits, and rows that run from the top down.
    tga[17] = 0x28;
    // 320 × 64 pixels of four bytes each. With all four at 0xff a pixel is opaque white, with all
    // four at zero fully transparent.
    tga += QByteArray(videoWidth * stripHeight * 4, text.isEmpty() ? '\0' : '\xff');
    co_return tga;
}

// Asks ffprobe for the bare number of seconds, with no key or section name around it. Output that
// is no number, or none at all, reads as 0, which fails the callers' comparison.
double probeSeconds(const QString& path) {
    QProcess probe;
    probe.start("ffprobe", QStringList() << "-v"
                                         << "error"
                                         << "-show_entries"
                                         << "format=duration"
                                         << "-of"
                                         << "csv=p=0" << path);
    probe.waitForFinished(30000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

QImage frameAt(const QString& video, double seconds, const QString& png) {
    // With -ss ahead of -i ffmpeg seeks in the input and does not decode everything before that
    // time.
    orvane::testing::runFfmpeg(QStringList()
                               << "-ss" << QString::number(seconds) << "-i" << video << "-frames:v"
                               << "1" << png);
    return QImage(png);
}

// Whether the middle of the strip's place in `frame` is white.
bool showsStrip(const QImage& frame) {
    // Looks at the one pixel at 160, 148. The threshold of 230 instead of 255 leaves room for what
    // lossy encoding does to white.
    const QRgb c = frame.pixel(videoWidth / 2, stripTop + stripHeight / 2);
    return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230;
}

// Passed as the last argument of captionVideo, which bounds the ffmpeg runs going at once. With
// one run the minutes are made in order, so a test can tell which of them a stop will hit.
constexpr int onePass = 1;

// The MD5 of each decoded picture of `video`, in order, with its time.
QByteArray frameSums(const QString& video) {
    QProcess ff;
    ff.start("ffmpeg", QStringList() << "-v"
                                     << "error"
                                     << "-i" << video << "-map"
                                     << "0:v"
                                     << "-f"
                                     << "framemd5"
                                     << "-");
    if (!ff.waitForFinished(60000))
        return {};
    QByteArray sums;
    // Lines with a leading # are the header of the listing, not pictures. Each line kept gets its
    // newline back, so counting newlines counts frames.
    for (const QByteArray& line : ff.readAllStandardOutput().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            sums += line + '\n';
    return sums;
}

QStringList jobFolders() {
    // Gives bare folder names, which callers join to workFolder(). Those that take the first one
    // rely on a single job having a folder at that moment.
    return QDir(workFolder()).entryList(QStringList() << "captions-*", QDir::Dirs);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name, which then runs once per row.
class CaptionVideoTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        // Every list the job writes then names paths with an apostrophe.
        const QString temp = env.path("it's temp");
        QDir().mkpath(temp);
        // Has to come before any job starts, and the folder must exist by then. The check below
        // proves that the work folder really lies under the new path; if it fails, Qt Test runs
        // none of the tests.
        qputenv("TMPDIR", QFile::encodeName(temp));
        QVERIFY(workFolder().contains("it's temp"));
    }

    void fingerprintIsSignedHexFnv1a_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fingerprint");
        // With no bytes to hash the result is the 64-bit FNV offset basis, 0xcbf29ce484222325. Its
        // top bit is set, so as a signed number it is negative and prints as a minus sign and its
        // distance from 2^64.
        QTest::newRow("empty") << ""
                               << "-340d631b7bdddcdb";
        QTest::newRow("ascii") << "foobar"
                               << "-7a6bbe8e08c69818";
        // Positive, and with fewer than 16 digits: no leading zeros; UTF-8 bytes are hashed.
        QTest::newRow("utf-8") << QString::fromUtf8("é") << "ac21707b7181e01";
    }
    void fingerprintIsSignedHexFnv1a() {
        QFETCH(QString, text);
        QFETCH(QString, fingerprint);
        QCOMPARE(captions::fingerprint(text), fingerprint);
    }

    void jobTextNamesEverythingThatChangesThePicture() {
        const std::vector<CaptionLine> lines{{1000ms, 2000ms, "a|b"}, {3000ms, 4500ms, "c"}};
        // The 60000 is not among the arguments; it equals the length of a full piece in
        // milliseconds. Caption text goes in as it is, so its own | is not escaped.
        QCOMPARE(jobText("/v/clip.mp4", 1234, 1700000000123, 696, lines),
                 QString("/v/clip.mp4|1234|1700000000123|696|60000|1000-2000-a|b|3000-4500-c"));
    }

    void piecesAreWholeMinutes_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::newRow("under a minute") << qint64(59500) << QList<qint64>{59500};
        // A length that is a whole number of minutes must not leave an empty piece at the end.
        QTest::newRow("exactly a minute") << qint64(60000) << QList<qint64>{60000};
        QTest::newRow("two and a half") << qint64(150000) << QList<qint64>{60000, 60000, 30000};
    }
    void piecesAreWholeMinutes() {
        QFETCH(qint64, length);
        QFETCH(QList<qint64>, lengths);
        const std::vector<Piece> all = pieces(TimeMs(length));
        // A wrong count ends the test here, which keeps the indexing below within the vector.
        QCOMPARE(int(all.size()), lengths.size());
        for (int i = 0; i < lengths.size(); ++i) {
            QCOMPARE(all[size_t(i)].start, TimeMs(60000 * i));
            QCOMPARE(all[size_t(i)].length, TimeMs(lengths[i]));
        }
    }

    void aLineAcrossAMinuteShowsInBothPieces() {
        const std::vector<CaptionLine> lines{{10s, 20s, "early"}, {50s, 70s, "across"}};
        // The line is cut at the end of the piece: 50 to 70 s becomes 50 to 60 s.
        QCOMPARE(linesOfPiece(lines, 0s, 60s),
                 (std::vector<CaptionLine>{{10s, 20s, "early"}, {50s, 60s, "across"}}));
        // Times count from the start of the piece, so the rest of the line, 60 to 70 s, becomes 0
        // to 10 s.
        QCOMPARE(linesOfPiece(lines, 60s, 120s), (std::vector<CaptionLine>{{0s, 10s, "across"}}));
        QVERIFY(linesOfPiece(lines, 120s, 150s).empty());
    }

    // A line starts when the one before it ends at the earliest; one wholly covered is left
    // out; gaps show the blank strip; the list ends with a blank second and a blank closing
    // entry.
    void overlappingLinesFollowEachOther() {
        const std::vector<CaptionLine> lines{{1000ms, 3000ms, "A"},
                                             {2000ms, 5000ms, "B"},
                                             {2500ms, 4000ms, "covered"},
                                             {6000ms, 7000ms, "D"}};
        // Each entry is a position in `lines`, or nothing for the blank strip, and how long it
        // shows. A takes 1000 to 3000 ms, so B has only 3000 to 5000 left; "covered" ends at 4000
        // and drops out. D follows after a blank second and keeps position 3, since dropped lines
        // do not renumber the rest.
        const std::vector<StripShow> expected{
            {std::nullopt, 1000ms},      {0, 2000ms}, {1, 2000ms},
            {std::nullopt, 1000ms},      {3, 1000ms}, {std::nullopt, 1000ms},
            {std::nullopt, std::nullopt}};
        QCOMPARE(stripSchedule(lines), expected);
        // A line from the piece's very start needs no blank before it.
        QCOMPARE(stripSchedule({{0ms, 500ms, "X"}}).front(), (StripShow{0, 500ms}));
    }

    void concatListQuotesApostrophes() {
        const QByteArray list = concatList({{"/tmp/it's here/p0-0.tga", 1500ms},
                                            {"/tmp/blank.tga", 1000ms},
                                            {"/tmp/blank.tga", std::nullopt}});
        // Inside single quotes the concat list has no escape, so an apostrophe closes the quote,
        // stands escaped on its own and opens the quote again. An entry without a time gets no
        // duration line.
        QCOMPARE(list, QByteArray("file '/tmp/it'\\''s here/p0-0.tga'\n"
                                  "duration 1.500\n"
                                  "file '/tmp/blank.tga'\n"
                                  "duration 1.000\n"
                                  "file '/tmp/blank.tga'\n"));
    }

    void labelsTellTheMinuteAndTheTimeLeft_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("madeSeconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("one piece") << 0 << 1 << QList<qint64>{} << "Adding captions";
        QTest::newRow("nothing made yet")
            << 2 << 5 << QList<qint64>{} << "Adding captions: minute 3 of 5";
        // Pieces count from 0 but labels from 1. Two pieces are still to make, the current one
        // included, at 20 s each: 40 s.
        QTest::newRow("under a minute left") << 1 << 3 << QList<qint64>{20}
                                             << "Adding captions: minute 2 of 3 · about a "
                                                "minute left";
        // 50 s × 3 pieces = 2.5 min: two whole minutes, said as "about 3".
        QTest::newRow("minutes left")
            << 1 << 4 << QList<qint64>{50} << "Adding captions: minute 2 of 4 · about 3 min left";
        // Only the last three pieces count: a slow first one is forgotten.
        QTest::newRow("last three") << 4 << 6 << QList<qint64>{600, 10, 10, 10}
                                    << "Adding captions: minute 5 of 6 · about a minute left";
    }
    // In the last row two pieces are left at 10 s each, so 20 s. If the 600 s piece counted, the
    // average would be 157.5 s and the label would speak of several minutes.
    void labelsTellTheMinuteAndTheTimeLeft() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QList<qint64>, madeSeconds);
        QFETCH(QString, label);
        std::vector<TimeMs> made;
        for (qint64 s : madeSeconds)
            made.push_back(TimeMs(s * 1000));
        QCOMPARE(pieceLabel(index, count, made), label);
    }

    void jobsWithoutWorkFailWithASentence() {
        const QString video =
            orvane::testing::makeVideo(dir, "short.mp4", 1.0, false, videoWidth, videoHeight);
        // Neither line can show: one has only spaces for text, the other starts and ends at 800
        // ms. The video itself is sound, so the captions are the only possible cause of the error.
        const std::vector<CaptionLine> blank{{0ms, 500ms, "  "}, {800ms, 800ms, "empty span"}};
        QCOMPARE(awaitError(captionVideo(video, blank, {}, solidStrip, stripTop)),
                 std::optional<QString>("There are no captions to add."));
        const std::vector<CaptionLine> one{{0ms, 500ms, "hi"}};
        const QString garbage = orvane::testing::writeFile(dir, "junk.mp4", QByteArray(999, 'j'));
        QCOMPARE(awaitError(captionVideo(garbage, one, {}, solidStrip, stripTop)),
                 std::optional<QString>("Could not read how long the video is."));
        // Both refusals must leave no job folder behind, or later tests would take it for their
        // own.
        QVERIFY(jobFolders().isEmpty());
    }

    // The whole job on a 150 s video in a single pass (as on a machine of two cores): stopped in
    // its second minute, run again, it goes on from the second minute without remaking the
    // first, and ends with the full video and its sound.
    void aStoppedJobResumesWhereItStopped() {
        const QString video =
            orvane::testing::makeVideo(dir, "long's.mp4", 150.0, true, videoWidth, videoHeight, 10);
        QVERIFY(!video.isEmpty());
        const std::vector<CaptionLine> lines{
            {10s, 20s, "one"}, {50s, 70s, "two"}, {130s, 140s, "three"}};

        // First run: stopped as soon as the second minute is being written.
        QStringList labels;
        QTimer stopper;
        stopper.setInterval(1);
        // Runs from the event loop while the job is awaited. Parts count from 0, so part-0001 is
        // the second minute; asking for a running ffmpeg as well avoids cancelling when there is
        // nothing to stop.
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            const QStringList folders = jobFolders();
            if (!folders.isEmpty() &&
                QDir(workFolder()).exists(folders.first() + "/part-0001.mp4") &&
                FFmpegRunner::instance().runningCount() > 0)
                FFmpegRunner::instance().cancelAll();
        });
        stopper.start();
        // Progress comes many times under one label, so only changes of label are kept.
        const CaptionProgress watch = [&](double, const QString& label) {
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
        };
        const auto error =
            awaitError(captionVideo(video, lines, watch, solidStrip, stripTop, onePass));
        // Were the timer left on, it would cancel the second run too once that writes part-0001.
        stopper.stop();
        QVERIFY2(error && error->startsWith("Could not add the captions"),
                 qPrintable(error.value_or("no error")));
        QCOMPARE(labels.first(), "Adding captions: minute 1 of 3");

        QCOMPARE(jobFolders().size(), 1);
        const QDir job(QDir(workFolder()).filePath(jobFolders().first()));
        // The .ok file beside a part marks it as finished. A part without one, like part-0001
        // here, is made again.
        QVERIFY(job.exists("part-0000.mp4") && job.exists("part-0000.mp4.ok"));
        QVERIFY(!job.exists("part-0001.mp4.ok"));
        QVERIFY(job.exists("blank.tga"));
        // The strips of the piece that was cut short are cleared away. The pattern does not match
        // the parts, whose names go on with "pa".
        QCOMPARE(job.entryList(QStringList() << "p1*", QDir::Files), QStringList());
        QFile encoder(job.filePath("encoder.txt")), decoder(job.filePath("decoder.txt"));
        QVERIFY(encoder.open(QIODevice::ReadOnly) && decoder.open(QIODevice::ReadOnly));
        QCOMPARE(encoder.readAll(), QByteArray("mpeg4"));
        QCOMPARE(decoder.readAll(), QByteArray("sw"));
        const QDateTime firstMade = QFileInfo(job.filePath("part-0000.mp4")).lastModified();

        // Second run: the same job.
        labels.clear();
        // These two are filled from inside the callback, because the job's folder is gone by the
        // time captionVideo returns.
        QDateTime firstMadeLater;
        double lastPieceSeconds = 0;
        const CaptionProgress watchAgain = [&](double fraction, const QString& label) {
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
            if (label == "Putting the video together") {
                // On failure this leaves only the callback, not the test, but the test is still
                // marked as failed.
                QCOMPARE(fraction, 1.0);
                firstMadeLater = QFileInfo(job.filePath("part-0000.mp4")).lastModified();
                lastPieceSeconds = probeSeconds(job.filePath("part-0002.mp4"));
            }
        };
        const QString out =
            await(captionVideo(video, lines, watchAgain, solidStrip, stripTop, onePass));
        // Minute 2 comes without a time left although minute 1 is finished: only pieces made in
        // this run feed the estimate. Once minute 2 is made, minute 3 has one.
        QCOMPARE(labels, QStringList() << "Adding captions: minute 2 of 3"
                                       << "Adding captions: minute 3 of 3 · about a minute left"
                                       << "Putting the video together");
        // An unchanged modification time shows that the first minute was reused and not written
        // again.
        QCOMPARE(firstMadeLater, firstMade);
        QVERIFY2(std::abs(lastPieceSeconds - 30.0) < 0.2,
                 qPrintable(QString::number(lastPieceSeconds)));
        QVERIFY(!job.exists());

        const auto info = await(FFmpegRunner::instance().probe(out));
        QVERIFY(info);
        QVERIFY2(std::abs(info->duration.value_or("0").toDouble() - 150.0) < 0.3,
                 qPrintable(*info->duration));
        QCOMPARE(info->firstStream("video")->codec, QString("mpeg4"));
        QVERIFY(info->firstStream("audio"));

        // The strips show exactly while their lines do, across the minute boundary too.
        const QList<std::pair<double, bool>> checks{
            {5, false}, {15, true}, {30, false}, {55, true}, {65, true}, {75, false}, {135, true}};
        // 55 and 65 s lie on either side of the cut at 60 s, within the line from 50 to 70 s, so
        // they come from different parts. 135 s falls in the third part.
        for (const auto& check : checks) {
            const QImage frame = frameAt(out, check.first, QDir(dir).filePath("f.png"));
            QVERIFY(!frame.isNull());
            QVERIFY2(showsStrip(frame) == check.second, qPrintable(QString::number(check.first)));
        }
    }

    // Cores and unfinished minutes -> runs side by side: one below four cores.
    void runsSideBySideLeaveACore_data() {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("runs");
        QTest::newRow("two cores") << 2 << 10 << 1;
        // Leaving one core free would allow two runs here, but below four cores there is just one.
        QTest::newRow("three cores") << 3 << 10 << 1;
        QTest::newRow("four cores") << 4 << 10 << 3;
        QTest::newRow("four cores, two minutes") << 4 << 2 << 2;
        // The free cores would allow 31 runs and there are minutes enough for them, yet only 6 are
        // made.
        QTest::newRow("many cores") << 32 << 60 << 6;
        QTest::newRow("many cores, one minute") << 32 << 1 << 1;
    }
    void runsSideBySideLeaveACore() {
        QFETCH(int, cores);
        QFETCH(int, minutes);
        QFETCH(int, runs);
        QCOMPARE(runsSideBySide(cores, minutes), runs);
    }

    // Finished minutes (x) and runs -> the stretches made: never across a finished minute, none
    // longer than an even share.
    void minuteRunsSplitTheUnfinished_data() {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QList<int>>("stretches"); // first, count, first, count...
        QTest::newRow("three of three") << "..." << 3 << QList<int>{0, 1, 1, 1, 2, 1};
        // Ten minutes in three runs split as 4, 3 and 3, the larger share first. Read the list in
        // pairs: from 0 four minutes, from 4 three, from 7 three.
        QTest::newRow("ten in three") << ".........." << 3 << QList<int>{0, 4, 4, 3, 7, 3};
        QTest::newRow("one run") << "...." << 1 << QList<int>{0, 4};
        QTest::newRow("more runs than minutes") << ".." << 5 << QList<int>{0, 1, 1, 1};
        // Three unfinished minutes for three runs make a share of one, so the neighbours 1 and 2
        // are split as well.
        QTest::newRow("around finished ones") << "x..x." << 3 << QList<int>{1, 1, 2, 1, 4, 1};
        QTest::newRow("a gap in a long stretch") << "...x..." << 2 << QList<int>{0, 3, 4, 3};
        QTest::newRow("all finished") << "xxx" << 3 << QList<int>{};
    }
    void minuteRunsSplitTheUnfinished() {
        QFETCH(QString, minutes);
        QFETCH(int, runs);
        QFETCH(QList<int>, stretches);
        std::vector<bool> finished;
        for (const QChar c : minutes)
            finished.push_back(c == 'x');
        QList<int> made;
        for (const MinuteRun& run : minuteRuns(finished, runs))
            made << run.first << run.count;
        QCOMPARE(made, stretches);
    }

    // Side by side, stopped once its short last minute is finished and run again, the job makes
    // only the two minutes left, both at once, and ends with the very frames of a single pass.
    void runsSideBySideMakeTheFramesOfOnePass() {
        // 125 s gives pieces of 60, 60 and 5 s. When all three are made at once, the short last
        // one is finished well ahead of the others, which the stop below depends on.
        const QString video =
            orvane::testing::makeVideo(dir, "side.mp4", 125.0, true, videoWidth, videoHeight, 10);
        QVERIFY(!video.isEmpty());
        const std::vector<CaptionLine> lines{
            {10s, 20s, "one"}, {50s, 70s, "two"}, {100s, 123s, "three"}};
        const QString single = await(captionVideo(video, lines, {}, solidStrip, stripTop, onePass));
        const QByteArray singleSums = frameSums(single);
        // 125 s at 10 frames a second. This also catches an empty listing, which would otherwise
        // match another empty one at the end.
        QCOMPARE(singleSums.count('\n'), 1250);
        QVERIFY(jobFolders().isEmpty());

        QTimer stopper;
        stopper.setInterval(1);
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            const QStringList folders = jobFolders();
            // Waits for the .ok file, not just the part, so the last minute is finished when the
            // cancel comes while the other two are still being written.
            if (!folders.isEmpty() &&
                QDir(workFolder()).exists(folders.first() + "/part-0002.mp4.ok") &&
                FFmpegRunner::instance().runningCount() > 0)
                FFmpegRunner::instance().cancelAll();
        });
        stopper.start();
        int mostRunning = 0;
        const CaptionProgress count = [&](double, const QString&) {
            mostRunning = std::max(mostRunning, FFmpegRunner::instance().runningCount());
        };
        const auto error = awaitError(captionVideo(video, lines, count, solidStrip, stripTop, 3));
        stopper.stop();
        QVERIFY2(error && error->startsWith("Could not add the captions"),
                 qPrintable(error.value_or("no error")));
        QCOMPARE(mostRunning, 3);
        QCOMPARE(jobFolders().size(), 1);
        const QDir job(QDir(workFolder()).filePath(jobFolders().first()));
        QVERIFY(job.exists("part-0002.mp4.ok"));
        QVERIFY(!job.exists("part-0000.mp4.ok") && !job.exists("part-0001.mp4.ok"));
        const QDateTime lastMade = QFileInfo(job.filePath("part-0002.mp4")).lastModified();

        QStringList labels;
        // Without the reset the 3 from the first run would hide how many run now.
        mostRunning = 0;
        QDateTime lastMadeLater;
        const CaptionProgress watch = [&](double, const QString& label) {
            mostRunning = std::max(mostRunning, FFmpegRunner::instance().runningCount());
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
            if (label == "Putting the video together")
                lastMadeLater = QFileInfo(job.filePath("part-0002.mp4")).lastModified();
        };
        const QString out = await(captionVideo(video, lines, watch, solidStrip, stripTop, 3));
        // The number fits a count of finished minutes, one so far, and not the lowest unfinished
        // minute, which is the first.
        QCOMPARE(labels.first(), "Adding captions: minute 2 of 3");
        QCOMPARE(labels.last(), "Putting the video together");
        // Three runs are allowed, but only two minutes are left to make.
        QCOMPARE(mostRunning, 2);
        QCOMPARE(lastMadeLater, lastMade);
        QVERIFY(!job.exists());
        // The sums carry the time of each frame too, so a frame shifted, lost or doubled where two
        // parts meet would show up here.
        QCOMPARE(frameSums(out), singleSums);
        const auto info = await(FFmpegRunner::instance().probe(out));
        QVERIFY(info && info->firstStream("audio"));
    }
};

// Sets up an application without a GUI, which is enough for the event loop, the timers and QImage.
// The include after it is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(CaptionVideoTest)
#include "caption_video_test.moc"
