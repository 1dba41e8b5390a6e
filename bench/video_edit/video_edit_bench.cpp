// video_edit_bench [rounds] [part]: figures for the simple video editor. `part` runs one of
// done, shape, trim, hour, open, play (all of them without it; "open" is the opening alone).
//
// 1. Done on a 60 s 1280x720 video with a trim, a mirror, words and a song, against its peer:
//    the one ffmpeg argument list that does the same work, run directly, once per video format.
//    The two take turns after a warm-up and the medians are compared: the machine is shared
//    and noisy.
// 2. The longest gap of the event loop while Done runs, the words picture drawn on a worker
//    as the page does (target: under 50 ms).
// 3. Done after a quarter turn and a trim of a three-minute 1920x1080 video to 30 s, against
//    ffmpeg turning those 30 s alone (target: within 1.1x); and a quarter turn alone, against
//    ffmpeg's copy with rotation data.
// 4. Done after a trim alone of the same video to 30 s: cut on keyframes (a copy), against
//    ffmpeg's copy of the span; and cut between keyframes, against ffmpeg encoding the span.
//    And a trim alone of a one-hour 720p video to 30 s on keyframes, against ffmpeg's copy
//    (target: under 2 s), its first and last frames checked against the source's.
// 5. Opening a one-hour video in the editor page until its first frame shows, against ffprobe
//    of the file and ffmpeg decoding its first frame (target: within 1.2x).
// 6. CPU used while the page plays 720p with words shown, and without them, as a share of one
//    core (target: within 1.1x of playing without, and under a quarter of a core).

#include "bench/common/peer_run.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/timed_words.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/video_save.h"
#include "orvane_video_editor_minimal/core/words_picture.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "platform/video_player/video_player.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// The folder is fixed and nothing here empties it, so the sample videos made in one run are found
// again by the next.
QString folder() {
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath("video_edit_bench");
    QDir().mkpath(dir);
    return dir;
}

// Goes by the file name alone: a sample that exists is kept whatever `args` says. After changing a
// sample's arguments, delete the old file or the old one is measured.
void make(const QString& path, const QStringList& args) {
    if (QFile::exists(path))
        return;
    QProcess p;
    p.start("ffmpeg", QStringList() << "-hide_banner"
                                    << "-loglevel"
                                    << "error"
                                    << "-y" << args << path);
    // Waits without a time limit, since the one-hour sample can take long. A failed start or a
    // non-zero exit ends the program here, so the later steps can count on the file.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("cannot make %s", qPrintable(path));
}

// ffmpeg's arguments for an H.264 video of `size` at 30 frames a second, `seconds` long, with
// a keyframe every 2 s as cameras write them, and a tone when `sound`.
QStringList cameraLike(const QString& size, int seconds, bool sound) {
    QStringList args;
    args << "-f"
         << "lavfi"
         << "-i" << QString("testsrc2=s=%1:r=30:d=%2").arg(size).arg(seconds);
    if (sound)
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=f=330:d=%1").arg(seconds) << "-c:a"
             << "aac"
             << "-shortest";
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "veryfast"
         << "-g"
         << "60"
         << "-sc_threshold"
         << "0"
         << "-pix_fmt"
         << "yuv420p";
    return args;
}

// The same two captions go to ourRun, to the picture the peer overlays and to the draft of the
// playing test, so all the figures are for the same words.
std::vector<video::Caption> words() {
    return {video::Caption{{"Day one at the sea", QColor(0xFFFDD835), true, 1.4}, {0.5, 0.2}},
            video::Caption{{"with everyone", Qt::white, false, 1.0}, {0.7, 0.8}}};
}

