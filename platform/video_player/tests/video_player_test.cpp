#include "platform/video_player/frame_decoder.h"
#include "platform/video_player/frame_grab.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

using namespace std::chrono_literals;
using orvane::platform::grabFrame;
using orvane::platform::PlayerError;
using orvane::platform::PlayerOptions;
using orvane::platform::SeekMode;
using orvane::platform::SoundPlayer;
using orvane::platform::VideoPlayer;
using orvane::platform::VideoView;
using orvane::testing::await;
using orvane::testing::spinUntil;

namespace {

// What only a player of pictures answers.
template <typename Player>
concept hasPicture = requires(const Player& p) {
    p.currentFrame();
    p.aspectRatio();
};

constexpr int kFps = 25;
constexpr int kFrames = 275; // 11 s, keyframes at frames 0 and 250 only

// Every frame of a file as ffmpeg decodes it (display rotation applied), to tell which frame
// the player shows.
struct Reference {
    // The size as displayed, after rotation. Raw video has no header, so where one frame ends and
    // the next begins rests on this alone.
    QSize size;
    // BGRA frames packed one after another without row padding: 160 * 90 * 4 = 57600 bytes each
    // for the main clip.
    QByteArray pixels;

    // A default Reference has the size -1 x -1, so the divisor is 4 and the count 0, not a
    // division by zero.
    int count() const { return int(pixels.size() / (size.width() * size.height() * 4)); }
    // `index` must lie below count(). The QImage only wraps the bytes, so the copy is what lets
    // the result outlive this object.
    QImage frame(int index) const {
        const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
        return QImage(reinterpret_cast<const uchar*>(pixels.constData()) + bytes * index,
                      size.width(), size.height(), QImage::Format_RGB32)
            .copy();
    }
};

Reference decodeAll(const QString& video, const QString& raw, QSize size) {
    QStringList args;
    args << "-i" << video << "-f"
         << "rawvideo"
         << "-pix_fmt"
         << "bgra" << raw;
    QString log;
    // A failed run is only logged and whatever is in `raw` is still read, so callers have to
    // compare count() with the number of frames they expect.
    if (!orvane::testing::runFfmpeg(args, &log))
        qWarning("decode failed: %s", qPrintable(log));
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return {size, f.readAll()};
}

// Mean difference per colour channel, from 0 to 255: red off by 30 on every pixel, green and blue
// equal, gives 10. Pictures of unequal size, a null one included, get a value no real pair can
// reach.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1e9;
    // One known format lets both be read as QRgb below; the fourth byte takes no part in the sum.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// Empty when `shown` is reference frame `expected`: nearer to it than to any other frame by
// a clear margin (the converters of mpv and ffmpeg differ by a few levels; neighbouring
// frames differ in their counter, noise and moving parts).
QString wrongFrame(const Reference& ref, const QImage& shown, int expected) {
    int best = -1;
    double bestDiff = 1e9;
    double runnerUp = 1e9;
    // Goes through the whole reference rather than the expected frame alone, so that a failure can
    // name the frame that was really shown.
    for (int i = 0; i < ref.count(); ++i) {
        const double d = meanDifference(ref.frame(i), shown);
        if (d < bestDiff) {
            // The old best becomes second here; a frame that is not the best may still be second,
            // hence the min below. Differences of 9, 3 and 5 in turn end with best 3 and runner-up
            // 5.
            runnerUp = bestDiff;
            best = i;
            bestDiff = d;
        } else {
            runnerUp = std::min(runnerUp, d);
        }
    }
    // The limit of 12 turns away a picture that resembles no frame. The ratio asks for a clear
    // winner: 3 against a next best of 5 passes (3 is under 4), 3 against 3.5 does not (3 is over
    // 2.8). A null picture leaves best at -1 and fails too.
    if (best != expected || bestDiff > 12 || bestDiff > 0.8 * runnerUp)
        return QString("shows frame %1 (difference %2, next best %3), expected %4")
            .arg(best)
            .arg(bestDiff)
            .arg(runnerUp)
            .arg(expected);
    return {};
}

// A macro, because QVERIFY2 returns from the function it stands in: this way a wrong frame ends
// the test itself and is reported at the test's own line.
#define VERIFY_SHOWS(ref, image, frame)                                                            \
    do {                                                                                           \
        const QString problem = wrongFrame(ref, image, frame);                                     \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                          \
    } while (false)

// A copy of a one-track MP4 whose track header carries the display matrix of a phone held
// turned by `degrees` clockwise.
QString withDisplayRotation(const QString& source, const QString& target, int degrees) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    // Builds the nine big-endian 32-bit numbers of an MP4 matrix. number() drops leading zeros, so
    // each is padded to eight hex digits: 0x10000 becomes 00010000, and its negative, taken as
    // unsigned, ffff0000.
    auto matrix = [](qint32 a, qint32 b, qint32 c, qint32 d) {
        QByteArray m;
        for (qint32 v : {a, b, 0, c, d, 0, 0, 0, 0x40000000})
            m += QByteArray::fromHex(QByteArray::number(quint32(v), 16).rightJustified(8, '0'));
        return m;
    };
    constexpr qint32 one = 0x10000;
    const QByteArray identity = matrix(one, 0, 0, one);
    // The movie header holds the identity too; the track header comes after it.
    const qsizetype at = bytes.lastIndexOf(identity);
    // With a second track the last match would be that track's matrix, which is why the source
    // must have one track only.
    if (at < 0)
        return {};
    // Whatever is neither 90 nor 180 is taken as 270.
    const QByteArray turned = degrees == 90    ? matrix(0, one, -one, 0)
                              : degrees == 180 ? matrix(-one, 0, 0, -one)
                                               : matrix(0, -one, one, 0);
    // Both matrices are 36 bytes long, so the box sizes and offsets in the file still hold.
    bytes.replace(at, turned.size(), turned);
    return orvane::testing::writeFile(QFileInfo(target).path(), QFileInfo(target).fileName(),
                                      bytes);
}

