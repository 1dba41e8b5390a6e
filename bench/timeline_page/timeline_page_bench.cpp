// The timeline page under load. Playback: a 30 s video, 20 sounds and 10 photo overlays, ticked
// every 40 ms as the page ticks; for each tick the UI thread's time for the tick and the redraw
// it asks for, and how late the tick came. A drag of one track on a 200-track project: the
// time from each pointer move to its redrawn frame. And what 20 sound tracks cost in memory,
// played through the page's one mixer. The pictures in the blocks: a 1-hour WAV's wave until drawn
// beside the sound editor reading its peaks, a 1-hour 720p video's frames across a 1920 px track,
// and both again from the cache. The machine is shared and noisy: read the medians.

#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/sound_mixer.h"
#include "orvane_video_editor_advanced/timeline_canvas.h"
#include "orvane_video_editor_advanced/track_pictures.h"
#include "platform/video_player/video_player.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::timeline;

namespace {

// Sorts its own copy. No samples give 0, so a run that measured nothing still prints its line.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes the value at index q * n of the sorted copy, rounded down: for 10 values and q = 0.95 that
// is index 9, the largest. The cap keeps q = 1 inside the vector.
double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// The empty case is split off because max_element would return the end iterator, which must not be
// read.
double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Turns the event loop until the predicate holds or the time is up. It does not report which of
// the two happened, and the callers go on either way, so a time close to the limit means the wait
// ran out.
template <typename Pred> void spin(Pred done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(1);
}

// Paints what the last change asked to be painted, now.
void flushPaint(QWidget* window) {
    // Only the update request of this window is delivered, and before the call returns. That puts
    // the redraw inside the span being timed, while other posted events stay queued for a later
    // turn of the loop.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// Reads the resident memory of the whole process from Linux's /proc, where it is given in kB:
// "VmRSS: 204800 kB" becomes 200. Without that file or that line the result is 0.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Takes only an id from the project; the caller still has to put the track into the video, audio
// or overlay place. Start and length are in seconds, and the name is the last part of the path.
TrackPtr track(EditProject& p, TrackKind kind, const QString& path, double length, double start) {
    auto t = std::make_shared<EditTrack>();
    t->id = p.nextId();
    t->kind = kind;
    t->path = path;
    t->name = path.section('/', -1);
    t->length = length;
    t->start = start;
    return t;
}

void playing(ui::AppFrame& frame, const QString& dir) {
    const QString video = testing::makeVideo(dir, "video.mp4", 30, true, 640, 360, 25);
    EditProject p;
    p.video = track(p, TrackKind::video, video, 30, 0);
    p.addVideoSound(*p.video);
    // Nineteen tones and the video's own sound make the twenty. They start 0.25 s apart, the last
    // at 4.5 s, so new sounds keep coming in during the first seconds of playback.
    for (int i = 0; i < 19; ++i) {
        const QString tone =
            testing::makeTone(dir, QStringLiteral("tone%1.wav").arg(i), 20, 2, 44100, 200 + 20 * i);
        p.audio.push_back(track(p, TrackKind::audio, tone, 20, i * 0.25));
    }
    for (int i = 0; i < 10; ++i) {
        const QString picture =
            testing::makePicture(dir, QStringLiteral("photo%1.png").arg(i), 800, 600);
        // The starts run from 0 to 4.5 s and each photo lasts 25 s, so between 4.5 and 25 s all
        // ten lie over the video at once, each half transparent and on a layer of its own.
        auto overlay = track(p, TrackKind::video, picture, 25, 0.5 * i);
        overlay->isStill = true;
        overlay->layer = 1 + i;
        overlay->opacity = 0.5;
        p.overlays.push_back(overlay);
    }
    // The 400 ticks below cover about 16 s, so playback reaches this cut on the way.
    p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{8, 9}));

    frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
    auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
    page->setProject(p);
    spin([page] { return page->state().videoReady; });
    QTest::qWait(300);