// The one argument list that makes this edit, written out by hand as a user would type it.
double peerRun(const QString& source, const QString& song, const QString& tga,
               const QStringList& options) {
    const QString out = QDir(folder()).filePath("peer-out.mp4");
    QStringList render;
    render << "-y"
           << "-ss"
           << "5.000"
           << "-to"
           << "55.000"
           << "-i" << source << "-loop"
           << "1"
           << "-i" << tga << "-i" << song << "-filter_complex"
           << "[0:v]hflip[shaped];[1:v][shaped]scale2ref[ov][base];[base][ov]overlay=0:0,"
              "format=yuv420p[v];"
              "[2:a]volume=0.80[s];[0:a][s]amix=inputs=2:duration=first:dropout_transition=0[a]"
           << "-map"
           << "[v]"
           << "-map"
           << "[a]" << options << "-c:a"
           << "aac"
           << "-b:a"
           << "192k"
           << "-t"
           << "50.000"
           << "-map_metadata"
           << "0"
           << "-movflags"
           << "+faststart" << out;
    return bench::timedSpawn("/usr/bin/ffmpeg", render);
}

struct OurRun {
    double ms = 0;
    double longestGapMs = 0;
};

OurRun ourRun(const QString& source, const QString& song) {
    // These choices have to stay in step with peerRun: 5000 to 55000 ms is its -ss 5.000 -to
    // 55.000, the mirror its hflip and 0.8 its volume=0.80. A change on one side alone makes the
    // ratio meaningless.
    video::VideoEditChoices c;
    c.trim = video::TimeSpan{5000ms, 55000ms};
    c.mirror = video::Mirror::selfie;
    c.song = song;
    c.songVolume = 0.8;
    c.captions = words();
    // The event loop's longest pause while Done runs: a 1 ms timer notes every gap.
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // An idle loop ticks about every millisecond; if something holds the loop for 30 ms, the next
    // tick comes that late and `longest` becomes about 30.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    // Started before the ticker, because the first tick already reads it.
    sinceTick.start();
    ticker.start();
    // The lambda captures nothing and takes its inputs by value, so they live in the coroutine's
    // own frame across each co_await.
    auto job = [](video::VideoEditChoices c, QString source) -> QCoro::Task<QString> {
        const auto captions = c.captions;
        QFuture<std::optional<QByteArray>> drawing = QtConcurrent::run(
            [captions] { return video::wordsPicture(captions, QSizeF(640, 360)); });
        // Waiting with co_await hands control back to the event loop, so the ticker goes on
        // measuring while the worker draws.
        std::optional<QByteArray> picture = co_await drawing;
        // 60000 ms is the length of sixty.mp4 as main makes it; change both together.
        video::SaveRequest request{source, c, 60000ms, std::move(picture)};
        auto saving = video::saveVideo(std::move(request));
        co_return co_await std::move(saving);
    };
    // waitFor runs an event loop of its own until the job ends; without it neither the ticker nor
    // the awaited steps would move on.
    const QString out = QCoro::waitFor(job(c, source));
    // Both figures are taken before the clean-up, so removing the output is not counted.
    OurRun run{clock.nsecsElapsed() / 1e6, longest};
    ticker.stop();
    QFile::remove(out);
    return run;
}

