/*
 * Runs saveVideo on short clips generated once by initTestCase and judges each result from
 * outside: by probing it, decoding frames from it, or hashing the source it must leave alone.
 * request() wraps a test's choices into a SaveRequest for the shared 3 s clip, and a test that
 * needs another source or a words picture sets it on the request afterwards. Several tests list
 * the .mp4 names in the work folder before and after a save, so an intermediate left behind shows
 * up as an extra name. The clip, the song and the chosen video format are shared by the tests, so
 * a test must leave them as it found them.
 */
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_minimal/core/video_save.h"
#include "orvane_video_editor_minimal/core/words_picture.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <numeric>

using namespace orvane::video;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

// An unreadable file gives an empty array, which differs from the hash of any readable file: even
// an empty file has a 20-byte SHA-1. A source deleted by a save therefore fails the comparison
// with its earlier hash.
QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Gives bare file names, not paths, which is why results are compared through
// QFileInfo::fileName(). QDir sorts by name, so two listings of an unchanged folder are equal.
QStringList workVideos() {
    return QDir(orvane::ffmpeg::workFolder()).entryList(QStringList() << "*.mp4", QDir::Files);
}

// The start values are ones no real video has, so a file that could not be probed fails the
// duration and size checks.
struct Probe {
    double seconds = -1;
    int width = 0;
    int height = 0;
    bool sound = false;
};

Probe probe(const QString& path) {
    const auto info = await(orvane::ffmpeg::FFmpegRunner::instance().probe(path));
    Probe p;
    if (!info)
        return p;
    // The duration arrives as text. A missing one becomes -1, and text that is no number becomes
    // 0.
    p.seconds = info->duration.value_or("-1").toDouble();
    for (const auto& stream : info->streams) {
        if (stream.type == "video") {
            p.width = stream.width.value_or(0);
            p.height = stream.height.value_or(0);
        }
        if (stream.type == "audio")
            p.sound = true;
    }
    return p;
}

// The middle frame of a video as a picture.
QImage frameOf(const QString& video, const QString& dir, double at) {
    // The name comes from the video's path alone, so two calls for the same video name the same
    // picture whatever time they ask for.
    const QString png = QDir(dir).filePath(QString("frame-%1.png").arg(qHash(video)));
    if (!orvane::testing::runFfmpeg(QStringList()
                                    << "-ss" << QString::number(at) << "-i" << video << "-frames:v"
                                    << "1" << png))
        return {};
    return QImage(png);
}

// Mean difference of the colour channels of two frames within `area`.
double difference(const QImage& a, const QImage& b, const QRect& area) {
    // QRect's bottom() and right() are inside the rectangle, hence the <= in both loops: QRect(60,
    // 78, 40, 8) covers x 60 to 99 and y 78 to 85. Each pixel adds three channels to the count, so
    // the mean stays on the 0 to 255 scale. The area must lie within both pictures.
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
            count += 3;
        }
    return count ? sum / count : 0;
}

} // namespace

// Done's pipeline on real tiny videos: which steps run, what comes back, what is left behind.
class VideoSaveTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // These three paths are set once in initTestCase and used by the tests after it.
    QString dir;
    QString video; // 3 s, 160x90 with a tone
    QString song;

    // A test that chose no trim gets the whole clip. A span from 0 to the full 3000 ms does not
    // count as a trim, so such a request holds only the changes its test made.
    SaveRequest request(VideoEditChoices c) {
        if (!c.trim)
            c.trim = TimeSpan{0ms, 3000ms};
        return SaveRequest{video, std::move(c), 3000ms, std::nullopt};
    }