    // The page's own ticker is replaced by one that measures around the same tick.
    std::vector<double> tickTimes;
    std::vector<double> steadyTimes; // ticks that made no new sound player
    std::vector<double> lateMs;
    QElapsedTimer clock;
    page->play();
    // This has to follow play(), as only an active timer with the tick's interval is stopped. Left
    // running, it would tick the page a second time in every interval, outside the measurement.
    // The page's other timers go on.
    for (QTimer* own : page->findChildren<QTimer*>())
        if (own->isActive() && own->interval() == timeline::tickMs)
            own->stop();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(timeline::tickMs);
    // Zero means no tick has come yet, so the first one has no due time and no lateness.
    qint64 expected = 0;
    int ticks = 0;
    std::size_t mostPlaying = 0;
    clock.start();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A tick is due 40 ms after the one before it actually began, not on a fixed grid, so one
        // delay is not counted again in the next tick. After a tick at 100 ms, one at 143 ms is 3
        // ms late; an early one counts as 0.
        if (expected > 0)
            lateMs.push_back(std::max<qint64>(0, now - expected) / 1e6);
        expected = now + 40'000'000;
        QElapsedTimer work;
        work.start();
        // Compared with the count after the tick: only when both are equal does the tick go into
        // the steady times as well.
        const size_t playersBefore = page->mixer()->playingCount();
        page->tick();
        flushPaint(&frame);
        const double took = work.nsecsElapsed() / 1e6;
        mostPlaying = std::max(mostPlaying, page->mixer()->playingCount());
        // The counter is compared before it is raised, so the first six ticks, 0 to 5, are left
        // out. Their lateness and their number of players are still recorded.
        if (ticks++ > 5) { // after the first picture
            tickTimes.push_back(took);
            if (page->mixer()->playingCount() == playersBefore)
                steadyTimes.push_back(took);
        }
    });
    ticker.start();
    // Playback that ends early, or 30 s in all, also stops the wait; the printed number of ticks
    // tells how many were really timed.
    spin([&] { return ticks >= 400 || !page->state().playing; }, 30000);
    ticker.stop();
    page->stop();
    std::printf("playing 1 video + 20 sounds + 10 overlays, %zu ticks:\n", tickTimes.size());
    std::printf("  tick with redraw   median %.2f ms, worst %.2f ms (target: under 8 and 16)\n",
                median(tickTimes), worst(tickTimes));
    std::printf("  ticks that started no sound: median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                median(steadyTimes), percentile(steadyTimes, 0.95), worst(steadyTimes));
    std::printf("  tick lateness      median %.2f ms, 95th %.2f ms, worst %.2f ms (target: "
                "median under 5)\n",
                median(lateMs), percentile(lateMs, 0.95), worst(lateMs));
    std::printf("  most sounds playing at once %zu\n", mostPlaying);
    frame.navigator()->pop(page);
    QTest::qWait(100);
}