// The sentence a failing task ends with (the exception is caught inside: a nested event loop
// cannot carry it out).
template <typename T> QString errorOf(QCoro::Task<T>&& task) {
    // Stays empty when the task succeeds. The lambda captures nothing and gets the task and the
    // string as parameters, because parameters are kept in the coroutine's frame while captures
    // would go with the temporary lambda.
    QString error;
    await([](QCoro::Task<T> t, QString& out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const PlayerError& e) {
            out = QString::fromUtf8(e.what());
        }
    }(std::move(task), error));
    return error;
}

// Asking for mpv's null output by name also keeps the player from watching which output is in use,
// so soundOutputMissing() stays false.
PlayerOptions quiet() {
    return PlayerOptions{.audioOutput = "null"};
}

} // namespace

class VideoPlayerTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString video;
    Reference reference;
    std::unique_ptr<VideoPlayer> shared;

    // open() only notes the path; initialise() starts the load and ends once the first frame has
    // been drawn, so callers get a paused player with a picture.
    std::unique_ptr<VideoPlayer> ready(const QString& path, PlayerOptions options = quiet()) {
        auto player = std::make_unique<VideoPlayer>(options);
        player->open(path);
        await(player->initialise());
        return player;
    }

private slots:
    void initTestCase() {
        // B frames, some of them referenced, as most encoders write them: the decoder leaves
        // out the pictures nothing refers to on the way to a frame.
        video = orvane::testing::makeVideo(env.root(), "gop.mp4", 11.0, true, 160, 90, kFps,
                                           QStringList() << "-preset"
                                                         << "veryfast"
                                                         << "-g"
                                                         << "250"
                                                         << "-keyint_min"
                                                         << "250"
                                                         << "-sc_threshold"
                                                         << "0");
        QVERIFY(!video.isEmpty());
        reference = decodeAll(video, env.path("gop.raw"), QSize(160, 90));
        QCOMPARE(reference.count(), kFrames);
        // Neighbouring frames must differ clearly for a frame to be told from the next.
        shared = ready(video);
    }

    void initialiseReportsTheFile() {
        // Has to come before the tests that seek the shared player, as it expects the first frame.
        VideoPlayer& p = *shared;
        QVERIFY(p.isInitialised());
        QVERIFY(!p.isPlaying());
        QCOMPARE(p.length(), 11000ms);
        QCOMPARE(p.displaySize(), QSize(160, 90));
        QCOMPARE(p.aspectRatio(), 160.0 / 90.0);
        QCOMPARE(p.frameRate(), double(kFps));
        // Loaded paused on its first frame, drawn at the picture's own size.
        QCOMPARE(p.currentFrame().size(), QSize(160, 90));
        // Painting treats the fourth byte as opacity in places: it must be opaque.
        QCOMPARE(p.currentFrame().constBits()[3], uchar(0xff));
        VERIFY_SHOWS(reference, p.currentFrame(), 0);
    }

    // mpv hands over the first frame before it reports the picture's size. A player that asked
    // mpv for the size then would wait for mpv, which waits for the frame to be drawn, until
    // mpv gives up on it after 200 ms: opening would take that long every time. Drawn at once,
    // the frame comes well within that, at the picture's size and at a size a view asked for.
    void theFirstFrameComesWithoutMpvWaitingForIt_data() {
        QTest::addColumn<QSize>("asked");
        QTest::newRow("its own size") << QSize();
        QTest::newRow("a view's size") << QSize(80, 46);
    }
    void theFirstFrameComesWithoutMpvWaitingForIt() {
        QFETCH(QSize, asked);
        VideoPlayer player(quiet());
        if (asked.isValid())
            player.setRenderSize(asked);
        QElapsedTimer opening;
        opening.start();
        player.open(video);
        await(player.initialise());
        const qint64 ms = opening.elapsed();
        // The wait shows in the plain build; under the sanitizers decoding alone can take that
        // long, so there the bound only keeps the opening from hanging.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        constexpr qint64 bound = 2000;
#else
        constexpr qint64 bound = 200;
#endif
        QVERIFY2(ms < bound, qPrintable(QString("%1 ms").arg(ms)));
        QCOMPARE(player.currentFrame().size(), asked.isValid() ? asked : QSize(160, 90));
        if (!asked.isValid())
            VERIFY_SHOWS(reference, player.currentFrame(), 0);
    }

    void exactSeekShowsTheFrameOnScreen_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("frame");
        // Frame n is on screen from n*40 ms to (n+1)*40 ms; the only keyframes are 0 and 250.
        QTest::newRow("mid gop") << 5000 << 125;
        // 5039 * 25 / 1000 is 125.975 and rounds down to frame 125; one millisecond later it is
        // exactly 126.
        QTest::newRow("last ms of a frame") << 5039 << 125;
        QTest::newRow("first ms of the next") << 5040 << 126;
        QTest::newRow("backwards") << 1234 << 30;
        QTest::newRow("just before a keyframe") << 9999 << 249;
        QTest::newRow("on a keyframe") << 10000 << 250;
        QTest::newRow("after a keyframe") << 10041 << 251;
        // The rows run in order on one player: from frame 251 this one has to go back to the
        // keyframe at 0, though 249 is only two frames away.
        QTest::newRow("back to just before it") << 9990 << 249;
        QTest::newRow("a frame on") << 10000 << 250;
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("one ms in") << 1 << 0;
        // 11000 / 40 would be frame 275, one more than there is, so the last frame, 274, has to
        // stay on screen. The next row is first cut to the length by seek().
        QTest::newRow("end") << 11000 << 274;
        QTest::newRow("past the end") << 60000 << 274;
    }
    void exactSeekShowsTheFrameOnScreen() {
        QFETCH(int, ms);
        QFETCH(int, frame);
        VideoPlayer& p = *shared;
        // The player is paused, so its FrameDecoder answers this seek; mpv would do so only after
        // that decoder had failed.
        await(p.seekTo(std::chrono::milliseconds(ms)));
        QVERIFY(!p.isSeeking());
        VERIFY_SHOWS(reference, p.currentFrame(), frame);
        // The position is the target asked for, not the start of the frame: 5039 stays 5039
        // although frame 125 began at 5000, and 60000 becomes 11000.
        QCOMPARE(p.position(), std::min(std::chrono::milliseconds(ms), p.length()));
    }

    // Files without an index: seeks there land on any packet, not on a keyframe. MPEG-TS also
    // carries H.264 with start codes in line instead of MP4's lengths. Their pictures start a
    // little after their sound, so the times asked are well inside their frames.
    void exactSeekInAFileWithoutIndex_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("MPEG-TS, H.264") << "gop.ts" << QStringList{"-c", "copy"};
        QTest::newRow("MPEG-PS, MPEG-2")
            << "gop.mpg" << QStringList{"-c:v", "mpeg2video", "-q:v", "2",    "-g",
                                        "250",  "-bf",        "2",    "-c:a", "mp2"};
    }
    void exactSeekInAFileWithoutIndex() {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        const QString path = env.path(name);
        QVERIFY(orvane::testing::runFfmpeg(QStringList{"-i", video} + codec + QStringList{path}));
        auto p = ready(path);
        for (const auto& [ms, frame] :
             {std::pair{5030, 125}, {9990, 249}, {1234, 30}, {2030, 50}, {30, 0}}) {
            await(p->seekTo(std::chrono::milliseconds(ms)));
            VERIFY_SHOWS(reference, p->currentFrame(), frame);
        }
    }

    // Paused seeks go on decoding from the frame shown when no keyframe lies between it and
    // the target, and start at the keyframe before the target otherwise.
    void decodingGoesOnOnlyWhenThatIsLessWork_data() {
        QTest::addColumn<int>("decoded");  // -1: nothing the decoder could go on from
        QTest::addColumn<int>("keyframe"); // -1: the file has no index
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("onward");
        QTest::newRow("nothing decoded yet") << -1 << 0 << 100 << false;
        QTest::newRow("target behind") << 100 << 0 << 90 << false;
        QTest::newRow("the frame decoded") << 100 << 0 << 100 << true;
        QTest::newRow("ahead in the same group") << 100 << 0 << 200 << true;
        QTest::newRow("a keyframe between") << 100 << 150 << 200 << false;
        QTest::newRow("decoded the keyframe") << 150 << 150 << 200 << true;
        QTest::newRow("no index, near") << 100 << -1 << 140 << true;
        QTest::newRow("no index, far") << 100 << -1 << 200 << false;
    }
    void decodingGoesOnOnlyWhenThatIsLessWork() {
        QFETCH(int, decoded);
        QFETCH(int, keyframe);
        QFETCH(int, target);
        QFETCH(bool, onward);
        // The columns are plain ints, so -1 stands in for "unknown" and becomes an empty optional
        // here.
        auto known = [](int v) { return v < 0 ? std::nullopt : std::optional<int64_t>(v); };
        // The 50 counts in the rows without an index: a target 40 ahead is to be decoded onward,
        // one 100 ahead is not.
        QCOMPARE(orvane::platform::decodeOnward(known(decoded), known(keyframe), target, 50),
                 onward);
    }

    void keyframeSeekLandsOnTheKeyframeBefore() {
        VideoPlayer& p = *shared;
        // 7000 ms falls in frame 175 and 10500 ms in frame 262, so the keyframes before them are 0
        // and 250.
        await(p.seekTo(7000ms, SeekMode::Keyframe));
        VERIFY_SHOWS(reference, p.currentFrame(), 0);
        await(p.seekTo(10500ms, SeekMode::Keyframe));
        VERIFY_SHOWS(reference, p.currentFrame(), 250);
    }

    void aBurstOfSeeksEndsAtTheLastTarget() {
        VideoPlayer& p = *shared;
        QSignalSpy finished(&p, &VideoPlayer::seekFinished);
        QSignalSpy settled(&p, &VideoPlayer::seeksSettled);
        // Nothing here returns to the event loop, so the first seek is still running when the
        // others come; each of them replaces the one waiting, and 3333 is what remains.
        for (int i = 1; i <= 20; ++i)
            p.seek(std::chrono::milliseconds(i * 450));
        p.seek(3333ms);
        QVERIFY(p.isSeeking());
        QVERIFY(spinUntil([&] { return !p.isSeeking(); }));
        // The one running when the burst came, then straight to the last.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toLongLong(), 3333);
        // seeksSettled comes only when a seek ends with none waiting, so the first of the two does
        // not emit it.
        QCOMPARE(settled.size(), 1);
        VERIFY_SHOWS(reference, p.currentFrame(), 83);
        QCOMPARE(p.position(), 3333ms);
    }

    void playsOnAndPausesWhereItIs_data() {
        QTest::addColumn<int>("restMs");
        // Played at once after a paused seek, and after a rest (when mpv has been put on the
        // frame in the background).
        QTest::newRow("at once") << 0;
        // Longer than the 600 ms the player rests before it moves mpv to the frame shown, with
        // time left for that seek. In the row above play() has to start that seek itself.
        QTest::newRow("after a rest") << 1500;
    }
    void playsOnAndPausesWhereItIs() {
        QFETCH(int, restMs);
        VideoPlayer& p = *shared;
        await(p.seekTo(2000ms));
        QTest::qWait(restMs);
        VERIFY_SHOWS(reference, p.currentFrame(), 50);
        QSignalSpy changed(&p, &VideoPlayer::changed);
        p.play();
        QVERIFY(p.isPlaying());
        // It plays on from the frame shown, never from wherever mpv was before.
        std::chrono::milliseconds lowest = p.position();
        QVERIFY(spinUntil([&] {
            lowest = std::min(lowest, p.position());
            return p.position() > 2300ms;
        }));
        // Leaves room for one 40 ms frame below the 2000 ms sought; a start from an earlier place
        // would show as a lower position.
        QVERIFY(lowest >= 1960ms);
        p.pause();
        QVERIFY(!p.isPlaying());
        QVERIFY(changed.size() > 3);
        // The frame shown matches the position it stopped at (within a frame or two).
        QTest::qWait(100);
        // A stop at 2340 ms gives 58, so frames 56 to 60 pass.
        const int expected = int(p.position().count() * kFps / 1000);
        bool near = false;
        for (int frame = expected - 2; frame <= expected + 2; ++frame)
            near = near || wrongFrame(reference, p.currentFrame(), frame).isEmpty();
        QVERIFY(near);
    }

    void playAtTheEndStartsOver() {
        auto p = ready(video);
        // Close to the end, so that playing reaches it after 100 ms.
        await(p->seekTo(10900ms));
        p->play();
        QVERIFY(spinUntil([&] { return !p->isPlaying(); }, 5000));
        QCOMPARE(p->position(), p->length());
        // play() finds the end reached and seeks to 0 first, so the position drops from 11000 to
        // below 1000.
        p->play();
        QVERIFY(spinUntil([&] { return p->isPlaying() && p->position() < 1000ms; }));
        p->release();
    }

    void rotatedVideoShowsUpright_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("90") << 90 << QSize(90, 160);
        QTest::newRow("180") << 180 << QSize(160, 90);
        QTest::newRow("270") << 270 << QSize(90, 160);
    }
    void rotatedVideoShowsUpright() {
        QFETCH(int, degrees);
        QFETCH(QSize, shown);
        const QString name = QString("turned%1").arg(degrees);
        // Made without sound, since withDisplayRotation() needs a file with a single track.
        const QString file = withDisplayRotation(
            orvane::testing::makeVideo(env.root(), name + "_flat.mp4", 2.0, false),
            env.path(name + ".mp4"), degrees);
        QVERIFY(!file.isEmpty());
        // ffmpeg turns the frames as well, so the turned size belongs here. count() would not
        // notice a mix-up, as 90x160 and 160x90 take the same number of bytes; comparing the
        // pictures does.
        const Reference ref = decodeAll(env.path(name + ".mp4"), env.path(name + ".raw"), shown);
        QCOMPARE(ref.count(), 50);

        auto p = ready(env.path(name + ".mp4"));
        QCOMPARE(p->displaySize(), shown);
        QCOMPARE(p->aspectRatio(), double(shown.width()) / shown.height());
        await(p->seekTo(1234ms));
        QCOMPARE(p->currentFrame().size(), shown);
        VERIFY_SHOWS(ref, p->currentFrame(), 30);
    }

    void unplayableFilesFailWithASentence_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sentence");
        QByteArray noise(40000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("garbage") << orvane::testing::writeFile(env.root(), "noise.mp4", noise)
                                 << "The file “noise.mp4” cannot be played: it is damaged or "
                                    "not a video.";
        QFile whole(video);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QTest::newRow("truncated")
            << orvane::testing::writeFile(env.root(), "cut.mp4", whole.read(whole.size() / 3))
            << "The file “cut.mp4” cannot be played: it is damaged or not a video.";
        // Its index whole and every picture scrambled: FFmpeg gives up on it in a tenth of a
        // second, and so must the player, not wait for the file to open.
        QVERIFY(whole.seek(0));
        QByteArray scrambled = whole.readAll();
        const qsizetype media = scrambled.indexOf("mdat") + 4;
        const qsizetype index = scrambled.indexOf("moov");
        QVERIFY(media > 4 && index > media);
        for (qsizetype i = media; i < index - 4; ++i)
            scrambled[i] = noise[i % noise.size()];
        QTest::newRow("pictures scrambled")
            << orvane::testing::writeFile(env.root(), "scrambled.mp4", scrambled)
            << "The file “scrambled.mp4” cannot be played: it is damaged or not a video.";
        QTest::newRow("empty") << orvane::testing::writeFile(env.root(), "empty.mp4", {})
                               << "The file “empty.mp4” cannot be played: it is damaged or not "
                                  "a video.";
        QTest::newRow("missing") << env.path("gone.mp4")
                                 << "The file “gone.mp4” could not be found.";
        QTest::newRow("folder") << env.root() + "/" << QString("The file “” could not be found.");
        QTest::newRow("sound only") << orvane::testing::makeTone(env.root(), "tone.wav", 0.5)
                                    << "The file “tone.wav” has no picture to show.";
    }
    void unplayableFilesFailWithASentence() {
        QFETCH(QString, file);
        QFETCH(QString, sentence);
        QVERIFY(!file.isEmpty());
        VideoPlayer p(quiet());
        p.open(file);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(errorOf(p.initialise()), sentence);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!p.isInitialised());
        QCOMPARE(p.errorText(), sentence);
        // Nothing a caller does afterwards may break it.
        p.play();
        p.seek(500ms);
        QVERIFY(!p.isPlaying());
        QVERIFY(!p.isSeeking());
        // The same player takes a good file after a bad one.
        p.open(video);
        await(p.initialise());
        QCOMPARE(p.length(), 11000ms);
    }

    void releaseIsSafeAtAnyMoment_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("loading") << "loading";
        QTest::newRow("playing") << "playing";
        QTest::newRow("seeking") << "seeking";
        QTest::newRow("destroyed while seeking") << "destroyed";
    }
    void releaseIsSafeAtAnyMoment() {
        QFETCH(QString, moment);
        auto p = std::make_unique<VideoPlayer>(quiet());
        p->open(video);
        bool loadEnded = false;
        QString loadError;
        // Named, so the captures outlive the suspended coroutine.
        auto loading = [&]() -> QCoro::Task<> {
            try {
                co_await p->initialise();
            } catch (const PlayerError& e) {
                loadError = e.what();
            }
            loadEnded = true;
        };
        // The coroutine runs at once up to its first wait, so the load is already under way when
        // the next line is reached.
        auto load = loading();
        if (moment == "loading") {
            p->release();
            QVERIFY(spinUntil([&] { return loadEnded; }));
            QCOMPARE(loadError, QString("The player was closed."));
            return;
        }
        QVERIFY(spinUntil([&] { return loadEnded; }));
        if (moment == "playing") {
            p->play();
            QVERIFY(spinUntil([&] { return p->position() > 300ms; }));
            p->release();
            QVERIFY(!p->isPlaying());
            // Both calls return at once on a released player, and release() does not clear the
            // picture.
            p->play();
            p->seek(100ms);
            QCOMPARE(p->currentFrame().size(), QSize(160, 90)); // the last frame stays
            return;
        }
        bool seekEnded = false;
        auto seeking = [&]() -> QCoro::Task<> {
            co_await p->seekTo(9000ms);
            seekEnded = true;
        };
        auto seek = seeking();
        // The seek to 9000 is still running, so this one waits: the player is closed with one seek
        // in flight and another queued.
        p->seek(8000ms);
        QVERIFY(p->isSeeking());
        // When the player is destroyed, the coroutine in seekTo() resumes after the object is
        // gone; it looks at its own copy of the alive flag first and returns without touching the
        // player.
        if (moment == "seeking")
            p->release();
        else
            p.reset();
        QVERIFY(spinUntil([&] { return seekEnded; }));
    }

    void playsWithoutASoundDeviceAndSaysSo() {
        // A sound device whose configuration is unreadable cannot open, as on a machine
        // without one: the picture plays on and the player says the sound is missing.
        qputenv("ALSA_CONFIG_PATH",
                orvane::testing::writeFile(env.root(), "none.conf", {}).toUtf8());
        auto p = ready(video, PlayerOptions{.audioOutput = "alsa"});
        p->play();
        // The output's name is known only once sound has started, so this cannot be checked right
        // after play().
        QVERIFY(spinUntil([&] { return p->soundOutputMissing(); }));
        QVERIFY(spinUntil([&] { return p->position() > 500ms; }));

        // Silence asked for is not a missing device.
        auto quietPlayer = ready(video);
        quietPlayer->play();
        QVERIFY(spinUntil([&] { return quietPlayer->position() > 500ms; }));
        QVERIFY(!quietPlayer->soundOutputMissing());
    }

    void soundPlayerPlaysSound() {
        const QString tone = orvane::testing::makeTone(env.root(), "long.wav", 1.5);
        SoundPlayer p(nullptr, "null");
        p.open(tone);
        await(p.initialise());
        QCOMPARE(p.length(), 1500ms);
        // No picture to ask for: the sound player has no frame and no shape at all.
        static_assert(!hasPicture<SoundPlayer> && hasPicture<VideoPlayer>);
        await(p.seekTo(700ms));
        QCOMPARE(p.position(), 700ms);
        p.play();
        QVERIFY(spinUntil([&] { return p.position() > 900ms; }));

        const QString silentVideo = orvane::testing::makeVideo(env.root(), "mute.mp4", 0.5, false);
        SoundPlayer mute(nullptr, "null");
        mute.open(silentVideo);
        QCOMPARE(errorOf(mute.initialise()), QString("The file “mute.mp4” has no sound to play."));
    }

    void aLoopingPlayerStartsOverAtItsEnd() {
        const QString tone = orvane::testing::makeTone(env.root(), "short.wav", 0.6);
        SoundPlayer p(nullptr, "null");
        p.setLooping(true); // set before the file opens: it must still hold
        p.open(tone);
        await(p.initialise());
        await(p.seekTo(400ms));
        p.play();
        // Past its end twice over, it plays on from its start again.
        QTest::qWait(1300);
        QVERIFY(p.isPlaying());
        // Started at 400, 1300 ms of playing passes the end after 200 and again after 800, so it
        // stands near 500. Without looping it would be held at 600.
        QVERIFY(p.position() < 600ms);
        p.setLooping(false);
        // Switching looping off lets the current round run out; 550 is close enough to the end at
        // 600 to count as there.
        QVERIFY(spinUntil([&] { return p.position() >= 550ms; }, 3000));
        QTest::qWait(300);
        QVERIFY(p.position() >= 550ms); // held at the end, not started over
    }

    void viewDrawsAtItsOwnSize() {
        auto p = ready(video);
        await(p->seekTo(4000ms));
        VideoView view(p.get());
        // A square view leaves bars: 400 wide gives a height of 400 * 90 / 160 = 225, and (400 -
        // 225) / 2 = 87.5 puts the top edge at 88.
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Letterboxed: full width, the picture's aspect, centred.
        QCOMPARE(view.pictureRect(), QRect(0, 88, 400, 225));
        // The picture on show came from the frame decoder, which redraws it at the new size on its
        // own thread, so the larger one arrives later.
        QVERIFY(spinUntil([&] { return p->currentFrame().width() == 400; }));
        QCOMPARE(p->renderSize(), QSize(400, 225));
        const QImage painted = view.grab().toImage();
        // Row 20 lies above the picture's top edge at 88, in the bar.
        QCOMPARE(painted.pixelColor(200, 20), QColor(Qt::black));
        // Brought back to the reference's size, because pictures of unequal size never match; 4000
        // / 40 is frame 100.
        const QImage shown = painted.copy(view.pictureRect())
                                 .scaled(160, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        VERIFY_SHOWS(reference, shown, 100);

        // A quarter turn asks for the picture upright-before-turning and paints it turned.
        view.setShape(true, 1);
        // Turned, the picture is 225 wide and 400 high on screen, while the player still draws it
        // unturned at 400x225.
        QCOMPARE(view.shownAspect(), 90.0 / 160.0);
        QCOMPARE(view.pictureRect(), QRect(88, 0, 225, 400));
        QCOMPARE(p->renderSize(), QSize(400, 225));
    }

    void grabFrameGivesTheFrameAtTheTime() {
        const QImage frame = await(grabFrame(video, 6543ms));
        QCOMPARE(frame.size(), QSize(160, 90));
        // 6543 / 40 is 163.6, so frame 163 is on screen.
        VERIFY_SHOWS(reference, frame, 163);
        QCOMPARE(errorOf(grabFrame(env.path("nothing.mp4"), 0ms)),
                 QString("The file “nothing.mp4” could not be found."));
    }

    void cleanupTestCase() { shared.reset(); }
};

// The Q_OBJECT class stands in a .cpp file, so moc's output has to be included here, below the
// class.
QTEST_MAIN(VideoPlayerTest)
#include "video_player_test.moc"