private slots:
    // Qt Test runs this before the first test and skips all of them when it fails, so the tests
    // need not check the fixtures again.
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 3.0);
        song = orvane::testing::makeTone(dir, "song.m4a", 2.0);
        QVERIFY(!video.isEmpty() && !song.isEmpty());
    }

    void nothingChangedGivesTheSource() {
        const QStringList before = workVideos();
        // The answer is the source's own path, not a copy of it, and the unchanged listing shows
        // that no work file was made on the way.
        QCOMPARE(await(saveVideo(request({}))), video);
        QCOMPARE(workVideos(), before);
    }

    void onlyACropRunsTheFilterAlone() {
        const QByteArray source = hashOf(video);
        VideoEditChoices c;
        // CropRect holds the four edges, not a size, so this is the upper left quarter: 160 * 0.5
        // = 80 wide and 90 * 0.5 = 45 high.
        c.crop = orvane::edit::CropRect{0.0, 0.0, 0.5, 0.5};
        const QStringList before = workVideos();
        const QString result = await(saveVideo(request(c)));
        QVERIFY(result != video);
        const Probe p = probe(result);
        QCOMPARE(p.width, 80);
        QCOMPARE(p.height, 44); // 45 cut down to an even number
        QVERIFY(std::abs(p.seconds - 3.0) < 0.15);
        QCOMPARE(hashOf(video), source);
        // The one additional file is the result itself.
        QCOMPARE(workVideos().size(), before.size() + 1);
    }

    void theChosenFormatIsWhatComesOut_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("codec");
        // The enum travels as an int because QTest columns need a type known to Qt's meta-type
        // system.
        QTest::newRow("fast") << int(orvane::ffmpeg::VideoFormat::fastMpeg4) << "mpeg4";
        QTest::newRow("plays everywhere") << int(orvane::ffmpeg::VideoFormat::h264) << "h264";
    }
    void theChosenFormatIsWhatComesOut() {
        QFETCH(int, format);
        QFETCH(QString, codec);
        orvane::ffmpeg::setVideoFormat(orvane::ffmpeg::VideoFormat(format));
        VideoEditChoices c;
        c.turns = 2;
        // The caption forces the picture to be encoded again. A turn alone is saved as a copy with
        // rotation data, and the codec would then be the source's whatever format was chosen.
        c.captions.push_back(Caption{{"Hi", Qt::white, false, 1.0}, {0.5, 0.5}});
        SaveRequest r = request(c);
        r.picture = wordsPicture(c.captions, QSizeF(160, 90));
        const QString result = await(saveVideo(r));
        // Set back before the checks, since a failing QVERIFY or QCOMPARE returns at once and
        // would leave the other format to the tests that follow.
        orvane::ffmpeg::setVideoFormat(orvane::ffmpeg::VideoFormat::fastMpeg4);
        const auto info = await(orvane::ffmpeg::FFmpegRunner::instance().probe(result));
        QVERIFY(info);
        QCOMPARE(info->firstStream("video")->codec, codec);
    }

    void mirrorAndTrimLeaveOnlyTheResult() {
        VideoEditChoices c;
        c.mirror = Mirror::selfie;
        c.turns = 1;
        c.trim = TimeSpan{500ms, 2000ms};
        const QStringList before = workVideos();
        const QString result = await(saveVideo(request(c)));
        const Probe p = probe(result);
        // One quarter turn swaps the sides of the 160x90 clip, while the mirror leaves the size
        // alone. The trim keeps 2000 - 500 = 1500 ms.
        QCOMPARE(p.width, 90);
        QCOMPARE(p.height, 160);
        QVERIFY2(std::abs(p.seconds - 1.5) < 0.15, qPrintable(QString::number(p.seconds)));
        // The filtered file the render replaced is gone; only the result is new.
        QStringList added = workVideos();
        for (const QString& name : before)
            added.removeAll(name);
        QCOMPARE(added, QStringList() << QFileInfo(result).fileName());
    }

    // A shape on a trimmed video is drawn on the kept frames alone, in the one pass that trims:
    // no run writes more video than the span, and the frames kept are those shown at the trim's
    // ends, turned (a frame's number read from the result turned back).
    void aShapeIsDrawnOnTheKeptSpanAlone_data() {
        QTest::addColumn<int>("turns");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<bool>("words");
        QTest::addColumn<QString>("undo"); // the filter that brings the picture back
        // Each undo is the shape's own filter, because a flip or a half turn done twice gives the
        // first picture back.
        QTest::newRow("turned") << 2 << false << false << "hflip,vflip";
        QTest::newRow("mirrored, with words") << 0 << true << true << "hflip";
    }
    void aShapeIsDrawnOnTheKeptSpanAlone() {
        QFETCH(int, turns);
        QFETCH(bool, mirror);
        QFETCH(bool, words);
        QFETCH(QString, undo);
        // The first row makes the numbered video and later rows reuse it.
        const QString numbered = QDir(dir).filePath("numbered.mp4");
        if (!QFile::exists(numbered))
            QVERIFY(!orvane::testing::makeNumberedVideo(dir, "numbered.mp4", "25").isEmpty());
        VideoEditChoices c;
        c.turns = turns;
        c.mirror = mirror ? Mirror::selfie : Mirror::none;
        // Frame 25 shows from 1000 ms, frame 50 from 2000 ms.
        c.trim = TimeSpan{1010ms, 2010ms};
        if (words)
            c.captions.push_back(Caption{{"Hi", Qt::white, false, 0.5}, {0.5, 0.05}});
        SaveRequest r{numbered, c, 4000ms, std::nullopt};
        if (words)
            r.picture = wordsPicture(c.captions, QSizeF(160, 90));
        r.job = std::make_shared<orvane::ffmpeg::RunJob>();
        qint64 furthest = 0;
        // Keeps the largest time any run reports. The callback holds a reference to a local, which
        // is sound because the save is awaited in this same function.
        r.job->onTime = [&furthest](qint64 ms) { furthest = std::max(furthest, ms); };
        const QString result = await(saveVideo(r));
        // Above 0 proves that progress was reported at all. The kept frames last about 26 * 40 =
        // 1040 ms, so 1100 leaves a little room, while a run that wrote everything up to the
        // trim's end would report about 2000.
        QVERIFY2(furthest > 0 && furthest <= 1100, qPrintable(QString::number(furthest)));

        const QString back = QDir(dir).filePath("turned-back.mp4");
        // With libx264 a qp of 0 is lossless, so this extra encoding cannot blur the numbers that
        // are read next.
        QVERIFY(orvane::testing::runFfmpeg(QStringList()
                                           << "-i" << result << "-vf" << undo << "-c:v"
                                           << "libx264"
                                           << "-qp"
                                           << "0" << back));
        // Frames at 25 a second last 40 ms, so 1010 ms falls in frame 25 and 2010 ms in frame 50.
        // Both end frames are kept, which makes 50 - 25 + 1 = 26.
        std::vector<int> expected(26);
        std::iota(expected.begin(), expected.end(), 25);
        QCOMPARE(orvane::testing::frameNumbers(back), expected);
    }

    // A turn alone is rotation data on a copy: the streams are the source's, and the picture a
    // player shows is the source's picture turned, also where the source was turned already.
    void aTurnAloneIsACopyWithRotation_data() {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QString>("rotated"); // the source's own rotation ("rotate" of a copy)
        QTest::addColumn<QString>("shown");   // what the result shows, from the source's frame
        QTest::newRow("right") << 1 << "0"
                               << "transpose=1";
        QTest::newRow("half") << 2 << "0"
                              << "hflip,vflip";
        QTest::newRow("left") << 3 << "0"
                              << "transpose=2";
        // Stored turned a quarter to the left, then turned right by the user: upright.
        QTest::newRow("turned back upright") << 1 << "90"
                                             << "null";
    }
    void aTurnAloneIsACopyWithRotation() {
        QFETCH(int, turns);
        QFETCH(QString, rotated);
        QFETCH(QString, shown);
        QString source = video;
        // Only the rotation tag differs from the shared clip: the streams are copied, so the
        // stored pixels are the same.
        if (rotated != "0") {
            source = QDir(dir).filePath("stored-turned.mp4");
            QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << video << "-c"
                                                             << "copy"
                                                             << "-metadata:s:v:0"
                                                             << "rotate=" + rotated << source));
        }
        VideoEditChoices c;
        c.turns = turns;
        SaveRequest r = request(c);
        // The request was built for the shared clip. Swapping the source is enough, as the copy is
        // just as long.
        r.source = source;
        const QString result = await(saveVideo(r));
        QVERIFY(result != source);
        const auto info = await(orvane::ffmpeg::FFmpegRunner::instance().probe(result));
        QVERIFY(info && info->firstStream("audio"));
        // An encoding in fastMpeg4, the format the earlier test sets back, would show mpeg4 here,
        // so h264 tells that the stream was copied.
        QCOMPARE(info->firstStream("video")->codec, QString("h264"));

        // The first frame as a player shows it, against the source's as the page turned it.
        const auto pixels = [&](const QString& path, const QString& filter) {
            const QString raw = QDir(dir).filePath("frame.rgb");
            QFile::remove(raw);
            if (!orvane::testing::runFfmpeg(QStringList()
                                            << "-i" << path << "-vf" << filter << "-frames:v"
                                            << "1"
                                            << "-f"
                                            << "rawvideo"
                                            << "-pix_fmt"
                                            << "rgb24" << raw))
                return QByteArray();
            QFile f(raw);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray made = pixels(result, "null");
        // Without this check two failed runs would compare as equal empty arrays.
        QVERIFY(!made.isEmpty());
        // The expected picture is taken from the unrotated clip, also in the row with a stored
        // rotation: there the two quarter turns cancel out and the clip's own frame must appear.
        QCOMPARE(made, pixels(video, shown));
    }

    void wordsSongAndSpokenLinesAllReachTheResult() {
        VideoEditChoices c;
        c.trim = TimeSpan{1000ms, 3000ms};
        c.song = song;
        c.songVolume = 0.5;
        c.captions.push_back(Caption{{"HI", Qt::red, true, 3.0}, {0.5, 0.25}});
        // The times are those of the source: with the trim starting at 1000 ms, the line shows
        // from the first moment of the result until 1900 ms.
        c.spoken = std::vector<orvane::media::TimedWords>{{1000ms, 2900ms, "spoken words"}};
        // On a plain grey picture the red of the words' box stands out.
        const QString grey = QDir(dir).filePath("grey.mp4");
        QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-f"
                                                         << "lavfi"
                                                         << "-i"
                                                         << "color=c=gray:s=160x90:d=3:r=25"
                                                         << "-f"
                                                         << "lavfi"
                                                         << "-i"
                                                         << "sine=d=3"
                                                         << "-pix_fmt"
                                                         << "yuv420p" << grey));
        SaveRequest r = request(c);
        r.source = grey;
        // The words are drawn at twice the video's size, so the position check below also covers
        // their scaling down to 160x90.
        r.picture = wordsPicture(c.captions, QSizeF(320, 180));
        const QStringList before = workVideos();
        const QString result = await(saveVideo(r));
        const Probe p = probe(result);
        QVERIFY2(std::abs(p.seconds - 2.0) < 0.2, qPrintable(QString::number(p.seconds)));
        QVERIFY(p.sound);
        QStringList added = workVideos();
        for (const QString& name : before)
            added.removeAll(name);
        QCOMPARE(added, QStringList() << QFileInfo(result).fileName());

        // The red box sits in the upper middle where the page put it; the caption strip
        // darkens the bottom of the picture.
        const QImage frame = frameOf(result, dir, 0.5);
        QVERIFY(!frame.isNull());
        QPointF sum;
        int reds = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                // The limits are loose because encoding shifts colours a little. Letters inside
                // the box are not counted, but they sit about its middle and hardly move the mean.
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                    sum += QPointF(x, y);
                    ++reds;
                }
            }
        // This also guards the division below, since a failing check leaves the test before it.
        QVERIFY2(reds > 100, qPrintable(QString::number(reds)));
        const QPointF centre = sum / reds;
        // The caption was placed at (0.5, 0.25) of a 160x90 picture, which is (80, 22.5).
        QVERIFY2(std::abs(centre.x() - 80) < 6 && std::abs(centre.y() - 22.5) < 6,
                 qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
        const QImage plain = frameOf(grey, dir, 1.5);
        QVERIFY(difference(frame, plain, QRect(60, 78, 40, 8)) > 30);
        // A patch at the left edge, away from both texts, must stay nearly as it was. This shows
        // that the darkening above is the caption strip and not a change of the whole picture.
        QVERIFY(difference(frame, plain, QRect(0, 40, 20, 20)) < 12);
    }

    void emptySpokenLinesStillMakeAVideo() {
        VideoEditChoices c;
        // The list is present but empty, which differs from no list: `changed` looks only at
        // whether there is one.
        c.spoken.emplace();
        // The burn-in gives its input back: here the source itself, which must survive.
        const QByteArray source = hashOf(video);
        const QString result = await(saveVideo(request(c)));
        QCOMPARE(result, video);
        QCOMPARE(hashOf(video), source);
    }

    void aFailingRenderLeavesNothingBehind() {
        const QString broken = orvane::testing::writeFile(dir, "broken.mp3", "not a sound");
        VideoEditChoices c;
        c.mirror = Mirror::vertical; // the shape and the song in one failing pass
        c.song = broken;
        const QStringList before = workVideos();
        const auto error = awaitError(saveVideo(request(c)));
        // The message names the song by its file name, without the folder.
        QCOMPARE(error, std::optional<QString>(
                            "Could not make the video: broken.mp3 cannot be read as a sound."));
        QCOMPARE(workVideos(), before);
        QVERIFY(QFile::exists(video));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(VideoSaveTest)
#include "video_save_test.moc"