void dragging(ui::AppFrame& frame, const QString& dir) {
    EditProject p;
    const QString video = testing::makeVideo(dir, "drag.mp4", 60, false, 320, 180, 5);
    p.video = track(p, TrackKind::video, video, 60, 0);
    QStringList tones;
    for (int i = 0; i < 4; ++i)
        tones << testing::makeTone(dir, QStringLiteral("drag%1.wav").arg(i), 10, 2, 44100,
                                   300 + 100 * i);
    // With the video these 199 sounds make 200 tracks. They share four files, so the load is in
    // the number of blocks and not in the number of sources.
    for (int i = 0; i < 199; ++i)
        p.audio.push_back(track(p, TrackKind::audio, tones[i % 4], 5 + i % 7, i * 0.3));
    for (int i = 0; i < 20; ++i)
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{i * 3.0, i * 3.0 + 0.5}));
    frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
    auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
    page->setProject(p);
    QTest::qWait(200);
    // Every frame and wave in view made before the drag.
    spin(
        [&] {
            // Painted at every check, so pictures that have arrived are already drawn when the
            // drag starts and do not add to its first frames.
            flushPaint(&frame);
            return page->pictures()->idle();
        },
        60000);
    // The press point below comes to x = 160, y = 210. Its 0.6 is the start of the third sound, 2
    // * 0.3 s, so changing the spacing of the sounds above means changing it too.
    QWidget* canvas = page->timeline();
    // The third sound's block, 1 s in.
    const QPointF from(96 + (0.6 + 1.0) * 40, 28 + 3 * 52 + 26);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        // sendEvent runs the canvas's handler before it returns, so the time of a move includes
        // the handling. As in a real drag, a move names no button of its own and carries the held
        // one in `buttons`.
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    std::vector<double> frameMs;
    for (int round = 0; round < 3; ++round) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 120; ++i) {
            // The offset climbs by 4 px to 236 at i = 59, jumps back to 0 at i = 60 and does the
            // same again. The last move, i = 120, is therefore at the press point, where the
            // release follows, so the next round can press the same block again.
            const QPointF at = from + QPointF((i % 60) * 4.0, 0);
            QElapsedTimer t;
            t.start();
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            flushPaint(&frame);
            frameMs.push_back(t.nsecsElapsed() / 1e6);
        }
        send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
        QTest::qWait(20);
    }
    std::printf("dragging a track on 200 tracks with frames and waves, %zu moves:\n",
                frameMs.size());
    std::printf("  move to redrawn frame median %.2f ms, 95th %.2f ms, worst %.2f ms (target: "
                "under 16)\n",
                median(frameMs), percentile(frameMs, 0.95), worst(frameMs));
    frame.navigator()->pop(page);
    QTest::qWait(100);
}

// Twenty sound tracks, ten of them MP3s, opened with the page and played through its mixer: what
// the page holds for them, and the ticks from the press of Play, the first sound of each
// included.
void soundTracks(ui::AppFrame& frame, const QString& dir) {
    EditProject p;
    for (int i = 0; i < 20; ++i) {
        // Odd numbers become MP3 and even ones WAV, ten of each, and every file has its own pitch.
        const QString tone =
            testing::makeTone(dir, QStringLiteral("mix%1.%2").arg(i).arg(i % 2 ? "mp3" : "wav"), 60,
                              2, 44100, 200 + 20 * i);
        p.audio.push_back(track(p, TrackKind::audio, tone, 60, i * 0.1));
    }
    QTest::qWait(100);
    // Read after the sound files are made and before the page exists, so the difference further
    // down covers the page itself together with its tracks.
    const double before = residentMb();
    frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
    auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
    page->setProject(p);
    // The page has to hold all twenty sources before Play, or the memory and the first ticks would
    // be those of fewer tracks.
    spin([page] { return page->mixer()->sourceCount() == 20; }, 60000);
    // Quiets every timer of the page before Play. play() sets its ticker going, so that one is
    // stopped again below and the loop alone does the ticking.
    for (QTimer* own : page->findChildren<QTimer*>())
        own->stop();
    std::vector<double> tickMs;
    page->play();
    for (QTimer* own : page->findChildren<QTimer*>())
        if (own->isActive() && own->interval() == timeline::tickMs)
            own->stop();
    for (int i = 0; i < 100; ++i) {
        // The wait keeps the ticks at about their usual pace and lies outside the timed span.
        QTest::qWait(timeline::tickMs);
        QElapsedTimer work;
        work.start();
        page->tick();
        flushPaint(&frame);
        tickMs.push_back(work.nsecsElapsed() / 1e6);
    }
    // Taken while the sounds are still playing, before stop() and pop() can give anything back.
    const double after = residentMb();
    std::printf("20 sound tracks opened with the page and playing through its mixer (%zu "
                "playing):\n",
                page->mixer()->playingCount());
    std::printf("  %.1f MB resident in all (target: under 60; one media player each held 347)\n",
                after - before);
    std::printf("  ticks from Play, every first sound included: median %.2f ms, worst %.2f ms "
                "(target: worst under 16)\n",
                median(tickMs), worst(tickMs));
    page->stop();
    frame.navigator()->pop(page);
    QTest::qWait(100);
}

