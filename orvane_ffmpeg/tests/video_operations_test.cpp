#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace orvane::ffmpeg;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

// A TGA of `width` × `height` opaque pixels of one colour, written by hand so these tests
// need nothing but this library.
QByteArray solidTga(int width, int height, QRgb colour) {
    // The resized array is all zeros, so only header bytes that differ from zero are set below.
    // Width and height go in low byte first: 4 becomes 04 00, and 300 would become 2c 01.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = char(width & 0xff);
    tga[13] = char(width >> 8);
    tga[14] = char(height & 0xff);
    tga[15] = char(height >> 8);
    // 32 bits a pixel has to match the four bytes appended for each pixel below, in the order
    // blue, green, red, alpha.
    tga[16] = 32;
    tga[17] = 0x28;
    for (int i = 0; i < width * height; ++i)
        tga.append(char(qBlue(colour)))
            .append(char(qGreen(colour)))
            .append(char(qRed(colour)))
            .append(char(0xff));
    return tga;
}

// A failed probe gives an empty MediaInformation and a warning naming the path, so the caller's
// own checks fail on missing streams or duration.
MediaInformation probed(const QString& path) {
    const auto info = await(FFmpegRunner::instance().probe(path));
    if (!info)
        qWarning("cannot probe %s", qPrintable(path));
    return info.value_or(MediaInformation{});
}

// A missing duration counts as -1, which is outside the tolerance around the lengths expected
// here, so it cannot pass for a real one.
double seconds(const MediaInformation& info) {
    return info.duration.value_or("-1").toDouble();
}

// Lists names rather than counting them, so comparing a list from before a call with one from
// after it shows both a file left behind and one wrongly removed.
QStringList workFiles(const QString& suffix) {
    return QDir(workFolder()).entryList(QStringList() << "*." + suffix, QDir::Files);
}

} // namespace

