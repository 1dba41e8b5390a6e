// The timeline page under load. Playback: a 30 s video, 20 sounds and 10 photo overlays, ticked
// every 40 ms as the page ticks; for each tick the UI thread's time for the tick and the redraw
// it asks for, and how late the tick came. A drag of one track on a 200-track project: the
// time from each pointer move to its redrawn frame. And what 20 idle sound players cost in
// memory. The machine is shared and noisy: read the medians.

#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/timeline_canvas.h"
#include "platform/video_player/video_player.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

template <typename Pred> void spin(Pred done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(1);
}

// Paints what the last change asked to be painted, now.
void flushPaint(QWidget* window) {
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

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
    for (int i = 0; i < 19; ++i) {
        const QString tone =
            testing::makeTone(dir, QStringLiteral("tone%1.wav").arg(i), 20, 2, 44100, 200 + 20 * i);
        p.audio.push_back(track(p, TrackKind::audio, tone, 20, i * 0.25));
    }
    for (int i = 0; i < 10; ++i) {
        const QString picture =
            testing::makePicture(dir, QStringLiteral("photo%1.png").arg(i), 800, 600);
        auto overlay = track(p, TrackKind::video, picture, 25, 0.5 * i);
        overlay->isStill = true;
        overlay->layer = 1 + i;
        overlay->opacity = 0.5;
        p.overlays.push_back(overlay);
    }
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
    for (QTimer* own : page->findChildren<QTimer*>())
        if (own->isActive() && own->interval() == timeline::tickMs)
            own->stop();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(timeline::tickMs);
    qint64 expected = 0;
    int ticks = 0;
    clock.start();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (expected > 0)
            lateMs.push_back(std::max<qint64>(0, now - expected) / 1e6);
        expected = now + 40'000'000;
        QElapsedTimer work;
        work.start();
        const size_t playersBefore = page->soundPlayerCount();
        page->tick();
        flushPaint(&frame);
        const double took = work.nsecsElapsed() / 1e6;
        if (ticks++ > 5) { // after the first picture
            tickTimes.push_back(took);
            if (page->soundPlayerCount() == playersBefore)
                steadyTimes.push_back(took);
        }
    });
    ticker.start();
    spin([&] { return ticks >= 400 || !page->state().playing; }, 30000);
    ticker.stop();
    page->stop();
    std::printf("playing 1 video + 20 sounds + 10 overlays, %zu ticks:\n", tickTimes.size());
    std::printf("  tick with redraw   median %.2f ms, worst %.2f ms (target: under 8 and 16)\n",
                median(tickTimes), worst(tickTimes));
    std::printf("  ticks that made no player: median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                median(steadyTimes), percentile(steadyTimes, 0.95), worst(steadyTimes));
    std::printf("  tick lateness      median %.2f ms, 95th %.2f ms, worst %.2f ms (target: "
                "median under 5)\n",
                median(lateMs), percentile(lateMs, 0.95), worst(lateMs));
    std::printf("  sound players made %zu\n", page->soundPlayerCount());
    frame.navigator()->pop(page);
    QTest::qWait(100);
}

void dragging(ui::AppFrame& frame) {
    EditProject p;
    for (int i = 0; i < 200; ++i)
        p.audio.push_back(track(p, TrackKind::audio, QStringLiteral("/nowhere/s%1.wav").arg(i),
                                5 + i % 7, i * 0.3));
    for (int i = 0; i < 20; ++i)
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{i * 3.0, i * 3.0 + 0.5}));
    frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
    auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
    page->setProject(p);
    QTest::qWait(200);
    QWidget* canvas = page->timeline();
    // The third sound's block, 1 s in.
    const QPointF from(96 + (0.6 + 1.0) * 40, 28 + 2 * 52 + 26);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    std::vector<double> frameMs;
    for (int round = 0; round < 3; ++round) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 120; ++i) {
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
    std::printf("dragging a track on 200 tracks, %zu moves:\n", frameMs.size());
    std::printf("  move to redrawn frame median %.2f ms, 95th %.2f ms, worst %.2f ms (target: "
                "under 16)\n",
                median(frameMs), percentile(frameMs, 0.95), worst(frameMs));
    frame.navigator()->pop(page);
    QTest::qWait(100);
}

void idlePlayers(const QString& dir) {
    const QString tone = testing::makeTone(dir, "idle.wav", 10);
    QTest::qWait(100);
    const double before = residentMb();
    std::vector<std::unique_ptr<platform::SoundPlayer>> players;
    for (int i = 0; i < 20; ++i) {
        players.push_back(std::make_unique<platform::SoundPlayer>(nullptr, QStringLiteral("null")));
        players.back()->open(tone);
        QCoro::waitFor(players.back()->initialise());
    }
    QTest::qWait(300);
    const double after = residentMb();
    std::printf("20 idle sound players (file loaded, paused): %.1f MB resident, %.2f MB each\n",
                after - before, (after - before) / 20);
    for (auto& player : players)
        player->release();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C"); // NOLINT(concurrency-mt-unsafe): before any other thread
    ui::Theme::instance().install();
    QTemporaryDir dir;
    idlePlayers(dir.path());
    ui::AppFrame frame;
    frame.resize(1280, 900);
    frame.show();
    frame.navigator()->pushRoute([] { return new QWidget; });
    playing(frame, dir.path());
    dragging(frame);
    return 0;
}