// The cache of the made pictures emptied, as on a first opening.
void forgetPictures() {
    // Removes the folder with all that is in it. main points the cache into the temporary folder
    // before anything is drawn; without that, this would empty the user's cache.
    QDir(TrackPictures::cacheFolder()).removeRecursively();
}

void waves(ui::AppFrame& frame, const QString& dir) {
    const QString wav = dir + "/hour.wav";
    if (!testing::runFfmpeg({"-f", "lavfi", "-i", "sine=f=220:d=3600:r=44100", "-ac", "2", "-c:a",
                             "pcm_s16le", "-y", wav}))
        qFatal("no hour-long WAV");
    audio::SoundWav::readNow(wav); // into the page cache, as both will find it
    std::vector<double> editor, drawn, again, pageOnly;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        const audio::SoundWav read = audio::SoundWav::readNow(wav);
        editor.push_back(t.nsecsElapsed() / 1e6);
        // 3600 s at 100 peaks a second. Any other count would mean the editor's time is not that
        // of reading the whole hour.
        if (read.peaks.size() != 360000)
            qFatal("wrong peak count");

        // The order matters: the first pass empties the cache and fills it again, and the second
        // opens the same file from what the first left there.
        for (const bool first : {true, false}) {
            if (first)
                forgetPictures();
            EditProject p;
            p.audio.push_back(track(p, TrackKind::audio, wav, 3600, 0));
            frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
            auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
            QElapsedTimer shown;
            shown.start();
            page->setProject(p);
            page->zoomToFit();
            // The page's own first frame, which any track waits for, wave or not.
            flushPaint(&frame);
            // The clock is read here but not restarted, so the time of the finished wave below
            // still includes this first frame.
            if (first)
                pageOnly.push_back(shown.nsecsElapsed() / 1e6);
            spin(
                [&] {
                    flushPaint(&frame);
                    return page->pictures()->peaks(wav, 0) != nullptr;
                },
                60000);
            // The peaks being there does not mean they are on screen; this last paint draws them
            // before the time is taken.
            flushPaint(&frame);
            (first ? drawn : again).push_back(shown.nsecsElapsed() / 1e6);
            frame.navigator()->pop(page);
            QTest::qWait(50);
        }
    }
    std::printf("wave of a one-hour stereo WAV (635 MB, page cache) on a track:\n");
    std::printf("  the sound editor reads its peaks in %.0f ms; the track shows its wave in %.0f "
                "ms, %.2fx (target: within 1.2x); opened again from the cache: %.0f ms\n",
                median(editor), median(drawn), median(drawn) / median(editor), median(again));
    // The page's first frame is taken off to compare only the wave with the editor's reading. With
    // 80 ms for that frame, 920 for the drawn wave and 800 for the editor, the line above says
    // 1.15x and this one 840 ms, 1.05x.
    std::printf(
        "  of which the page's own first frame %.0f ms: the wave itself in %.0f ms, %.2fx\n",
        median(pageOnly), median(drawn) - median(pageOnly),
        (median(drawn) - median(pageOnly)) / median(editor));
    // The temporary folder is only emptied when main ends, so the 635 MB are given back before the
    // next benchmark writes its own files.
    QFile::remove(wav);
}

