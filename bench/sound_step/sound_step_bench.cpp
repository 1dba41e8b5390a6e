// What an edit step costs through the command-line tool against running the same ffmpeg graph
// directly: once as anyone would type it, and once with the exact argument list the tool
// builds (which reads a WAV in larger pieces), so the second difference is only the tool's own
// cost: its start, reading the WAV's header, and making the result durable on disk. The runs
// take turns (the order rotates), after a warm-up, and the medians are compared: the machine
// is shared and noisy.

#include "bench/common/peer_run.h"
#include "orvane_audio_editor/core/audio_steps.h"
#include "orvane_ffmpeg/audio_operations.h"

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
    const QString graph = orvane::audio::soundGraph(
        orvane::audio::SoundSteps::deleteSpan(std::chrono::milliseconds(from),
                                              std::chrono::milliseconds(to)),
        "stereo", std::chrono::milliseconds(lengthMs));
    // The graph as anyone would run it, with ffmpeg's defaults.
    QStringList bare;
    bare << "-y"
         << "-i" << source << "-filter_complex" << graph << "-map"
         << "[out]"
         << "-c:a"
         << "pcm_s16le"
         << "-ar"
         << "44100" << direct;
    // The list runAudioGraph builds for the editor's graph of the same delete.
    const QStringList sameList = orvane::ffmpeg::audioGraphArguments({source}, graph, direct);

    const std::vector<std::pair<QString, QStringList>> runs = {
        {ffmpeg, bare}, {ffmpeg, sameList}, {ORVANE_CLI_PATH, cli}};
    constexpr int warmUps = 1, rounds = 9;
    for (int i = 0; i < warmUps; ++i)
        for (const auto& [program, arguments] : runs)
            timed(program, arguments);
    QStringList help;
    help << "sound"
         << "--help";
    std::vector<std::vector<double>> ms(runs.size());
    std::vector<double> startMs;
    for (int i = 0; i < rounds; ++i) {
        startMs.push_back(timed(ORVANE_CLI_PATH, help));
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t which = (i + k) % runs.size();
            // Each run writes a new file, as each of the editor's steps does: replacing the
            // one before would add the freeing of its blocks, which differs with whether they
            // were ever written out.
            QFile::remove(direct);
            QFile::remove(viaCli);
            ms[which].push_back(timed(runs[which].first, runs[which].second));
        }
    }
    timed(ffmpeg, sameList);
    timed(ORVANE_CLI_PATH, cli);
    if (QFileInfo(viaCli).size() != QFileInfo(direct).size())
        qFatal("the two runs wrote different lengths");
    const double mb = median(ms[0]), ms2 = median(ms[1]), mc = median(ms[2]);
    std::printf("Delete 60-120 s of a 10-minute stereo 44.1 kHz WAV (%d rounds)\n", rounds);
    std::printf("  ffmpeg graph run directly         median %8.1f ms\n", mb);
    std::printf("  the same, with the tool's reads   median %8.1f ms\n", ms2);
    std::printf("  orvane_cli sound delete           median %8.1f ms\n", mc);
    std::printf("  ratio to the direct run           %8.3f  (target at most 1.05)\n", mc / mb);
    std::printf("  ratio to the tool's own list      %8.3f  (+%.1f ms)\n", mc / ms2, mc - ms2);
    // How much of that is only the program starting (its libraries loading).
    std::printf("  orvane_cli sound --help alone     median %8.1f ms\n", median(startMs));
    return 0;
}
