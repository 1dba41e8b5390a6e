// timeline_bench [rounds]: figures for the timeline editor's engine (rounds 0: only the JSON form).
//
// 1. toJson, its text, and fromJson of a project with 1,000 tracks (target: under 10 ms each).
// 2. exportProject of a 60 s 1280x720 project with the video's own sound, a song and one photo
//    overlay, against its peer: the very argument list it runs, given to ffmpeg directly
//    (target: within 2 %). The two take turns after a warm-up, the one going first alternating,
//    and the median ratio is quoted: the machine is shared and noisy.
// Source media are made once and kept in the temporary folder.

#include "bench/common/peer_run.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cstdio>
#include <sys/resource.h>

using namespace orvane;
using namespace orvane::timeline;

namespace {

// The folder's name is fixed, so a later run finds the media an earlier one made.
QString benchFolder() {
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath("timeline_bench");
    QDir().mkpath(dir);
    return dir;
}

// Makes `name` once with an ffmpeg argument list (output last, added here).
QString made(const QString& name, QStringList args) {
    const QString path = QDir(benchFolder()).filePath(name);
    // Only the name is checked, not the content: after a change to the arguments the file needs a
    // new name, or the old one must be deleted.
    if (QFile::exists(path))
        return path;
    std::printf("making %s...\n", qPrintable(name));
    std::fflush(stdout);
    // ffmpeg picks the container from the extension, so the partial name repeats it:
    // song-50s.mp3.part.mp3. The final name appears only after the run has ended, so an
    // interrupted run leaves nothing that passes for finished media.
    const QString partial = path + ".part." + QFileInfo(name).suffix();
    args.prepend("-y");
    args << partial;
    bench::timedSpawn(ffmpeg::FFmpegRunner::ffmpegProgram(), args);
    if (!QFile::rename(partial, path))
        qFatal("cannot make %s", qPrintable(name));
    return path;
}

// Takes an id from the project but does not add the track to it; the caller decides whether it
// becomes the video, an overlay or a sound. Length and start are in seconds.
TrackPtr track(EditProject& p, TrackKind kind, const QString& path, double length, double start) {
    auto t = std::make_shared<EditTrack>();
    t->id = p.nextId();
    t->kind = kind;
    t->path = path;
    t->name = QFileInfo(path).fileName();
    t->length = length;
    t->start = start;
    return t;
}

EditProject thousandTracks() {
    EditProject p;
    p.video = track(p, TrackKind::video, "/home/someone/Videos/holiday/beach walk.mp4", 612.48, 0);
    p.addVideoSound(*p.video);
    // The loop ends on the project's own count, so whatever p.tracks() already holds for the video
    // counts towards the 1,000. Each third track is a still overlay and the others are sounds.
    for (int i = 0; p.tracks().size() < 1000; ++i) {
        if (i % 3 == 0) {
            auto o = track(p, TrackKind::video, QString("/home/someone/Pictures/p%1.jpg").arg(i),
                           2.5 + i % 7, i * 0.37);
            o->isStill = true;
            o->layer = 1 + i % 5;
            o->opacity = 0.85;
            p.overlays.push_back(o);
        } else {
            auto s = track(p, TrackKind::audio, QString("/home/someone/Music/s%1.mp3").arg(i),
                           31.7 + i * 0.013, i * 0.61);
            s->volume = 0.75;
            // Only some sounds get a trimmed end (i = 1, 5, 13 and so on), so the JSON form is
            // measured on tracks with and without one.
            if (i % 4 == 1)
                s->trimmedTo = 12.125;
            p.audio.push_back(s);
        }
    }
    // The last cut runs from 585 to 586.5 s, still inside the 612.48 s video.
    for (int i = 0; i < 40; ++i)
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{i * 15.0, i * 15.0 + 1.5}));
    return p;
}

// Runs the work once unrecorded, then times each round in nanoseconds, because a step of a few
// milliseconds would be lost in whole ones. The work is repeated, so it must give the same result
// each time.
template <typename F> double medianMs(F work, int rounds = 15) {
    std::vector<double> ms;
    work(); // warm-up
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return bench::median(ms);
}

// The order matters: toJson fills `json`, the dump turns that into `text`, and the parse reads
// `text`. Each timed step leaves its result for the next.
void benchJson() {
    const EditProject project = thousandTracks();
    ProjectJson json;
    std::string text;
    const double toJsonMs = medianMs([&] { json = project.toJson(); });
    const double dumpMs = medianMs([&] { text = json.dump(); });
    // Answers yes for any path, so the made-up files count as present and no disk lookup enters
    // the times.
    const FileTest exists = [](const QString&) { return true; };
    size_t kept = 0;
    const double fromJsonMs = medianMs(
        [&] { kept = EditProject::fromJson(ProjectJson::parse(text), exists).tracks().size(); });
    // Starts from the value already in memory, so the gap to the figure before it is roughly the
    // cost of parsing the text.
    const double readOnlyMs = medianMs([&] { EditProject::fromJson(json, exists); });
    std::printf("JSON form of %zu tracks (%zu kB of text), medians (target under 10 ms each):\n"
                "  toJson %.2f ms, dump to text %.2f ms, parse + fromJson %.2f ms "
                "(fromJson alone %.2f ms)\n",
                kept, text.size() / 1024, toJsonMs, dumpMs, fromJsonMs, readOnlyMs);
    std::fflush(stdout);
}