// `rounds` must be at least 1: the worst gap is read through max_element, which has nothing to
// point to in an empty list.
void doneAgainstPeer(int rounds, ffmpeg::VideoFormat format, const char* name,
                     const QString& source, const QString& song) {
    ffmpeg::setVideoFormat(format);
    const QStringList options = ffmpeg::encoderOptionSets().front();
    const QString tga = QDir(folder()).filePath("words.tga");
    {
        // The inner block closes the file, which writes out what is still buffered, before ffmpeg
        // opens it.
        QFile f(tga);
        f.open(QIODevice::WriteOnly);
        f.write(*video::wordsPicture(words(), QSizeF(640, 360)));
    }
    ourRun(source, song); // warm-up
    std::vector<double> ours, peers, ratios, gaps;
    for (int i = 0; i < rounds; ++i) {
        double o = 0, p = 0;
        // Three rounds run as ours-peer, peer-ours, ours-peer, so a load that slowly rises or
        // falls does not always hit the same side.
        if (i % 2 == 0) {
            const OurRun r = ourRun(source, song);
            o = r.ms;
            gaps.push_back(r.longestGapMs);
            p = peerRun(source, song, tga, options);
        } else {
            p = peerRun(source, song, tga, options);
            const OurRun r = ourRun(source, song);
            o = r.ms;
            gaps.push_back(r.longestGapMs);
        }
        ours.push_back(o);
        peers.push_back(p);
        // The ratio is taken within each round, where both sides met a similar load. With ours
        // 100, 200, 300 and peers 100, 100, 400 the ratios are 1.0, 2.0 and 0.75, median 1.0,
        // while dividing the medians would give 2.0.
        ratios.push_back(o / p);
    }
    std::printf("Done, %s: ours %.0f ms, ffmpeg directly %.0f ms (medians of %d), median ratio "
                "%.3f; longest event-loop gap %.1f ms (worst %.1f)\n",
                name, bench::median(ours), bench::median(peers), rounds, bench::median(ratios),
                bench::median(gaps), *std::max_element(gaps.begin(), gaps.end()));
}

// Done for `choices` on `source` (`length` long), in ms; the result is removed.
double doneOnce(const QString& source, const video::VideoEditChoices& choices,
                video::TimeMs length) {
    QElapsedTimer clock;
    clock.start();
    const QString out =
        QCoro::waitFor(video::saveVideo(video::SaveRequest{source, choices, length, {}}));
    const double ms = clock.nsecsElapsed() / 1e6;
    QFile::remove(out);
    return ms;
}

// Done against its floor, taking turns after a warm-up; prints the medians and their ratio.
void doneAgainstFloor(int rounds, const char* name, const QString& source,
                      const video::VideoEditChoices& choices, video::TimeMs length,
                      const QStringList& floor) {
    doneOnce(source, choices, length);
    bench::timedSpawn("/usr/bin/ffmpeg", floor);
    std::vector<double> ours, peers, ratios;
    for (int i = 0; i < rounds; ++i) {
        double o = 0, p = 0;
        if (i % 2 == 0) {
            o = doneOnce(source, choices, length);
            p = bench::timedSpawn("/usr/bin/ffmpeg", floor);
        } else {
            p = bench::timedSpawn("/usr/bin/ffmpeg", floor);
            o = doneOnce(source, choices, length);
        }
        ours.push_back(o);
        peers.push_back(p);
        ratios.push_back(o / p);
    }
    std::printf("%s: ours %.0f ms, ffmpeg directly %.0f ms (medians of %d), median ratio %.3f\n",
                name, bench::median(ours), bench::median(peers), rounds, bench::median(ratios));
}

// ffmpeg's own argument list for the span from..to of `source`: `picture` says how its
// picture is written.
QStringList spanFloor(const QString& source, const QString& from, const QString& to,
                      const QStringList& picture) {
    QStringList args;
    args << "-y"
         << "-ss" << from << "-to" << to << "-i" << source << "-map"
         << "0:v:0"
         << "-map"
         << "0:a?" << picture << "-c:a"
         << "copy"
         << "-movflags"
         << "+faststart" << QDir(folder()).filePath("floor-out.mp4");
    return args;
}

// Each decoded frame of `path` as ffmpeg lists it: its time in seconds and its MD5. `input`
// are the options before the file.
std::vector<std::pair<double, QString>> frameMd5s(const QStringList& input, const QString& path,
                                                  const QStringList& output = {}) {
    QProcess p;
    p.start("ffmpeg", QStringList() << "-hide_banner"
                                    << "-loglevel"
                                    << "error" << input << "-i" << path << "-map"
                                    << "0:v:0" << output << "-fps_mode"
                                    << "passthrough"
                                    << "-f"
                                    << "framemd5"
                                    << "-");
    std::vector<std::pair<double, QString>> frames;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return frames;
    double tick = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("#tb 0:")) {
            const QList<QByteArray> rate = line.mid(6).trimmed().split('/');
            tick = rate.size() == 2 ? rate[0].toDouble() / rate[1].toDouble() : 0;
        } else if (!line.startsWith('#') && line.count(',') >= 5) {
            const QList<QByteArray> f = line.split(',');
            frames.emplace_back(f[2].trimmed().toDouble() * tick, QString(f[5].trimmed()));
        }
    }
    return frames;
}