void frames(ui::AppFrame& frame, const QString& dir) {
    const QString video = dir + "/hour.mp4";
    // One frame a second, a keyframe every ten: quick to make, and seeks as a camera's file.
    if (!testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=1:d=3600", "-c:v",
                             "libx264", "-preset", "ultrafast", "-crf", "40", "-g", "10",
                             "-pix_fmt", "yuv420p", "-y", video}))
        qFatal("no hour-long video");
    std::vector<double> firstMs, allMs, againMs;
    std::size_t count = 0;
    // Kept over all rounds, the passes from the cache included, so what is printed is the single
    // worst hold and not a median.
    double held = 0;
    for (int round = 0; round < 3; ++round) {
        for (const bool first : {true, false}) {
            if (first)
                forgetPictures();
            EditProject p;
            p.video = track(p, TrackKind::video, video, 3600, 0);
            p.video->isStill = false;
            frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
            auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
            QElapsedTimer shown;
            double firstOne = 0;
            // A value of 0 stands for no frame yet, so only the first arrival with a frame is
            // noted. The lambda refers to variables of this pass, so the page has to be popped
            // before the pass ends.
            QObject::connect(page->pictures(), &TrackPictures::arrived, [&] {
                if (firstOne == 0 && page->pictures()->frameCount() > 0)
                    firstOne = shown.nsecsElapsed() / 1e6;
            });
            shown.start();
            page->setProject(p);
            // 1920 px for the hour.
            page->setZoom(1920.0 / 3600);
            page->timelineScroll()->horizontalScrollBar()->setValue(0);
            // The longest the UI thread was held meanwhile: the preview's player starting on the
            // same file takes its share before the first frame can be shown.
            double lastLook = 0;
            // The first check measures from the start of the clock, so setting the project and the
            // zoom counts as held time too. After that it is the time from one check to the next:
            // checks at 30, 32 and 95 ms give 63.
            spin(
                [&] {
                    const double now = shown.nsecsElapsed() / 1e6;
                    held = std::max(held, now - lastLook);
                    lastLook = now;
                    flushPaint(&frame);
                    // Idle alone could already be true before a frame has been asked for, so at
                    // least one frame must be there as well.
                    return page->pictures()->frameCount() > 0 && page->pictures()->idle();
                },
                60000);
            const double all = shown.nsecsElapsed() / 1e6;
            // Only a pass with an emptied cache tells how long making the frames takes; the one
            // after it goes into a list of its own.
            if (first) {
                firstMs.push_back(firstOne);
                allMs.push_back(all);
                count = page->pictures()->frameCount();
            } else {
                againMs.push_back(all);
            }
            frame.navigator()->pop(page);
            QTest::qWait(50);
        }
    }
    std::printf("frames of a one-hour 720p video across a 1920 px track (%zu frames):\n", count);
    std::printf("  first shown %.0f ms (target: under 200), all %.0f ms (target: under 1500); "
                "opened again from the cache: %.0f ms\n",
                median(firstMs), median(allMs), median(againMs));
    std::printf("  the UI thread held at most %.0f ms at once meanwhile (the preview's player "
                "starting)\n",
                held);
    QFile::remove(video);
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application is made, as Qt picks its platform there. Unlike a default, this
    // replaces whatever the caller had chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The made pictures are kept here, not in the user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    QApplication app(argc, argv);
    // On Unix, QApplication takes the locale from the environment, so this has to come after it.
    // It makes the C functions write and read numbers with a point, whatever the user's language.
    setlocale(LC_NUMERIC, "C");
    ui::Theme::instance().install();
    ui::AppFrame frame;
    frame.resize(1280, 900);
    frame.show();
    // An empty page stays at the bottom, so each benchmark can pop its own page and leave the
    // navigator as it found it.
    frame.navigator()->pushRoute([] { return new QWidget; });
    // The wave and the frames are measured in a window wider than the 1920 px track; the other
    // three go back to 1280.
    frame.resize(1920 + 128, 900);
    waves(frame, dir.path());
    frames(frame, dir.path());
    frame.resize(1280, 900);
    soundTracks(frame, dir.path());
    playing(frame, dir.path());
    dragging(frame, dir.path());
    return 0;
}