// The song plays from 5 to 55 s and the logo shows from 10 to 30 s, so both lie inside the 60 s
// video and neither lengthens the export.
EditProject exportProjectOf60s() {
    const QString video =
        made("video-720p-60s.mp4",
             {"-f",   "lavfi",   "-i",       "testsrc2=size=1280x720:rate=30:duration=60",
              "-f",   "lavfi",   "-i",       "sine=frequency=330:sample_rate=48000:duration=60",
              "-c:v", "libx264", "-preset",  "veryfast",
              "-g",   "60",      "-pix_fmt", "yuv420p",
              "-c:a", "aac",     "-b:a",     "128k"});
    const QString song = made("song-50s.mp3", {"-f", "lavfi", "-i",
                                               "sine=frequency=523:sample_rate=44100:duration=50",
                                               "-c:a", "libmp3lame", "-q:a", "2"});
    const QString logo =
        made("logo.png", {"-f", "lavfi", "-i", "color=c=orange:s=400x200", "-frames:v", "1"});
    EditProject p;
    p.video = track(p, TrackKind::video, video, 60, 0);
    p.addVideoSound(*p.video);
    auto s = track(p, TrackKind::audio, song, 50, 5);
    s->volume = 0.8;
    p.audio.push_back(s);
    auto o = track(p, TrackKind::video, logo, 20, 10);
    o->isStill = true;
    o->layer = 1;
    o->opacity = 0.8;
    p.overlays.push_back(o);
    return p;
}

// Processor seconds used so far by this process itself and by its ended children: the wall
// clock on a shared machine says more about the neighbours than about the work.
struct CpuSeconds {
    double self = 0;
    double children = 0;
};
// Adds user and system time, each split into seconds and microseconds: 2 s and 500,000 us make
// 2.5. The figures are running totals, so only the difference between two calls means anything. A
// child counts once it has ended and been waited for, so the second call must come after that.
CpuSeconds cpuNow() {
    auto seconds = [](int who) {
        rusage use{};
        getrusage(who, &use);
        return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
               double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    };
    return {seconds(RUSAGE_SELF), seconds(RUSAGE_CHILDREN)};
}
// Each call of timeExport and timePeer adds to these, the warm-up included, so after 3 rounds they
// hold 4 values.
std::vector<double> ourSelfCpu, ourChildCpu, peerChildCpu;

double timeExport(const EditProject& project) {
    const CpuSeconds before = cpuNow();
    QElapsedTimer t;
    t.start();
    ExportedFile out;
    try {
        // waitFor runs the event loop until the export ends and throws again whatever the
        // coroutine threw, which is why the try surrounds it.
        out = QCoro::waitFor(
            exportProject(project, std::make_shared<MediaExport>(), false, "timeline_bench"));
    } catch (const std::exception& e) {
        qFatal("the export failed: %s", e.what());
    }
    // Both clocks are read before the report and the removal of the file, which are not part of
    // the export.
    const double s = t.elapsed() / 1000.0;
    const CpuSeconds after = cpuNow();
    ourSelfCpu.push_back(after.self - before.self);
    ourChildCpu.push_back(after.children - before.children);
    if (out.mismatch)
        std::printf("  (check: %s)\n", qPrintable(*out.mismatch));
    QFile::remove(out.path);
    return s;
}

// Builds its list from the same project, with the first encoder on offer, before the clock starts.
// -nostdin keeps ffmpeg from reading the terminal. timedSpawn gives milliseconds, hence the
// division.
double timePeer(const EditProject& project) {
    const QString out = QDir(benchFolder()).filePath("peer.mp4");
    const QStringList args = project.ffmpegArgs(out, false, videoEncoders().front());
    const CpuSeconds before = cpuNow();
    const double s =
        bench::timedSpawn(ffmpeg::FFmpegRunner::ffmpegProgram(), QStringList{"-nostdin"} + args) /
        1000.0;
    peerChildCpu.push_back(cpuNow().children - before.children);
    QFile::remove(out);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    // A negative number or text that is no number becomes 0, which means the JSON part alone.
    const int rounds = argc > 1 ? std::max(0, atoi(argv[1])) : 3;

    benchJson();
    if (rounds == 0)
        return 0;

    const EditProject project = exportProjectOf60s();
    std::printf("export, 60 s 1280x720, two sounds, one overlay; warm-up...\n");
    std::fflush(stdout);
    timeExport(project);
    timePeer(project);
    std::vector<double> ours, peer, ratio;
    for (int round = 0; round < rounds; ++round) {
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = timeExport(project);
            b = timePeer(project);
        } else {
            b = timePeer(project);
            a = timeExport(project);
        }
        ours.push_back(a);
        peer.push_back(b);
        // Each ratio pairs two neighbouring runs. Exports of 10, 12, 20 s against 10, 10, 20 s
        // give ratios 1.0, 1.2, 1.0 and a median of 1.0, where the medians' own ratio would be
        // 1.2.
        ratio.push_back(a / b);
        std::printf("  round %d: exportProject %.2f s, ffmpeg alone %.2f s, ratio %.3f\n",
                    round + 1, a, b, a / b);
        std::fflush(stdout);
    }
    std::printf("export median: exportProject %.2f s, ffmpeg alone %.2f s, ratio %.3f "
                "(target within 1.02)\n",
                bench::median(ours), bench::median(peer), bench::median(ratio));
    // Unlike the wall-clock figure, this ratio is one median divided by the other, not a median of
    // ratios.
    std::printf("processor time, medians: ffmpeg and ffprobe under exportProject %.2f s, ffmpeg "
                "alone %.2f s (ratio %.3f); exportProject's own process %.3f s\n",
                bench::median(ourChildCpu), bench::median(peerChildCpu),
                bench::median(ourChildCpu) / bench::median(peerChildCpu),
                bench::median(ourSelfCpu));
    return 0;
}