// The MD5 of the frame on screen at `at` seconds: the last one starting at or before it.
QString shownAt(const std::vector<std::pair<double, QString>>& frames, double at) {
    QString shown;
    for (const auto& [time, md5] : frames)
        if (time <= at + 1e-7)
            shown = md5;
    return shown;
}

// A trim alone of a one-hour 720p video to 30 s, on keyframes, against ffmpeg's copy of the
// span; the first and last frames of the result are those the player showed at the trim's
// ends.
void hourTrim(int rounds, const QString& hour) {
    video::VideoEditChoices c;
    c.trim = video::TimeSpan{1800000ms, 1829967ms};
    doneAgainstFloor(
        rounds, "Done, a trim of a one-hour 720p video (no sound) to 30 s on keyframes (a copy)",
        hour, c, 3600000ms,
        spanFloor(hour, "1800", "1830",
                  QStringList() << "-c:v"
                                << "copy"));
    const QString out =
        QCoro::waitFor(video::saveVideo(video::SaveRequest{hour, c, 3600000ms, {}}));
    const auto source = frameMd5s(QStringList() << "-ss"
                                                << "1798"
                                                << "-t"
                                                << "34"
                                                << "-copyts",
                                  hour);
    const auto first = frameMd5s({}, out,
                                 QStringList() << "-frames:v"
                                               << "1");
    const auto last = frameMd5s(QStringList() << "-sseof"
                                              << "-0.5",
                                out);
    const bool same = !first.empty() && !last.empty() &&
                      first.front().second == shownAt(source, 1800.0) &&
                      last.back().second == shownAt(source, 1829.967);
    std::printf("  its first and last frames are those shown at the trim's ends: %s\n",
                same ? "yes" : "NO");
    QFile::remove(out);
}

void turnsAndTrims(int rounds, const QString& source, const QString& part) {
    ffmpeg::setVideoFormat(ffmpeg::VideoFormat::h264);
    const QStringList options = ffmpeg::encoderOptionSets().front();
    const video::TimeMs length = 180000ms;
    if (part.isEmpty() || part == "shape") {
        video::VideoEditChoices c;
        c.trim = video::TimeSpan{60000ms, 90000ms};
        c.turns = 1;
        doneAgainstFloor(rounds, "Done, a quarter turn and a trim of 3 min 1080p to 30 s (H.264)",
                         source, c, length,
                         spanFloor(source, "60", "90",
                                   QStringList() << "-vf"
                                                 << "transpose=1,format=yuv420p" << options));
    }
    if (part.isEmpty() || part == "shape") {
        video::VideoEditChoices c;
        c.trim = video::TimeSpan{0ms, length};
        c.turns = 1;
        QStringList floor;
        floor << "-y"
              << "-i" << source << "-map"
              << "0:v:0"
              << "-map"
              << "0:a?"
              << "-c"
              << "copy"
              << "-metadata:s:v:0"
              << "rotate=270"
              << "-movflags"
              << "+faststart" << QDir(folder()).filePath("floor-out.mp4");
        doneAgainstFloor(rounds,
                         "Done, a quarter turn alone of 3 min 1080p (rotation data on a copy)",
                         source, c, length, floor);
    }
    if (part.isEmpty() || part == "trim") {
        // A keyframe every 2 s: 60 s is one, and 89.999 s shows the last frame before the
        // keyframe at 90 s.
        video::VideoEditChoices c;
        c.trim = video::TimeSpan{60000ms, 89999ms};
        doneAgainstFloor(rounds, "Done, a trim of 3 min 1080p to 30 s on keyframes (a copy)",
                         source, c, length,
                         spanFloor(source, "60", "90",
                                   QStringList() << "-c:v"
                                                 << "copy"));
        c.trim = video::TimeSpan{61010ms, 91010ms};
        doneAgainstFloor(rounds, "Done, a trim of 3 min 1080p to 30 s between keyframes (H.264)",
                         source, c, length, spanFloor(source, "61.000", "91.033", options));
    }
}

