#include "orvane_edit/owned_task.h"
#include "orvane_video_editor_advanced/core/preview_picture.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/media_preview.h"
#include "orvane_video_editor_advanced/sound_mixer.h"
#include "orvane_video_editor_advanced/timeline_canvas.h"
#include "platform/video_player/video_player.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

// The page's players: the preview's video and the sounds' voices in the mixer, started, kept
// on the playhead and let go as the project changes.
namespace orvane::timeline {

QCoro::Task<> MediaEditPage::loadVideo(TrackPtr track) {
    QPointer<MediaEditPage> guard(this);
    releaseVideo();
    platform::PlayerOptions options;
    options.picture = true;
    // The video's sound is heard through its linked sound's player.
    options.sound = false;
    options.audioOutput = m_audioOutput;
    m_video = std::make_unique<platform::VideoPlayer>(options);
    platform::VideoPlayer* player = m_video.get();
    QPointer<platform::VideoPlayer> alive(player);
    m_preview->setPlayer(player);
    player->open(track->path);
    refresh();
    try {
        QCoro::Task<> starting = player->initialise();
        co_await std::move(starting);
        if (guard && alive && m_video.get() == player) {
            player->setVolume(0);
            m_state.videoReady = true;
            player->seek(std::chrono::milliseconds(
                mainPictureAt(m_state.project(), m_state.playhead).positionMs));
        }
    } catch (const std::exception& error) {
        qCDebug(lcTimeline).noquote() << "media edit preview: " + QString::fromUtf8(error.what());
    }
    if (guard)
        refresh();
}

void MediaEditPage::releaseVideo() {
    ++m_videoTurn;
    m_state.videoReady = false;
    m_preview->setPlayer(nullptr);
    if (m_video) {
        m_video->release();
        // Deleted later: a coroutine may still be on its way out of one of its waits.
        m_video.release()->deleteLater();
    }
}

void MediaEditPage::releaseSound(qint64 id) {
    m_mixer->release(id);
}

// Playback ---------------------------------------------------------------------------------

void MediaEditPage::play() {
    if (m_state.project().isEmpty() || m_state.playing)
        return;
    m_rate = 1;
    m_state.playhead = playFrom(m_state.project(), m_state.playhead);
    m_state.playStart = m_state.playhead;
    m_clock.start();
    m_state.playing = true;
    m_state.started.clear();
    m_waitingForVideo = videoFirst();
    if (!m_ticker) {
        m_ticker = new QTimer(this);
        m_ticker->setTimerType(Qt::PreciseTimer);
        m_ticker->setInterval(tickMs);
        connect(m_ticker, &QTimer::timeout, this, &MediaEditPage::tick);
    }
    m_ticker->start();
    sync();
    refresh();
}

void MediaEditPage::shuttle(ShuttleKey key) {
    const double rate = shuttleRate(playRate(), key);
    if (rate == 0) {
        stop();
        return;
    }
    if (rate == 1) {
        if (playRate() != 1) {
            stop();
            play();
        }
        return;
    }
    if (m_state.project().isEmpty())
        return;
    // The players pause: the picture is sought along the playhead, and no sound is heard at a
    // speed the export never makes.
    stop();
    m_rate = rate;
    m_state.playStart = m_state.playhead;
    m_clock.start();
    m_state.playing = true;
    if (!m_ticker) {
        m_ticker = new QTimer(this);
        m_ticker->setTimerType(Qt::PreciseTimer);
        m_ticker->setInterval(tickMs);
        connect(m_ticker, &QTimer::timeout, this, &MediaEditPage::tick);
    }
    m_ticker->start();
    refresh();
}

void MediaEditPage::shuttleTick() {
    const EditProject& project = m_state.project();
    const qint64 elapsed = m_clock.elapsed();
    const TickLanding landing =
        m_rate > 0 ? tickAt(project.keptCuts(), m_state.playStart,
                            std::llround(double(elapsed) * m_rate), project.endTime())
                   : shuttleBackAt(project.keptCuts(), m_state.playStart, elapsed, m_rate,
                                   project.origin());
    m_state.playStart = landing.playStart;
    m_state.playhead = landing.time;
    if (m_video && m_video->isInitialised())
        m_video->seek(
            std::chrono::milliseconds(mainPictureAt(project, m_state.playhead).positionMs));
    if (landing.ended) {
        stop();
        return;
    }
    refreshPlayhead();
}

void MediaEditPage::stop() {
    if (m_ticker)
        m_ticker->stop();
    m_waitingForVideo = false;
    if (m_state.playing) {
        m_state.playing = false;
        pauseAll();
        m_state.started.clear();
    }
    m_rate = 1;
    refresh();
}

void MediaEditPage::togglePlay() {
    if (m_state.playing)
        stop();
    else
        play();
}

bool MediaEditPage::videoFirst() const {
    const TrackPtr& video = m_state.project().video;
    return video && !video->isStill && m_state.videoReady && m_video && m_video->isInitialised() &&
           isInside(*video, m_state.playhead) && !videoHolds(*video, m_state.playhead);
}

void MediaEditPage::tick() {
    if (!m_state.playing)
        return;
    if (m_rate != 1) {
        shuttleTick();
        return;
    }
    if (m_waitingForVideo) {
        if (m_video && m_video->isInitialised() && !m_video->isRunning() &&
            m_clock.elapsed() < videoWaitMs)
            return;
        // The clock starts with the picture; the sounds start with the clock.
        m_waitingForVideo = false;
        m_state.playStart = m_state.playhead;
        m_clock.start();
        sync();
        return;
    }
    const EditProject& project = m_state.project();
    const TickLanding landing =
        tickAt(project.keptCuts(), m_state.playStart, m_clock.elapsed(), project.endTime());
    if (landing.jumped) {
        m_state.playStart = landing.playStart;
        m_state.started.clear();
        pauseAll();
    }
    if (landing.ended) {
        m_state.playhead = landing.time;
        stop();
        return;
    }
    m_state.playhead = landing.time;
    if (landing.jumped)
        m_waitingForVideo = videoFirst();
    sync();
    if (!m_waitingForVideo)
        realign();
    refreshPlayhead();
}

void MediaEditPage::realign() {
    const double t = m_state.playhead;
    auto follow = [&](auto& player, qint64 id, double expected) {
        if (!player.isRunning())
            return;
        const double running = double(player.runningPosition().count()) / 1000.0;
        SeekLead& lead = m_seekLead[id];
        const bool sought = std::exchange(lead.sought, false);
        // Off right after a realigning seek: that seek took longer (or shorter) than the lead.
        if (sought && std::abs(running - expected) > largestDrift)
            lead.seconds = std::clamp(lead.seconds + (expected - running), 0.0, 1.0);
        if (const auto to = realignMs(expected, running, lead.seconds)) {
            lead.sought = true;
            qCDebug(lcTimeline).noquote()
                << QStringLiteral("media edit preview: track %1 is %2 ms off, sought to %3 ms")
                       .arg(id)
                       .arg(std::lround((running - expected) * 1000))
                       .arg(*to);
            player.seek(std::chrono::milliseconds(*to));
        }
    };
    const TrackPtr& video = m_state.project().video;
    if (video && m_video && m_state.started.contains(video->id) && isInside(*video, t) &&
        !videoHolds(*video, t))
        follow(*m_video, video->id, t - video->start);
    // The voices run on the sound device's clock, which strays from the page's by little; a
    // repeated sound starts its file again where its voice ended.
    for (const TrackPtr& sound : m_state.project().audio) {
        if (!m_state.started.contains(sound->id) || !isInside(*sound, t))
            continue;
        const double expected = soundPosition(*sound, t);
        if (!m_mixer->isPlaying(sound->id)) {
            if (sound->extendedTo)
                m_state.started.erase(sound->id); // the next sync starts it again
            continue;
        }
        if (std::abs(m_mixer->position(sound->id) - expected) > largestDrift)
            m_mixer->seek(sound->id, expected);
    }
}

void MediaEditPage::refreshPlayhead() {
    const double origin = m_state.project().origin();
    m_time->setText(timeText(m_state.playhead - origin) + QStringLiteral(" / ") +
                    timeText(m_state.project().endTime() - origin));
    m_canvas->playheadMoved();
    m_preview->update();
    // While playing the view turns its pages to keep the playhead in sight; a hand on the
    // timeline (a drag, a slider held) keeps it where it is.
    if (m_state.playing && !m_state.holding && !m_canvas->isDragging()) {
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        if (const auto to = followScroll(m_state.geometry().xOf(m_state.playhead), bar->value(),
                                         m_scroll->viewport()->width()))
            bar->setValue(*to);
    }
}

void MediaEditPage::pauseAll() {
    ++m_videoTurn;
    if (m_video)
        m_video->pause();
    m_mixer->pauseAll();
}

void MediaEditPage::sync() {
    if (m_state.videoReady && !(m_video && m_video->isInitialised()))
        m_state.videoReady = false;
    for (const SyncStep& step : planSync(m_state)) {
        switch (step.kind) {
        case SyncStep::Kind::startVideo:
            startVideo(step.positionMs);
            break;
        case SyncStep::Kind::pauseVideo:
            ++m_videoTurn;
            if (m_video && m_video->isPlaying())
                m_video->pause();
            break;
        case SyncStep::Kind::startSound:
            // While the playhead waits for the video, so do the sounds.
            if (m_waitingForVideo)
                m_state.started.erase(step.track->id);
            else
                startSound(step);
            break;
        case SyncStep::Kind::pauseSound:
            m_mixer->pause(step.track->id);
            break;
        }
    }
}

void MediaEditPage::startVideo(qint64 positionMs) {
    orvane::edit::startOwned(this, lcTimeline(), "timeline",
                             seekThenPlay(positionMs, ++m_videoTurn));
}

QCoro::Task<> MediaEditPage::seekThenPlay(qint64 positionMs, int turn) {
    QPointer<MediaEditPage> guard(this);
    QPointer<platform::VideoPlayer> player(m_video.get());
    if (!player)
        co_return;
    // Already showing that frame (the preview parks it there): a seek would only add its time
    // to the start.
    const bool there =
        !player->isSeeking() && std::abs(player->position().count() - positionMs) <= tickMs;
    if (!there) {
        QCoro::Task<> seeking = player->seekTo(std::chrono::milliseconds(positionMs));
        co_await std::move(seeking);
    }
    if (!guard || !player || m_videoTurn != turn || !m_state.playing)
        co_return;
    player->play();
}

void MediaEditPage::startSound(const SyncStep& step) {
    // Not open yet (a sound just added, a long one still being made a WAV): the next tick
    // tries again, from where the playhead is then.
    if (!m_mixer->start(step.track->id, step.track->path, double(step.positionMs) / 1000.0,
                        step.volume))
        m_state.started.erase(step.track->id);
}

void MediaEditPage::seek(double time) {
    const bool wasPlaying = m_state.playing;
    if (wasPlaying)
        stop();
    m_state.playhead = seekTarget(m_state.project(), time);
    // Past its end the video shows its last frame, as the export holds it.
    if (m_video && m_video->isInitialised())
        m_video->seek(std::chrono::milliseconds(
            mainPictureAt(m_state.project(), m_state.playhead).positionMs));
    changed();
    if (wasPlaying)
        play();
}

void MediaEditPage::skip(double seconds) {
    seek(m_state.playhead + seconds);
}

} // namespace orvane::timeline
