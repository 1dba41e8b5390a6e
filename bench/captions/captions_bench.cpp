// captions_bench [rounds]: figures for burning caption lines into a video (rounds 0: only the
// strip drawing).
//
// 1. Drawing one caption strip for a 1920x1080 video (target: under 5 ms).
// 2. The caption job on a 3-minute 1280x720 video with 30 lines, against its peer: one ffmpeg
//    run that lays the same strips over the whole video in a single pass (target: under 0.8x
//    with four cores or more, where the job makes its minutes side by side; within 1.05x on
//    two, where it makes them in one pass as the peer does). The two take turns after a warm-up,
//    the one going first alternating, and the medians are compared: the machine is shared and
//    noisy, so the CPU time each used is compared too.
// Work files go to the temporary folder; the source video is made once and kept there.

#include "orvane_ffmpeg/caption_video.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/burn_captions.h"
#include "orvane_media/caption_picture.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

constexpr int width = 1280;
constexpr int height = 720;
constexpr int lengthSeconds = 180;

// CPU seconds used so far by this program and the programs it ran and waited for. On a shared
// machine the wall clock of a run swings with the neighbours' load; the work done does not.
double cpuSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                 double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Timed {
    double wall = 0;
    double cpu = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool runFfmpeg(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all;
    all << "-hide_banner"
        << "-loglevel"
        << "error"
        << "-nostdin"
        << "-y" << args;
    p.start("ffmpeg", all);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString benchFolder() {
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath("captions_bench");
    QDir().mkpath(dir);
    return dir;
}

// A phone-like source: H.264 picture with AAC sound, made once.
QString sourceVideo() {
    const QString path = QDir(benchFolder()).filePath("source-720p-3min.mp4");
    if (QFile::exists(path))
        return path;
    std::printf("making the 3-minute source video...\n");
    std::fflush(stdout);
    QStringList args;
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("testsrc2=size=%1x%2:rate=30:duration=%3")
                .arg(width)
                .arg(height)
                .arg(lengthSeconds)
         << "-f"
         << "lavfi"
         << "-i" << QString("sine=frequency=330:sample_rate=48000:duration=%1").arg(lengthSeconds)
         << "-c:v"
         << "libx264"
         << "-preset"
         << "veryfast"
         << "-g"
         << "60"
         << "-pix_fmt"
         << "yuv420p"
         << "-c:a"
         << "aac"
         << "-b:a"
         << "128k" << path + ".part.mp4";
    if (!runFfmpeg(args) || !QFile::rename(path + ".part.mp4", path))
        qFatal("cannot make the source video");
    return path;
}

// 30 lines over three minutes: four seconds of words every six seconds, some long enough to
// wrap, and a pair that overlaps.
std::vector<media::TimedWords> thirtyLines() {
    const QStringList texts{
        "Good morning, everyone", "Today we walk along the river to the old mill",
        "The water is higher than last year, so keep to the path on the left side of the bank",
        "Look at the heron", "It has been standing there since we arrived and has not moved once"};
    std::vector<media::TimedWords> lines;
    for (int i = 0; i < 30; ++i) {
        const auto start = std::chrono::milliseconds(i * 6000 + 500);
        const auto end = start + std::chrono::milliseconds(i % 7 == 3 ? 7000 : 4000);
        lines.push_back(media::TimedWords{start, end, texts[i % texts.size()]});
    }
    return lines;
}

// The peer's input: the same strips and the same order of showing them, for the whole video.
QString peerList(const std::vector<media::TimedWords>& lines) {
    const QString dir = QDir(benchFolder()).filePath("peer");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::vector<ffmpeg::CaptionLine> all = media::captionLinesWithin(lines, 0ms, std::nullopt);
    auto writeTga = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    };
    const QString blank = QDir(dir).filePath("blank.tga");
    writeTga(blank, media::captionPicture(QString(), width, height));
    std::vector<ffmpeg::captions::ConcatEntry> entries;
    const auto shows = ffmpeg::captions::stripSchedule(all);
    for (const auto& show : shows) {
        if (!show.line) {
            entries.push_back({blank, show.duration});
            continue;
        }
        const QString picture = QDir(dir).filePath(QString("line-%1.tga").arg(*show.line));
        writeTga(picture, media::captionPicture(all[size_t(*show.line)].text, width, height));
        entries.push_back({picture, show.duration});
    }
    const QString list = QDir(dir).filePath("list.txt");
    writeTga(list, ffmpeg::captions::concatList(entries));
    return list;
}

Timed timePeer(const QString& source, const QString& list) {
    const QString out = QDir(benchFolder()).filePath("peer-out.mp4");
    QStringList args;
    args << "-i" << source << "-f"
         << "concat"
         << "-safe"
         << "0"
         << "-i" << list << "-filter_complex"
         << QString("[1:v]format=rgba[c];[0:v][c]overlay=0:%1:eof_action=pass,format=yuv420p[out]")
                .arg(media::captionStripTop(width, height))
         << "-map"
         << "[out]"
         << "-map"
         << "0:a?"
         << "-c:v"
         << "mpeg4"
         << "-q:v"
         << "2"
         << "-c:a"
         << "copy"
         << "-movflags"
         << "+faststart" << out;
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    if (!runFfmpeg(args))
        qFatal("the single-pass peer failed");
    const Timed used{t.elapsed() / 1000.0, cpuSeconds() - cpu};
    QFile::remove(out);
    return used;
}

Timed timeJob(const QString& source, const std::vector<media::TimedWords>& lines) {
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    QString out;
    try {
        out = QCoro::waitFor(media::burnCaptions(source, lines));
    } catch (const std::exception& e) {
        qFatal("the caption job failed: %s", e.what());
    }
    const Timed used{t.elapsed() / 1000.0, cpuSeconds() - cpu};
    QFile::remove(out);
    return used;
}

void benchPicture() {
    const QString twoLines = "It has been standing there since we arrived and has not moved once, "
                             "not even when the dog ran past";
    const QString short_ = "Look at the heron";
    const QString threeLines = twoLines + ", and then it flew off over the water towards the "
                                          "mill, low and slow, until we could not see it any more";
    for (const QString& text : {short_, twoLines, threeLines}) {
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) // warm-up: fonts and glyph caches
            media::captionPicture(text, 1920, 1080);
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer t;
            t.start();
            constexpr int calls = 20;
            for (int i = 0; i < calls; ++i)
                media::captionPicture(text, 1920, 1080);
            ms.push_back(t.nsecsElapsed() / 1e6 / calls);
        }
        std::printf("captionPicture 1920x1080, %-12s median %.2f ms per strip (best %.2f)\n",
                    text.size() < 30    ? "one line:"
                    : text.size() < 120 ? "two lines:"
                                        : "three lines:",
                    median(ms), *std::min_element(ms.begin(), ms.end()));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    const int rounds = argc > 1 ? std::max(0, atoi(argv[1])) : 3;

    benchPicture();
    std::fflush(stdout);
    if (rounds == 0)
        return 0;

    const QString source = sourceVideo();
    const auto lines = thirtyLines();
    const QString list = peerList(lines);

    std::printf("caption burn-in, %dx%d, %d s, %zu lines; warm-up...\n", width, height,
                lengthSeconds, lines.size());
    std::fflush(stdout);
    timeJob(source, lines);
    timePeer(source, list);

    std::vector<double> job, peer, ratio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        Timed a, b;
        if (round % 2 == 0) {
            a = timeJob(source, lines);
            b = timePeer(source, list);
        } else {
            b = timePeer(source, list);
            a = timeJob(source, lines);
        }
        job.push_back(a.wall);
        peer.push_back(b.wall);
        ratio.push_back(a.wall / b.wall);
        cpuRatio.push_back(a.cpu / b.cpu);
        std::printf("  round %d: job %.1f s (cpu %.1f s), single pass %.1f s (cpu %.1f s), "
                    "ratio %.2f, cpu ratio %.2f\n",
                    round + 1, a.wall, a.cpu, b.wall, b.cpu, a.wall / b.wall, a.cpu / b.cpu);
        std::fflush(stdout);
    }
    const int cores = QThread::idealThreadCount();
    std::printf("caption burn-in median of %d rounds on %d cores: job %.1f s, single pass %.1f s, "
                "ratio %.2f (%.2f-%.2f), cpu ratio %.2f (%.2f-%.2f) (target %s)\n",
                rounds, cores, median(job), median(peer), median(ratio),
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), median(cpuRatio),
                *std::min_element(cpuRatio.begin(), cpuRatio.end()),
                *std::max_element(cpuRatio.begin(), cpuRatio.end()),
                cores >= 4 ? "under 0.8" : "within 1.05");
    return 0;
}