// User plus system time of all threads of this process; child processes such as ffmpeg are not in
// it. 1.5 s of user and 0.25 s of system time give 1.75.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Keeps events running until `done` holds or `ms` have passed, and does not tell which. With a
// `done` that stays false it is a plain wait.
void spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void openingAndPlaying(const QString& hour, const QString& minute, bool openOnly) {
    ui::AppFrame frame;
    frame.resize(1280, 720);
    frame.show();
    frame.navigator()->pushRoute([] { return new QWidget; });
    // The floor: what any player must at least do, ffprobe reading what the file holds and
    // ffmpeg decoding its first frame, one after the other.
    std::vector<double> opens, floors, ratios, players;
    constexpr int rounds = 5;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        frame.navigator()->pushRoute([hour] { return new video::VideoEditPage(hour); });
        auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
        spin([page] { return page->isOpen() && !page->player()->currentFrame().isNull(); }, 20000);
        opens.push_back(clock.nsecsElapsed() / 1e6);
        frame.navigator()->pop(page);
        spin([] { return false; }, 200);
        floors.push_back(bench::timedSpawn("/usr/bin/ffprobe", QStringList()
                                                                   << "-v"
                                                                   << "error"
                                                                   << "-show_format"
                                                                   << "-show_streams" << hour) +
                         bench::timedSpawn("/usr/bin/ffmpeg", QStringList() << "-v"
                                                                            << "error"
                                                                            << "-i" << hour << "-an"
                                                                            << "-frames:v"
                                                                            << "1"
                                                                            << "-f"
                                                                            << "null"
                                                                            << "-"));
        ratios.push_back(opens.back() / floors.back());
        // The player alone, as the page uses it, to tell its share from the page's.
        QElapsedTimer alone;
        alone.start();
        {
            platform::VideoPlayer player;
            player.open(hour);
            QCoro::waitFor(player.initialise());
            players.push_back(alone.nsecsElapsed() / 1e6);
        }
    }
    std::printf("Opening a one-hour 1280x720 video until its first frame: median %.0f ms; "
                "ffprobe of it and ffmpeg decoding its first frame %.0f ms; opening/floor %.2f "
                "(median of %d rounds, target <= 1.2); the player alone to its first frame "
                "%.0f ms\n",
                bench::median(opens), bench::median(floors), bench::median(ratios), rounds,
                bench::median(players));
    if (openOnly)
        return;

    // Words as the user would have placed them, kept in the draft the page opens with, and
    // the same page without them.
    // 0: nothing on the picture; 1: words; 2: words and a caption line at every moment.
    double shares[3] = {0, 0, 0};
    for (int shown = 2; shown >= 0; --shown) {
        video::VideoEditChoices c;
        c.trim = video::TimeSpan{0ms, 60000ms};
        if (shown >= 1)
            c.captions = words();
        if (shown == 2) {
            std::vector<media::TimedWords> lines;
            for (int s = 0; s < 60; s += 2)
                lines.push_back({video::TimeMs(s * 1000), video::TimeMs(s * 1000 + 2000),
                                 QString("Caption line number %1, long enough to wrap").arg(s)});
            c.spoken = lines;
        }
        media::MediaDrafts::instance().save(video::kVideoEditor, minute, *video::draftOf(c));
        frame.navigator()->pushRoute([minute] { return new video::VideoEditPage(minute); });
        auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
        spin([page] { return page->isOpen(); }, 20000);
        spin([] { return false; }, 300);
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        page->playPause();
        // An event loop that sleeps between events: spinning processEvents would itself
        // take a whole core and hide what playing costs.
        QEventLoop playing;
        QTimer::singleShot(5000, &playing, &QEventLoop::quit);
        playing.exec();
        const double used = cpuSeconds() - before;
        const double wall = clock.nsecsElapsed() / 1e9;
        page->playPause();
        shares[shown] = used / wall;
        frame.navigator()->pop(page);
        spin([] { return false; }, 300);
    }
    std::printf("Playing 720p with words shown: %.1f %% of one core, without words %.1f %% "
                "(this process, offscreen drawing, 5 s each), ratio %.2f; with words and "
                "caption lines %.1f %%, ratio %.2f\n",
                100.0 * shares[1], 100.0 * shares[0], shares[1] / std::max(1e-6, shares[0]),
                100.0 * shares[2], shares[2] / std::max(1e-6, shares[0]));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLoggingCategory::setFilterRules("orvane.*.debug=false");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString part = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    const QString source = QDir(folder()).filePath("sixty.mp4");
    make(source, QStringList() << "-f"
                               << "lavfi"
                               << "-i"
                               << "testsrc2=s=1280x720:r=30:d=60"
                               << "-f"
                               << "lavfi"
                               << "-i"
                               << "sine=f=330:d=60"
                               << "-c:v"
                               << "libx264"
                               << "-preset"
                               << "veryfast"
                               << "-pix_fmt"
                               << "yuv420p"
                               << "-c:a"
                               << "aac"
                               << "-shortest");
    const QString song = QDir(folder()).filePath("song.m4a");
    make(song, QStringList() << "-f"
                             << "lavfi"
                             << "-i"
                             << "sine=f=550:d=70"
                             << "-c:a"
                             << "aac");
    const QString hour = QDir(folder()).filePath("hour.mp4");
    make(hour, QStringList() << "-f"
                             << "lavfi"
                             << "-i"
                             << "testsrc2=s=1280x720:r=2:d=3600"
                             << "-c:v"
                             << "libx264"
                             << "-preset"
                             << "ultrafast"
                             << "-g"
                             << "60"
                             << "-pix_fmt"
                             << "yuv420p");

    if (part.isEmpty() || part == "done") {
        doneAgainstPeer(rounds, ffmpeg::VideoFormat::fastMpeg4, "Fast (MPEG-4)", source, song);
        doneAgainstPeer(rounds, ffmpeg::VideoFormat::h264, "Plays everywhere (H.264)", source,
                        song);
    }
    if (part.isEmpty() || part == "shape" || part == "trim") {
        const QString long1080 = QDir(folder()).filePath("three-minutes-1080.mp4");
        make(long1080, cameraLike("1920x1080", 180, true));
        turnsAndTrims(rounds, long1080, part);
    }
    if (part.isEmpty() || part == "hour") {
        // Thirty seconds of 720p at 30 a second, a keyframe every 2 s, copied 120 times over;
        // without sound, whose coded length would move every piece a little off the 2 s grid.
        const QString piece = QDir(folder()).filePath("half-minute-720.mp4");
        make(piece, cameraLike("1280x720", 30, false));
        const QString list = QDir(folder()).filePath("silent-hour-720.txt");
        if (QFile f(list); f.open(QIODevice::WriteOnly))
            for (int i = 0; i < 120; ++i)
                f.write("file '" + piece.toUtf8() + "'\n");
        const QString hour720 = QDir(folder()).filePath("silent-hour-720.mp4");
        make(hour720, QStringList() << "-f"
                                    << "concat"
                                    << "-safe"
                                    << "0"
                                    << "-i" << list << "-c"
                                    << "copy");
        hourTrim(rounds, hour720);
    }
    if (part.isEmpty() || part == "open" || part == "play")
        openingAndPlaying(hour, source, part == "open");
    return 0;
}