// The simple editor's save steps against the real ffmpeg on tiny videos made per test run.
class VideoOperationsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    // 3 s, 160x90, 25 fps, with a tone; a keyframe each second, so cuts from 1 s are copies.
    QString video;
    QString silent; // the same without a sound track
    QString song;   // 2 s tone

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        const QStringList keyframes = QStringList() << "-g"
                                                    << "25";
        video = orvane::testing::makeVideo(dir, "clip.mp4", 3.0, true, 160, 90, 25, keyframes);
        silent = orvane::testing::makeVideo(dir, "silent.mp4", 3.0, false, 160, 90, 25, keyframes);
        song = orvane::testing::makeTone(dir, "song.m4a", 2.0, 2, 44100, 660);
        QVERIFY(!video.isEmpty() && !silent.isEmpty() && !song.isEmpty());
    }

    void secondsHaveThreeDecimals_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.000";
        QTest::newRow("a half") << qint64(1500) << "1.500";
        // 61007 ms splits into 61 and 7: the 7 must be padded to 007, and the seconds must run on
        // past 60 without turning into minutes.
        QTest::newRow("past a minute") << qint64(61007) << "61.007";
    }
    void secondsHaveThreeDecimals() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(secondsArg(TimeMs(ms)), text);
    }

    void trimCopiesTheSpan() {
        const QString cut = await(trimVideo(video, 1000ms, 3000ms, false));
        const MediaInformation info = probed(cut);
        QVERIFY2(std::abs(seconds(info) - 2.0) < 0.15, qPrintable(*info.duration));
        QCOMPARE(info.firstStream("video")->codec, QString("h264"));
        QVERIFY(info.firstStream("audio"));

        const MediaInformation muted = probed(await(trimVideo(video, 0ms, 1000ms, true)));
        QVERIFY(muted.firstStream("video") && !muted.firstStream("audio"));

        QCOMPARE(awaitError(trimVideo(QDir(dir).filePath("gone.mp4"), 0ms, 1000ms, false)),
                 std::optional<QString>("Could not trim the video: there is no file gone.mp4."));
    }

    // Without a picture or a song there is nothing to re-encode: the render is the cut itself,
    // byte for byte.
    void renderWithNeitherPictureNorSongIsTheCut() {
        const QString cut = await(trimVideo(video, 1000ms, 2000ms, false));
        const QString rendered = await(renderVideo(RenderRequest{
            .path = video, .start = 1000ms, .end = 2000ms, .keepSound = true, .mute = false}));
        // Both calls cut the same span but take a fresh name each, so the paths differ while the
        // bytes agree.
        QVERIFY(cut != rendered);
        QFile a(cut), b(rendered);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    void renderSoundModes_data() {
        QTest::addColumn<bool>("ownSound");
        QTest::addColumn<bool>("keepSound");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<bool>("withSong");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("audioCodec"); // empty: no sound track
        // The mix needs the video's own sound; without one it falls back to the song alone.
        QTest::newRow("song kept over a silent video")
            << false << true << false << true << false << "aac";
        QTest::newRow("song mixed with own sound")
            << true << true << false << true << false << "aac";
        QTest::newRow("song over a muted video") << true << true << true << true << true << "aac";
        QTest::newRow("picture keeps own sound")
            << true << false << false << false << true << "aac";
        QTest::newRow("picture on a muted video") << true << false << true << false << true << "";
    }
    void renderSoundModes() {
        QFETCH(bool, ownSound);
        QFETCH(bool, keepSound);
        QFETCH(bool, mute);
        QFETCH(bool, withSong);
        QFETCH(bool, withPicture);
        QFETCH(QString, audioCodec);
        RenderRequest request{.path = ownSound ? video : silent,
                              .start = 1000ms,
                              .end = 3000ms,
                              .keepSound = keepSound,
                              .mute = mute};
        if (withSong)
            request.song = song;
        if (withPicture)
            request.overlay = solidTga(4, 4, qRgb(255, 0, 0));
        const QStringList picturesBefore = workFiles("tga");

        const QString out = await(renderVideo(request));
        const MediaInformation info = probed(out);
        QVERIFY2(std::abs(seconds(info) - 2.0) < 0.15, qPrintable(*info.duration));
        QCOMPARE(info.firstStream("video")->codec,
                 withPicture ? QString("mpeg4") : QString("h264"));
        const MediaStream* audio = info.firstStream("audio");
        QCOMPARE(audio ? audio->codec : QString(), audioCodec);
        QCOMPARE(workFiles("tga"), picturesBefore);

        if (withPicture) {
            // The 4x4 picture is stretched over the whole frame.
            const QString frame = QDir(dir).filePath("frame.png");
            QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << out << "-frames:v"
                                                             << "1" << frame));
            const QImage image(frame);
            for (const QPoint at : {QPoint(2, 2), QPoint(80, 45), QPoint(157, 87)}) {
                const QRgb c = image.pixel(at);
                QVERIFY2(qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60,
                         qPrintable(QString::number(c, 16)));
            }
        }
    }

    void renderThatFailsSaysSoAndLeavesNoPicture() {
        const QStringList picturesBefore = workFiles("tga");
        RenderRequest request{.path = QDir(dir).filePath("gone.mp4"), .start = 0ms, .end = 1000ms};
        request.overlay = solidTga(2, 2, qRgb(0, 0, 255));
        request.song = song;
        QCOMPARE(awaitError(renderVideo(request)),
                 std::optional<QString>("Could not make the video: there is no file gone.mp4."));
        QCOMPARE(workFiles("tga"), picturesBefore);
    }

    void filterReEncodesThePictureAndKeepsTheSound() {
        const QString out = await(filterVideo(video, "hflip,transpose=1"));
        const MediaInformation info = probed(out);
        QCOMPARE(info.firstStream("video")->codec, QString("mpeg4"));
        // transpose=1 turns 160x90 into 90x160, so a width of 90 shows that the filter ran.
        QCOMPARE(info.firstStream("video")->width, std::optional<int>(90));
        QCOMPARE(info.firstStream("audio")->codec, QString("aac"));
    }

    void filterThatFailsGivesFfmpegsReason() {
        // The bad filter name makes ffmpeg give up, and the message must then carry a reason after
        // the fixed sentence.
        const auto error = awaitError(filterVideo(video, "nosuchfilter=1"));
        QVERIFY(error);
        const QString prefix = "Could not filter the video: ";
        QVERIFY2(error->startsWith(prefix), qPrintable(*error));
        // The last line of FFmpeg's log that reads like an error, not the whole log.
        QCOMPARE(error->mid(prefix.size()), QString("Conversion failed!"));
    }

    void lengthAndShownSize_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("lengthMs"); // -1: none
        QTest::addColumn<QSize>("size");      // invalid: none
        // This row uses the silent video, so length and size must come out without a sound track.
        QTest::newRow("landscape") << "plain" << qint64(3000) << QSize(160, 90);
        // A phone held upright writes its turn into the stream's display matrix.
        QTest::newRow("turned -90 in side data") << "turned" << qint64(3000) << QSize(90, 160);
        // A sound file has a length but no picture, so the two answers are independent: one is
        // given while the other is absent.
        QTest::newRow("sound only") << "tone" << qint64(2000) << QSize();
        QTest::newRow("not media") << "garbage" << qint64(-1) << QSize();
        QTest::newRow("missing") << "missing" << qint64(-1) << QSize();
    }
    void lengthAndShownSize() {
        QFETCH(QString, kind);
        QFETCH(qint64, lengthMs);
        QFETCH(QSize, size);
        // "missing" has no branch below, so its path stays a name in the media folder where no
        // file was made.
        QString path = QDir(dir).filePath(kind);
        if (kind == "plain") {
            path = silent;
        } else if (kind == "turned") {
            path = QDir(dir).filePath("turned.mp4");
            // The streams are copied, so the stored picture stays 160x90 and only the rotation
            // note is new. The swapped 90x160 can then come from nothing but that note.
            QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << silent << "-c"
                                                             << "copy"
                                                             << "-metadata:s:v:0"
                                                             << "rotate=-90" << path));
            const auto info = probed(path);
            // Checks the input itself first: without the rotation in the side data this row would
            // test an ordinary landscape video.
            QVERIFY(info.firstStream("video")->properties["side_data_list"][0]["rotation"] == -90);
        } else if (kind == "tone") {
            path = song;
        } else if (kind == "garbage") {
            path = orvane::testing::writeFile(dir, "garbage.mp4", QByteArray(3000, 'g'));
        }
        // The 60 ms allowed below leaves room for durations that end on a whole frame; at 25 fps
        // one frame lasts 40 ms.
        const std::optional<TimeMs> length = await(videoLength(path));
        if (lengthMs < 0)
            QVERIFY(!length);
        else
            QVERIFY2(length && std::abs(length->count() - lengthMs) < 60,
                     qPrintable(QString::number(length ? length->count() : -1)));
        const std::optional<QSize> shown = await(videoDisplaySize(path));
        // An absent size becomes the invalid QSize() that the rows use for "none".
        QCOMPARE(shown.value_or(QSize()), size);
    }
};

// The main without a GUI is enough: reading pixels from a QImage needs no window system.
QTEST_GUILESS_MAIN(VideoOperationsTest)
#include "video_operations_test.moc"
