// video_edit_bench [rounds]: figures for the simple video editor.
//
// 1. Done on a 60 s 1280x720 video with a trim, a mirror, words and a song, against its peer:
//    the same two ffmpeg argument lists (filter, then render) run directly one after the other
//    (target: within 3 %), once per video format. The two take turns after a warm-up and the
//    medians are compared: the machine is shared and noisy.
// 2. The longest gap of the event loop while Done runs, the words picture drawn on a worker
//    as the page does (target: under 50 ms).
// 3. Opening a one-hour video in the editor page until its first frame shows (target: 1 s).
// 4. CPU used while the page plays with words shown, as a share of one core.

#include "bench/common/peer_run.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/media_drafts.h"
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

QString folder() {
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath("video_edit_bench");
    QDir().mkpath(dir);
    return dir;
}

void make(const QString& path, const QStringList& args) {
    if (QFile::exists(path))
        return;
    QProcess p;
    p.start("ffmpeg", QStringList() << "-hide_banner"
                                    << "-loglevel"
                                    << "error"
                                    << "-y" << args << path);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("cannot make %s", qPrintable(path));
}

std::vector<video::PictureWords> words() {
    return {video::PictureWords{{"Day one at the sea", QColor(0xFFFDD835), true, 1.4}, {0.5, 0.2}},
            video::PictureWords{{"with everyone", Qt::white, false, 1.0}, {0.7, 0.8}}};
}

// The argument lists Done runs for this edit, written out by hand as a user would type them.
double peerRun(const QString& source, const QString& song, const QString& tga,
               const QStringList& options) {
    const QString filtered = QDir(folder()).filePath("peer-filtered.mp4");
    const QString out = QDir(folder()).filePath("peer-out.mp4");
    QStringList filter;
    filter << "-y"
           << "-i" << source << "-vf"
           << "hflip,format=yuv420p"
           << "-map"
           << "0:v:0"
           << "-map"
           << "0:a?" << options << "-c:a"
           << "copy"
           << "-map_metadata"
           << "0"
           << "-movflags"
           << "+faststart" << filtered;
    QStringList render;
    render << "-y"
           << "-ss"
           << "5.000"
           << "-to"
           << "55.000"
           << "-i" << filtered << "-loop"
           << "1"
           << "-i" << tga << "-i" << song << "-filter_complex"
           << "[1:v][0:v]scale2ref[ov][base];[base][ov]overlay=0:0,format=yuv420p[v];"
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
    const double a = bench::timedSpawn("/usr/bin/ffmpeg", filter);
    const double b = bench::timedSpawn("/usr/bin/ffmpeg", render);
    return a + b;
}

struct OurRun {
    double ms = 0;
    double longestGapMs = 0;
};

OurRun ourRun(const QString& source, const QString& song) {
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
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    auto job = [](video::VideoEditChoices c, QString source) -> QCoro::Task<QString> {
        const auto captions = c.captions;
        QFuture<std::optional<QByteArray>> drawing = QtConcurrent::run(
            [captions] { return video::wordsPicture(captions, QSizeF(640, 360)); });
        std::optional<QByteArray> picture = co_await drawing;
        video::SaveRequest request{source, c, 60000ms, std::move(picture)};
        auto saving = video::saveVideo(std::move(request));
        co_return co_await std::move(saving);
    };
    const QString out = QCoro::waitFor(job(c, source));
    OurRun run{clock.nsecsElapsed() / 1e6, longest};
    ticker.stop();
    QFile::remove(out);
    return run;
}

void doneAgainstPeer(int rounds, ffmpeg::VideoFormat format, const char* name,
                     const QString& source, const QString& song) {
    ffmpeg::setVideoFormat(format);
    const QStringList options = ffmpeg::encoderOptionSets().front();
    const QString tga = QDir(folder()).filePath("words.tga");
    {
        QFile f(tga);
        f.open(QIODevice::WriteOnly);
        f.write(*video::wordsPicture(words(), QSizeF(640, 360)));
    }
    ourRun(source, song); // warm-up
    std::vector<double> ours, peers, ratios, gaps;
    for (int i = 0; i < rounds; ++i) {
        double o = 0, p = 0;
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
        ratios.push_back(o / p);
    }
    std::printf("Done, %s: ours %.0f ms, ffmpeg directly %.0f ms (medians of %d), median ratio "
                "%.3f; longest event-loop gap %.1f ms (worst %.1f)\n",
                name, bench::median(ours), bench::median(peers), rounds, bench::median(ratios),
                bench::median(gaps), *std::max_element(gaps.begin(), gaps.end()));
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

void spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void openingAndPlaying(const QString& hour, const QString& minute) {
    ui::AppFrame frame;
    frame.resize(900, 900);
    frame.show();
    frame.navigator()->pushRoute([] { return new QWidget; });
    std::vector<double> opens;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        frame.navigator()->pushRoute([hour] { return new video::VideoEditPage(hour); });
        auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
        spin([page] { return page->isOpen() && !page->player()->currentFrame().isNull(); }, 20000);
        opens.push_back(clock.nsecsElapsed() / 1e6);
        frame.navigator()->pop(page);
        spin([] { return false; }, 200);
    }
    std::printf("Opening a one-hour 1280x720 video until its first frame: median %.0f ms "
                "(of 3)\n",
                bench::median(opens));

    // Words as the user would have placed them, kept in the draft the page opens with.
    video::VideoEditChoices c;
    c.trim = video::TimeSpan{0ms, 60000ms};
    c.captions = words();
    media::MediaDrafts::instance().save(video::kVideoEditor, minute, *video::draftOf(c));
    frame.navigator()->pushRoute([minute] { return new video::VideoEditPage(minute); });
    auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
    spin([page] { return page->isOpen(); }, 20000);
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    page->playPause();
    spin([] { return false; }, 5000);
    const double used = cpuSeconds() - before;
    const double wall = clock.nsecsElapsed() / 1e9;
    page->playPause();
    std::printf("Playing 720p with words shown: %.0f %% of one core (this process, offscreen "
                "drawing, %.1f s)\n",
                100.0 * used / wall, wall);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // NOLINT(concurrency-mt-unsafe): before any other thread
    QLoggingCategory::setFilterRules("orvane.*.debug=false");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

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

    if (rounds > 0) {
        doneAgainstPeer(rounds, ffmpeg::VideoFormat::fastMpeg4, "Fast (MPEG-4)", source, song);
        doneAgainstPeer(rounds, ffmpeg::VideoFormat::h264, "Plays everywhere (H.264)", source,
                        song);
    }
    openingAndPlaying(hour, source);
    return 0;
}
