// Figures for the video player on a 60 s 1280x720 30 fps file with a keyframe every 250
// frames: exact seek latency beside its floor (ffmpeg decoding from the keyframe before the
// same time up to it), the spacing of new frames while a seek bar is dragged at one seek per
// 150 ms, and the CPU taken by playing beside ffmpeg decoding and scaling the same.
//
// Then the exact seeks again on a 10 s 3840x2160 file with the same keyframes.
//
//   video_player_bench [video] [playing|4k]   (the video is made in the temp folder when not
//                                             given; "playing": only the playing figure, in
//                                             five rounds; "4k": only the 4K seeks)

#include "bench/common/peer_run.h"
#include "platform/video_player/video_player.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

using namespace std::chrono_literals;
using orvane::platform::PlayerOptions;
using orvane::platform::SeekMode;
using orvane::platform::VideoPlayer;

namespace {

// A test picture in H.264 with a keyframe every 250 frames, made once in the temp folder.
QString makeVideo(const QString& name, const QString& source, const QString& preset) {
    const QString path = QDir::temp().filePath(name);
    if (QFile::exists(path))
        return path;
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QProcess ff;
    ff.start("ffmpeg", QStringList() << "-hide_banner"
                                     << "-loglevel"
                                     << "error"
                                     << "-y"
                                     << "-f"
                                     << "lavfi"
                                     << "-i" << source << "-c:v"
                                     << "libx264"
                                     << "-preset" << preset << "-g"
                                     << "250"
                                     << "-keyint_min"
                                     << "250"
                                     << "-sc_threshold"
                                     << "0"
                                     << "-pix_fmt"
                                     << "yuv420p" << path + ".part.mp4");
    ff.waitForFinished(-1);
    return ff.exitCode() == 0 && QFile::rename(path + ".part.mp4", path) ? path : QString();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The time of ffmpeg's work alone, as its -benchmark reports it (without the program's start).
struct FloorRun {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs ffmpeg with `arguments`; zero when it did not report its times.
FloorRun ffmpegBenchmark(const QStringList& arguments) {
    QProcess ff;
    ff.start("ffmpeg", QStringList() << "-hide_banner"
                                     << "-nostdin"
                                     << "-benchmark" << arguments);
    ff.waitForFinished(-1);
    const QString log = QString::fromUtf8(ff.readAllStandardError());
    static const QRegularExpression times(
        QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"));
    const auto match = times.match(log);
    if (!match.hasMatch())
        return {};
    return {match.captured(3).toDouble() * 1000,
            (match.captured(1).toDouble() + match.captured(2).toDouble()) * 1000};
}

// ffmpeg seeking to `at` the exact way (from the keyframe before it, decoding up to it) and
// decoding that one frame.
FloorRun ffmpegExactFrame(const QString& path, std::chrono::milliseconds at) {
    return ffmpegBenchmark(QStringList() << "-ss" << QString::number(at.count() / 1000.0, 'f', 3)
                                         << "-i" << path << "-an"
                                         << "-frames:v"
                                         << "1"
                                         << "-f"
                                         << "null"
                                         << "-");
}

// The floors for playing, in CPU per second of video: ffmpeg on one thread decoding the same
// 10 s and scaling them to 640x360 BGRA as fast as it can, decoding them alone, and decoding
// them alone at the pace of playing (-re). No player can do less work than the first; the
// second is what no conversion at all would leave; the third is the second paid the way a
// player pays it, a frame at a time with the caches gone cold in between.
struct PlayingFloor {
    double scaled = 0;
    double decoded = 0;
    double paced = 0;
};

PlayingFloor ffmpegPlayingShare(const QString& path) {
    const QStringList input = QStringList() << "-threads"
                                            << "1"
                                            << "-filter_threads"
                                            << "1"
                                            << "-ss"
                                            << "1"
                                            << "-t"
                                            << "10"
                                            << "-i" << path << "-an";
    const QStringList toNull = QStringList() << "-f"
                                             << "null"
                                             << "-";
    const FloorRun scaled = ffmpegBenchmark(
        input + QStringList{"-vf", "scale=640:360:flags=bilinear,format=bgra"} + toNull);
    const FloorRun decoded = ffmpegBenchmark(input + toNull);
    const FloorRun paced = ffmpegBenchmark(QStringList{"-re"} + input + toNull);
    return {scaled.cpuMs / 10000, decoded.cpuMs / 10000, paced.cpuMs / 10000};
}

void reportPlaying(const std::vector<double>& shares, const std::vector<PlayingFloor>& floors) {
    std::vector<double> scaled, decoded, paced;
    for (const PlayingFloor& f : floors) {
        scaled.push_back(f.scaled);
        decoded.push_back(f.decoded);
        paced.push_back(f.paced);
    }
    const double ours = orvane::bench::median(shares);
    const double floor = orvane::bench::median(scaled);
    std::printf("playing 10 s at 640x360: median %.3f of a core\n", ours);
    std::printf("ffmpeg decoding and scaling the same to 640x360 BGRA: median %.3f of a core\n",
                floor);
    std::printf("ffmpeg decoding the same alone: median %.3f of a core\n",
                orvane::bench::median(decoded));
    std::printf("ffmpeg decoding the same alone at the pace of playing: median %.3f of a core\n",
                orvane::bench::median(paced));
    std::printf("playing against ffmpeg decoding and scaling, medians of %zu rounds: %.2fx "
                "(target within 1.2x)\n",
                shares.size(), ours / std::max(0.001, floor));
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.0f ms  worst %6.0f ms  (n=%zu)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

QCoro::Task<> scrub(VideoPlayer& player, SeekMode mode, const char* label) {
    co_await player.seekTo(5000ms);
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = 0;
    auto conn = QObject::connect(&player, &VideoPlayer::seekFinished, [&] {
        gaps.push_back(double(clock.elapsed() - lastFrame));
        lastFrame = clock.elapsed();
    });
    // A steady drag forward, a third of a second of video per 150 ms step.
    for (int i = 1; i <= 60; ++i) {
        player.seek(std::chrono::milliseconds(5000 + i * 333), mode);
        co_await QCoro::sleepFor(150ms);
    }
    co_await player.seekTo(25000ms, SeekMode::Exact);
    QObject::disconnect(conn);
    if (!gaps.empty())
        gaps.erase(gaps.begin());
    report(label, gaps);
}

// The share of a core while playing, from a second after the seek that starts it: a paused exact
// seek is shown by our own decoder, and mpv then moves to the same frame in the background
// (about 60 ms of CPU here), which is the seek's cost, not the playing's. It is printed apart.
QCoro::Task<double> playingShare(VideoPlayer& player) {
    co_await player.seekTo(1000ms);
    const double settle0 = cpuSeconds();
    co_await QCoro::sleepFor(1s);
    std::printf("  after the seek, before playing: %.0f ms of CPU\n",
                (cpuSeconds() - settle0) * 1000);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    player.play();
    co_await QCoro::sleepFor(10s);
    player.pause();
    co_return (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
}

// Exact seeks to 20 random times up to `lastMs`, each beside ffmpeg decoding the same frame
// from the keyframe before it, in turns.
QCoro::Task<> exactSeeks(VideoPlayer& player, QString path, int lastMs, QString what) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyTime(0, lastMs);
    for (int i = 0; i < 3; ++i)
        co_await player.seekTo(std::chrono::milliseconds(anyTime(random)));
    // The CPU each took too: the machine is shared, and the wall clock swings with the load.
    std::vector<double> latencies, floors, cpus, floorCpus;
    for (int i = 0; i < 20; ++i) {
        const std::chrono::milliseconds at(anyTime(random));
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        co_await player.seekTo(at);
        latencies.push_back(double(t.elapsed()));
        cpus.push_back((cpuSeconds() - cpu) * 1000);
        const FloorRun floor = ffmpegExactFrame(path, at);
        floors.push_back(floor.wallMs);
        floorCpus.push_back(floor.cpuMs);
    }
    const QByteArray w = what.toUtf8();
    report(qPrintable("exact seek" + what + ", 20 random times"), latencies);
    report(qPrintable("ffmpeg: the same frames, from the keyframe"), floors);
    std::printf("exact seek%s against ffmpeg decoding from the keyframe, medians: %.2fx (target "
                "within 0.5x%s)\n",
                w.constData(),
                orvane::bench::median(latencies) / std::max(1.0, orvane::bench::median(floors)),
                what.isEmpty() ? "" : ", the worst seek under 400 ms");
    report(qPrintable("exact seek" + what + ", CPU"), cpus);
    report("ffmpeg: the same frames, CPU", floorCpus);
    std::printf("exact seek%s CPU against ffmpeg's, medians: %.2fx\n", w.constData(),
                orvane::bench::median(cpus) / std::max(1.0, orvane::bench::median(floorCpus)));
}

// The exact seeks on a 3840x2160 file, drawn at the size a view shows it.
QCoro::Task<> run4k(QString path) {
    VideoPlayer player(PlayerOptions{.audioOutput = "null"});
    player.setRenderSize(QSize(1280, 720));
    player.open(path);
    co_await player.initialise();
    std::printf("3840x2160, a keyframe every 250 frames, drawn at 1280x720 (%d cores):\n",
                QThread::idealThreadCount());
    co_await exactSeeks(player, path, int(player.length().count()) - 200, " 4K");
}

QCoro::Task<> run(QString path, bool onlyPlaying) {
    VideoPlayer player(PlayerOptions{.audioOutput = "null"});
    player.setRenderSize(QSize(640, 360));
    player.open(path);
    co_await player.initialise();
    if (onlyPlaying) {
        std::vector<double> shares;
        std::vector<PlayingFloor> floors;
        for (int round = 0; round < 5; ++round) {
            auto playing = playingShare(player);
            shares.push_back(co_await std::move(playing));
            floors.push_back(ffmpegPlayingShare(path));
            std::printf("  round %d: playing 10 s at 640x360: %.3f of a core, ffmpeg %.3f "
                        "(decoding alone %.3f, at the pace of playing %.3f)\n",
                        round + 1, shares.back(), floors.back().scaled, floors.back().decoded,
                        floors.back().paced);
        }
        reportPlaying(shares, floors);
        co_return;
    }

    co_await exactSeeks(player, path, 59000, "");
    co_await scrub(player, SeekMode::Keyframe, "scrub, keyframe seeks: gap between frames");
    co_await scrub(player, SeekMode::Exact, "scrub, exact seeks: gap between frames");

    auto playing = playingShare(player);
    const double share = co_await std::move(playing);
    reportPlaying({share}, {ffmpegPlayingShare(path)});
}

} // namespace

int main(int argc, char** argv) {
    // Pictures are drawn into memory; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool onlyPlaying = false, only4k = false;
    QString path;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "playing") == 0)
            onlyPlaying = true;
        else if (qstrcmp(argv[i], "4k") == 0)
            only4k = true;
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    if (!only4k) {
        if (path.isEmpty())
            path = makeVideo("orvane_player_bench_720p.mp4",
                             "testsrc2=size=1280x720:rate=30:duration=60", "veryfast");
        if (path.isEmpty())
            return 1;
        QCoro::waitFor(run(path, onlyPlaying));
    }
    if (onlyPlaying)
        return 0;
    // Ten seconds: the keyframes at 0 and 8.3 s, so the seeks reach up to 249 frames past one.
    const QString uhd = makeVideo("orvane_player_bench_2160p.mp4",
                                  "testsrc2=size=3840x2160:rate=30:duration=10", "veryfast");
    if (uhd.isEmpty())
        return 1;
    QCoro::waitFor(run4k(uhd));
    return 0;
}
