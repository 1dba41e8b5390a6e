// What an edit step costs through the command-line tool (its start, the probe for length and
// channels, building the graph) over running the very same ffmpeg graph directly. The two
// take turns (which goes first alternates), after a warm-up, and the medians are compared:
// the machine is shared and noisy.

#include "bench/common/peer_run.h"
#include "orvane_audio_editor/core/audio_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

using orvane::bench::median;

double timed(const QString& program, const QStringList& arguments) {
    return orvane::bench::timedSpawn(program, arguments);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString source = QDir(dir.path()).filePath("ten-minutes.wav");
    const QString viaCli = QDir(dir.path()).filePath("cli.wav");
    const QString direct = QDir(dir.path()).filePath("direct.wav");
    constexpr int lengthMs = 600000;
    constexpr int from = 60000, to = 120000;

    QStringList make;
    make << "-y"
         << "-f"
         << "lavfi"
         << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(lengthMs / 1000)
         << "-ac"
         << "2"
         << "-c:a"
         << "pcm_s16le" << source;
    timed(ffmpeg, make);

    QStringList cli;
    cli << "sound" << source << viaCli << "delete" << QString::number(from) << QString::number(to);
    // The list runAudioGraph builds for the editor's graph of the same delete.
    QStringList bare;
    bare << "-y"
         << "-i" << source << "-filter_complex"
         << orvane::audio::soundGraph(
                orvane::audio::SoundSteps::deleteSpan(std::chrono::milliseconds(from),
                                                      std::chrono::milliseconds(to)),
                "stereo", std::chrono::milliseconds(lengthMs))
         << "-map"
         << "[out]"
         << "-c:a"
         << "pcm_s16le"
         << "-ar"
         << "44100" << direct;

    constexpr int warmUps = 1, rounds = 9;
    for (int i = 0; i < warmUps; ++i) {
        timed(ffmpeg, bare);
        timed(ORVANE_CLI_PATH, cli);
    }
    QStringList help;
    help << "--help";
    std::vector<double> bareMs, cliMs, difference, startMs;
    for (int i = 0; i < rounds; ++i) {
        startMs.push_back(timed(ORVANE_CLI_PATH, help));
        double b = 0, c = 0;
        if (i % 2) {
            b = timed(ffmpeg, bare);
            c = timed(ORVANE_CLI_PATH, cli);
        } else {
            c = timed(ORVANE_CLI_PATH, cli);
            b = timed(ffmpeg, bare);
        }
        bareMs.push_back(b);
        cliMs.push_back(c);
        difference.push_back(c - b);
    }
    if (QFileInfo(viaCli).size() != QFileInfo(direct).size())
        qFatal("the two runs wrote different lengths");
    const double mb = median(bareMs), mc = median(cliMs);
    std::printf("Delete 60-120 s of a 10-minute stereo 44.1 kHz WAV (%d rounds)\n", rounds);
    std::printf("  ffmpeg graph run directly   median %8.1f ms\n", mb);
    std::printf("  orvane_cli sound delete     median %8.1f ms\n", mc);
    std::printf("  ratio of medians            %8.3f  (target at most 1.05)\n", mc / mb);
    std::printf("  median of differences       %+8.1f ms\n", median(difference));
    // How much of the difference is only the program starting (its libraries loading).
    std::printf("  orvane_cli --help alone     median %8.1f ms\n", median(startMs));
    return 0;
}
