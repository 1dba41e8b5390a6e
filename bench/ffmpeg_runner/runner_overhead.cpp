// What running an argument list through the runner costs over starting ffmpeg directly with
// the same list. The two take turns (which goes first alternates), after a warm-up, and the
// medians are compared: the machine is shared and noisy.

#include "bench/common/peer_run.h"
#include "orvane_ffmpeg/run_ffmpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using orvane::bench::median;

// The peer: ffmpeg started with posix_spawn and waited for, its output thrown away.
double direct(const QStringList& arguments) {
    // posix_spawn does not search PATH, so the full path is looked up here, before timedSpawn
    // starts its clock. If ffmpeg is not found the path is empty and timedSpawn ends the program.
    return orvane::bench::timedSpawn(QStandardPaths::findExecutable("ffmpeg"), arguments);
}

// The list is taken by value so that the coroutine's frame owns it while the task is suspended.
// lastTime has to outlive the task, which holds because throughRunner waits for the end.
QCoro::Task<bool> runWithProgress(QStringList arguments, qint64* lastTime) {
    QString logs;
    co_return co_await orvane::ffmpeg::runFFmpeg(std::move(arguments), logs,
                                                 [lastTime](qint64 ms) { *lastTime = ms; });
}

double throughRunner(const QStringList& arguments) {
    qint64 lastTime = 0;
    QElapsedTimer t;
    t.start();
    // waitFor runs an event loop until the task ends, so the time includes event handling and the
    // progress callbacks.
    if (!QCoro::waitFor(runWithProgress(arguments, &lastTime)))
        qFatal("ffmpeg failed through the runner");
    return t.nsecsElapsed() / 1e6;
}

// Both ways run in each round, so a slow spell of the machine tends to reach both. rounds must be
// at least 1, as the shared median needs a value.
void compare(const char* title, const QStringList& arguments, int warmUps, int rounds) {
    for (int i = 0; i < warmUps; ++i) {
        direct(arguments);
        throughRunner(arguments);
    }
    std::vector<double> bare, runner, difference;
    for (int i = 0; i < rounds; ++i) {
        double b = 0, r = 0;
        // Odd rounds start with the direct run, even ones with the runner: of 31 rounds, 15 and
        // 16.
        if (i % 2) {
            b = direct(arguments);
            r = throughRunner(arguments);
        } else {
            r = throughRunner(arguments);
            b = direct(arguments);
        }
        bare.push_back(b);
        runner.push_back(r);
        // Paired by round, which the medians are not: 10, 20, 30 against 13, 21, 35 has medians 1
        // apart, but a median difference of 3.
        difference.push_back(r - b);
    }
    const double mb = median(bare), mr = median(runner);
    std::printf("%s (%d rounds)\n", title, rounds);
    std::printf("  ffmpeg started directly  median %9.1f ms\n", mb);
    std::printf("  through the runner       median %9.1f ms\n", mr);
    std::printf("  ratio of medians         %9.3f\n", mr / mb);
    std::printf("  median of differences    %+9.1f ms\n\n", median(difference));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath("out");
    std::printf("FFmpeg runner overhead\n\n");

    QStringList trivial;
    // Every run writes the same file; without -y ffmpeg asks before it replaces one.
    trivial << "-y"
            << "-f"
            << "lavfi"
            << "-i"
            << "anullsrc=r=44100:cl=mono"
            << "-t"
            << "0.1"
            << "-c:a"
            << "pcm_s16le" << out + ".wav";
    compare("Trivial run (0.1 s of silence to WAV)", trivial, 3, 31);

    QStringList seconds;
    seconds << "-y"
            << "-f"
            << "lavfi"
            << "-i"
            << "testsrc2=size=1280x720:rate=30"
            << "-t"
            << "40"
            << "-c:v"
            << "mpeg4"
            << "-q:v"
            << "2"
            << "-threads"
            << "1" << out + ".mp4";
    compare("Run of a few seconds (40 s of 720p to MPEG-4, one thread)", seconds, 1, 7);
    return 0;
}
