#include "platform/video_player/video_player.h"

#include "platform/video_player/frame_decoder.h"
#include "platform/video_player/mpv_library.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <clocale>
#include <cmath>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcPlayer, "orvane.platform.video_player")

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;

// Only called once create() has found the library loaded (or with a handle it made).
const MpvLibrary& lib() {
    return *mpvLibrary();
}

// reply_userdata of observed properties and async commands.
enum : uint64_t {
    kTimePos = 1,
    kDuration,
    kPause,
    kEof,
    kWidth,
    kHeight,
    kFps,
    kAudioOutput,
    kLoadReply,
    kSeekReply,
    kCatchUpReply,
    kOtherReply,
};

constexpr auto kLoadTimeout = 20s;
// A seek whose frame never comes (nothing new to draw) still has to end.
constexpr auto kSeekFrameWait = 200ms;
// How long paused seeks rest before mpv is put on the frame shown, so that play starts at once
// then; while a seek bar is dragged mpv is left alone, its seeks would slow the decoder's.
constexpr auto kCatchUpDelay = 600ms;

void setOption(mpv_handle* mpv, const char* name, const char* value) {
    if (const int err = lib().set_option_string(mpv, name, value); err < 0)
        qCDebug(lcPlayer) << "video player: option" << name << "=" << value
                          << "refused:" << lib().error_string(err);
}

void command(mpv_handle* mpv, uint64_t reply, const QStringList& args) {
    QList<QByteArray> bytes;
    for (const QString& a : args)
        bytes << a.toUtf8();
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    if (const int err = lib().command_async(mpv, reply, argv.data()); err < 0)
        qCDebug(lcPlayer) << "video player: command" << args
                          << "failed:" << lib().error_string(err);
}

std::optional<int64_t> intProperty(mpv_handle* mpv, const QByteArray& name) {
    int64_t value = 0;
    if (lib().get_property(mpv, name.constData(), MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

QString stringProperty(mpv_handle* mpv, const QByteArray& name) {
    char* text = lib().get_property_string(mpv, name.constData());
    if (!text)
        return {};
    QString result = QString::fromUtf8(text);
    lib().free(text);
    return result;
}

// The filter that turns a picture stored sideways upright. mpv's own rotation is switched off
// because it fails on the software renderer.
const char* uprightFilter(int degrees) {
    switch (degrees) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    default:
        return "";
    }
}

} // namespace

VideoPlayer::VideoPlayer(QObject* parent) : VideoPlayer(PlayerOptions{}, parent) {}

VideoPlayer::VideoPlayer(PlayerOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    m_seekFallback.setSingleShot(true);
    m_seekFallback.setInterval(kSeekFrameWait);
    connect(&m_seekFallback, &QTimer::timeout, this, [this] {
        if (m_inflight && m_restartSeen)
            finishSeek();
    });
    m_catchUpTimer.setSingleShot(true);
    m_catchUpTimer.setInterval(kCatchUpDelay);
    connect(&m_catchUpTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Ready && m_paused && !m_inflight && m_mpvBehind && !m_catchingUp)
            catchUpMpv();
    });
    m_loadTimeout.setSingleShot(true);
    m_loadTimeout.setInterval(kLoadTimeout);
    connect(&m_loadTimeout, &QTimer::timeout, this, [this] {
        if (m_state == State::Loading)
            fail(tr("The file took too long to open."));
    });
    create();
}

VideoPlayer::~VideoPlayer() {
    *m_alive = false;
    release();
    // Whoever still waits learns from `alive` that the player is gone.
    wake(m_loadWaiters);
    wake(m_seekWaiters);
}

void VideoPlayer::create() {
    // mpv refuses to start under a locale whose decimal point is not '.', and the
    // application object has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    if (!mpvLibrary()) {
        qCDebug(lcPlayer) << "video player: libmpv could not be loaded:" << mpvLoadError();
        return;
    }
    m_mpv = lib().create();
    if (!m_mpv) {
        qCDebug(lcPlayer) << "video player: mpv_create failed";
        return;
    }
    setOption(m_mpv, "config", "no");
    setOption(m_mpv, "terminal", "no");
    setOption(m_mpv, "input-default-bindings", "no");
    setOption(m_mpv, "input-vo-keyboard", "no");
    setOption(m_mpv, "osc", "no");
    setOption(m_mpv, "load-scripts", "no");
    setOption(m_mpv, "ytdl", "no");
    setOption(m_mpv, "sub-auto", "no");
    setOption(m_mpv, "sid", "no");
    setOption(m_mpv, "osd-level", "0");
    setOption(m_mpv, "audio-display", "no");
    setOption(m_mpv, "hwdec", "no");
    setOption(m_mpv, "idle", "yes");
    setOption(m_mpv, "keep-open", "yes");
    setOption(m_mpv, "pause", "yes");
    setOption(m_mpv, "hr-seek", "yes");
    setOption(m_mpv, "video-rotate", "no");
    if (m_options.picture) {
        setOption(m_mpv, "vo", "libmpv");
        // Frames are converted to RGB (and mostly made smaller) on the thread that draws them.
        // Measured while playing 720p into 640x360, the default Lanczos filter with random
        // dithering spread over a worker pool took a fifth of the player's CPU; a bilinear
        // filter (widened when shrinking, so still free of aliasing) without dithering, done in
        // place, takes a third of that and looks the same at preview sizes.
        setOption(m_mpv, "zimg-scaler", "bilinear");
        setOption(m_mpv, "zimg-dither", "no");
        setOption(m_mpv, "zimg-threads", "1");
    } else {
        setOption(m_mpv, "vid", "no");
        setOption(m_mpv, "vo", "null");
    }
    if (!m_options.sound)
        setOption(m_mpv, "aid", "no");
    if (!m_options.audioOutput.isEmpty())
        setOption(m_mpv, "ao", m_options.audioOutput.toUtf8().constData());
    // Without a sound device the picture still plays, silently.
    setOption(m_mpv, "audio-fallback-to-null", "yes");
    if (m_looping)
        setOption(m_mpv, "loop-file", "inf");

    if (const int err = lib().initialize(m_mpv); err < 0) {
        qCDebug(lcPlayer) << "video player: mpv_initialize failed:" << lib().error_string(err);
        lib().terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    lib().request_log_messages(m_mpv, "warn");

    if (m_options.picture) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (const int err = lib().render_context_create(&m_render, m_mpv, params); err < 0) {
            qCDebug(lcPlayer) << "video player: no software renderer:" << lib().error_string(err);
            lib().terminate_destroy(m_mpv);
            m_mpv = nullptr;
            m_render = nullptr;
            return;
        }
        lib().render_context_set_update_callback(m_render, &VideoPlayer::onRenderUpdate, this);
        lib().hook_add(m_mpv, 0, "on_preloaded", 0);
        lib().observe_property(m_mpv, kWidth, "video-params/dw", MPV_FORMAT_INT64);
        lib().observe_property(m_mpv, kHeight, "video-params/dh", MPV_FORMAT_INT64);
        lib().observe_property(m_mpv, kFps, "container-fps", MPV_FORMAT_DOUBLE);
    }
    lib().observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    lib().observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    lib().observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    lib().observe_property(m_mpv, kEof, "eof-reached", MPV_FORMAT_FLAG);
    if (m_options.sound && m_options.audioOutput != QLatin1String("null"))
        lib().observe_property(m_mpv, kAudioOutput, "current-ao", MPV_FORMAT_STRING);
    lib().set_wakeup_callback(m_mpv, &VideoPlayer::onWakeup, this);
}

// Both run on mpv's threads: they may only post to the UI thread. One post at a time is
// enough, the handler takes everything that is there.
void VideoPlayer::onWakeup(void* self) {
    auto* player = static_cast<VideoPlayer*>(self);
    if (!player->m_eventsPosted.exchange(true))
        QMetaObject::invokeMethod(
            player,
            [player] {
                player->m_eventsPosted = false;
                player->drainEvents();
            },
            Qt::QueuedConnection);
}

void VideoPlayer::onRenderUpdate(void* self) {
    auto* player = static_cast<VideoPlayer*>(self);
    if (!player->m_renderPosted.exchange(true))
        QMetaObject::invokeMethod(
            player,
            [player] {
                player->m_renderPosted = false;
                player->renderFrame(false);
            },
            Qt::QueuedConnection);
}

void VideoPlayer::open(const QString& path) {
    if (m_state == State::Released)
        return;
    const bool wasLoading = m_state == State::Loading;
    const bool hadSeeks = m_inflight || m_waiting;
    m_path = path;
    m_state = State::Idle;
    m_error.clear();
    m_fileLoaded = m_hasPicture = m_hasSound = m_eof = m_framePending = m_frameAwaitsSize = false;
    m_paused = true;
    m_timePos = 0;
    m_length = 0ms;
    m_rotation = 0;
    m_videoSize = {};
    m_fps = 0;
    m_frame = {};
    m_decoder.reset();
    m_decoderFailed = m_pictureFromDecoder = m_mpvBehind = m_catchingUp = false;
    m_catchUpTimer.stop();
    m_decoderSeek = m_decoderRedraw = 0;
    m_inflight.reset();
    m_waiting.reset();
    m_shownTarget.reset();
    m_seekFallback.stop();
    m_loadTimeout.stop();
    if (m_mpv) {
        lib().set_property_string(m_mpv, "pause", "yes");
        command(m_mpv, kOtherReply, QStringList() << "stop");
    }
    if (wasLoading)
        wake(m_loadWaiters);
    if (hadSeeks)
        wake(m_seekWaiters);
    emit seeksSettled();
    emit changed();
}

void VideoPlayer::startLoading() {
    if (!m_mpv) {
        fail(tr("The video player could not be started."));
        return;
    }
    const QFileInfo info(m_path);
    if (m_path.isEmpty()) {
        fail(tr("No file was chosen."));
        return;
    }
    if (!info.exists() || !info.isFile()) {
        fail(tr("The file “%1” could not be found.").arg(info.fileName()));
        return;
    }
    if (!info.isReadable()) {
        fail(tr("The file “%1” cannot be read.").arg(info.fileName()));
        return;
    }
    m_state = State::Loading;
    m_framePending = m_options.picture;
    m_loadTimeout.start();
    // An absolute path is never taken for a URL or one of mpv's protocols.
    command(m_mpv, kLoadReply, QStringList() << "loadfile" << info.absoluteFilePath() << "replace");
}

void VideoPlayer::wake(Waiters& waiters) {
    auto handles = std::move(waiters.handles);
    waiters.handles.clear();
    for (auto handle : handles) {
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        else
            handle.resume();
    }
}

QCoro::Task<> VideoPlayer::initialise() {
    const std::shared_ptr<bool> alive = m_alive;
    if (m_state == State::Idle)
        startLoading();
    while (m_state == State::Loading) {
        co_await WaitOn{m_loadWaiters};
        if (!*alive)
            throw PlayerError(QCoreApplication::translate("orvane::platform::VideoPlayer",
                                                          "The player was closed.")
                                  .toStdString());
    }
    switch (m_state) {
    case State::Ready:
        co_return;
    case State::Released:
        throw PlayerError(tr("The player was closed.").toStdString());
    case State::Idle:
        throw PlayerError(tr("Another file was opened.").toStdString());
    default:
        throw PlayerError(m_error.toStdString());
    }
}

void VideoPlayer::fail(const QString& sentence) {
    qCDebug(lcPlayer) << "video player:" << m_path << sentence;
    m_state = State::Failed;
    m_error = sentence;
    m_loadTimeout.stop();
    if (m_mpv)
        command(m_mpv, kOtherReply, QStringList() << "stop");
    wake(m_loadWaiters);
    emit changed();
}

QString VideoPlayer::unplayableSentence() const {
    const QString name = QFileInfo(m_path).fileName();
    return m_options.picture
               ? tr("The file “%1” cannot be played: it is damaged or not a video.").arg(name)
               : tr("The file “%1” cannot be played: it is damaged or not a sound file.").arg(name);
}

QString VideoPlayer::nothingToPlaySentence() const {
    const QString name = QFileInfo(m_path).fileName();
    return m_options.picture ? tr("The file “%1” has no picture to show.").arg(name)
                             : tr("The file “%1” has no sound to play.").arg(name);
}

void VideoPlayer::maybeReady() {
    if (m_state != State::Loading || !m_fileLoaded || m_framePending)
        return;
    m_state = State::Ready;
    m_loadTimeout.stop();
    startDecoder();
    wake(m_loadWaiters);
    emit changed();
}

void VideoPlayer::drainEvents() {
    while (m_mpv) {
        const mpv_event* event = lib().wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void VideoPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        qCDebug(lcPlayer).noquote()
            << "video player:" << msg->prefix << QString(msg->text).trimmed();
        break;
    }
    case MPV_EVENT_HOOK:
        handlePreloaded(static_cast<const mpv_event_hook*>(event.data)->id);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == kSeekReply && m_inflight && !m_decoderSeek)
            m_seekAccepted = true;
        if (event.reply_userdata == kCatchUpReply && m_catchingUp) {
            m_catchUpAccepted = true;
            if (event.error < 0)
                endCatchUp(false);
        }
        if (event.error < 0) {
            qCDebug(lcPlayer) << "video player: command failed:" << lib().error_string(event.error);
            if (event.reply_userdata == kLoadReply && m_state == State::Loading)
                fail(unplayableSentence());
            else if (event.reply_userdata == kSeekReply && m_inflight && !m_decoderSeek)
                finishSeek();
        }
        break;
    case MPV_EVENT_FILE_LOADED: {
        if (m_state != State::Loading)
            break;
        m_fileLoaded = true;
        m_hasPicture = intProperty(m_mpv, "current-tracks/video/id").has_value();
        m_hasSound = intProperty(m_mpv, "current-tracks/audio/id").has_value();
        if (m_options.picture ? !m_hasPicture : !m_hasSound) {
            fail(nothingToPlaySentence());
            break;
        }
        if (m_videoSize.isEmpty()) {
            const auto w = intProperty(m_mpv, "video-params/dw");
            const auto h = intProperty(m_mpv, "video-params/dh");
            if (w && h)
                m_videoSize = QSize(int(*w), int(*h));
        }
        maybeReady();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            qCDebug(lcPlayer) << "video player: playback ended:" << lib().error_string(end->error);
            if (m_state == State::Loading && end->error == MPV_ERROR_NOTHING_TO_PLAY)
                fail(nothingToPlaySentence());
            else if (m_state == State::Loading)
                fail(unplayableSentence());
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_catchingUp && m_catchUpAccepted)
            endCatchUp(true);
        // A restart before mpv took our seek belongs to something earlier (the load, a seek
        // that was replaced).
        if (!m_inflight || !m_seekAccepted)
            break;
        if (!m_options.picture) {
            finishSeek();
            break;
        }
        // mpv waits until the first frame after a seek has been drawn before it reports the
        // restart, so that frame is normally here already (perhaps still posted to us).
        renderFrame(false);
        if (m_frameSinceAccepted) {
            finishSeek();
        } else {
            m_restartSeen = true;
            m_seekFallback.start();
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
        switch (event.reply_userdata) {
        case kTimePos:
            m_timePos = has ? *static_cast<double*>(prop->data) : 0;
            break;
        case kDuration:
            m_length = std::chrono::milliseconds(
                has ? std::llround(*static_cast<double*>(prop->data) * 1000) : 0);
            break;
        case kPause:
            m_paused = !has || *static_cast<int*>(prop->data) != 0;
            break;
        case kEof:
            m_eof = has && *static_cast<int*>(prop->data) != 0;
            // mpv read the whole file without a picture it could decode: a damaged video, told
            // now rather than when the wait for the first frame runs out.
            if (m_eof && m_state == State::Loading && m_fileLoaded && m_framePending)
                fail(unplayableSentence());
            break;
        case kWidth:
            m_videoSize.setWidth(has ? int(*static_cast<int64_t*>(prop->data)) : 0);
            if (m_frameAwaitsSize)
                renderFrame(true);
            break;
        case kHeight:
            m_videoSize.setHeight(has ? int(*static_cast<int64_t*>(prop->data)) : 0);
            if (m_frameAwaitsSize)
                renderFrame(true);
            break;
        case kFps:
            m_fps = has ? *static_cast<double*>(prop->data) : 0;
            break;
        case kAudioOutput: {
            // mpv falls back to its silent output when no device opens; the name is only
            // known once the sound has started, and a file without sound never opens one.
            const bool silent =
                has && qstrcmp(*static_cast<const char* const*>(prop->data), "null") == 0;
            if (!silent || m_soundOutputMissing)
                return;
            qCDebug(lcPlayer) << "video player: no sound device, playing without sound";
            m_soundOutputMissing = true;
            break;
        }
        default:
            return;
        }
        if (m_state == State::Ready)
            emit changed();
        break;
    }
    default:
        break;
    }
}

void VideoPlayer::handlePreloaded(quint64 hookId) {
    // Tracks are known but no decoder runs yet: the moment to put the turning filter in place,
    // so the first frame drawn is already upright.
    m_rotation = 0;
    const int64_t count = intProperty(m_mpv, "track-list/count").value_or(0);
    for (int64_t i = 0; i < count; ++i) {
        const QByteArray base = "track-list/" + QByteArray::number(i) + "/";
        if (stringProperty(m_mpv, base + "type") != "video" ||
            stringProperty(m_mpv, base + "albumart") == "yes")
            continue;
        m_rotation =
            int(((intProperty(m_mpv, base + "demux-rotation").value_or(0) % 360) + 360) % 360);
        break;
    }
    lib().set_property_string(m_mpv, "vf", uprightFilter(m_rotation));
    lib().hook_continue(m_mpv, hookId);
}

QSize VideoPlayer::displaySize() const {
    if (m_videoSize.isEmpty())
        return {};
    return m_rotation == 90 || m_rotation == 270 ? m_videoSize.transposed() : m_videoSize;
}

double VideoPlayer::aspectRatio() const {
    const QSize size = displaySize();
    return size.isEmpty() ? 1.0 : double(size.width()) / size.height();
}

std::chrono::milliseconds VideoPlayer::position() const {
    if (m_shownTarget && (isSeeking() || !isPlaying() || m_catchingUp))
        return *m_shownTarget;
    if (m_eof && m_length > 0ms)
        return m_length;
    return std::chrono::milliseconds(std::llround(m_timePos * 1000));
}

std::chrono::milliseconds VideoPlayer::runningPosition() const {
    if (!isRunning() || m_eof)
        return position();
    double seconds = 0;
    const bool heard = m_options.sound && m_hasSound &&
                       lib().get_property(m_mpv, "audio-pts", MPV_FORMAT_DOUBLE, &seconds) >= 0;
    if (!heard && lib().get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
        return position();
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

void VideoPlayer::play() {
    if (m_state != State::Ready)
        return;
    m_paused = false;
    // Play at the end starts over, as a play button is expected to.
    if (m_eof) {
        seek(0ms);
    } else if (m_decoderSeek) {
        // mpv takes over the seek the decoder was running: it has to go there anyway.
        m_decoder->abandon(m_decoderSeek);
        sendMpvSeek(*m_inflight);
    } else if (m_mpvBehind && !m_inflight && !m_catchingUp) {
        catchUpMpv();
    } else if (!m_mpvBehind && !m_catchingUp) {
        // mpv caught up while paused: its frames are the ones to show from here.
        m_pictureFromDecoder = false;
    }
    if (!isSeeking() && !m_catchingUp)
        m_shownTarget.reset();
    lib().set_property_string(m_mpv, "pause", "no");
    emit changed();
}

void VideoPlayer::pause() {
    if (m_state != State::Ready)
        return;
    m_paused = true;
    lib().set_property_string(m_mpv, "pause", "yes");
    emit changed();
}

void VideoPlayer::seek(std::chrono::milliseconds to, SeekMode mode) {
    if (m_state != State::Ready)
        return;
    to = std::max(to, 0ms);
    if (m_length > 0ms)
        to = std::min(to, m_length);
    m_shownTarget = to;
    m_eof = false;
    const Seek next{to, mode};
    if (m_inflight) {
        m_waiting = next;
    } else {
        sendSeek(next);
    }
    emit changed();
}

void VideoPlayer::sendSeek(const Seek& seek) {
    if (!m_decoder || m_decoderFailed || !m_paused) {
        sendMpvSeek(seek);
        return;
    }
    m_inflight = seek;
    m_seekAccepted = m_frameSinceAccepted = m_restartSeen = false;
    m_decoderSeek = m_nextRequest++;
    // From here the decoder's picture is the one to show: a frame mpv still had on its way
    // belongs to where it was.
    m_pictureFromDecoder = m_mpvBehind = true;
    m_catchingUp = false;
    m_catchUpTimer.stop();
    m_decoder->show(m_decoderSeek, seek.to,
                    seek.mode == SeekMode::Exact ? FrameDecoder::Aim::Exact
                                                 : FrameDecoder::Aim::Keyframe,
                    targetSize());
}

double VideoPlayer::mpvSeconds(std::chrono::milliseconds to, SeekMode mode) const {
    if (mode != SeekMode::Exact || m_fps <= 0)
        return to.count() / 1000.0;
    // mpv shows the first frame at or after the target; the frame on screen at T is the one
    // that started at or before it, so aim at that frame's start.
    auto index = std::floor(to.count() * m_fps / 1000.0 + 1e-6);
    if (m_length > 0ms) {
        const double last = std::ceil(m_length.count() * m_fps / 1000.0 - 1e-6) - 1;
        index = std::min(index, std::max(last, 0.0));
    }
    return index / m_fps;
}

void VideoPlayer::sendMpvSeek(const Seek& seek) {
    m_inflight = seek;
    m_decoderSeek = 0;
    m_seekAccepted = m_frameSinceAccepted = m_restartSeen = false;
    m_pictureFromDecoder = m_mpvBehind = m_catchingUp = false;
    const char* flags = seek.mode == SeekMode::Exact ? "absolute+exact" : "absolute+keyframes";
    command(m_mpv, kSeekReply,
            QStringList() << "seek" << QString::number(mpvSeconds(seek.to, seek.mode), 'f', 6)
                          << flags);
}

void VideoPlayer::startDecoder() {
    if (!m_options.picture || m_decoder)
        return;
    // Results come on the decoder's thread and are only posted from there; the decoder is
    // stopped before this object goes, and Qt drops what is posted to a deleted object.
    m_decoder = std::make_unique<FrameDecoder>(
        QFileInfo(m_path).absoluteFilePath(), m_rotation, [this](DecodedFrame frame) {
            QMetaObject::invokeMethod(
                this, [this, frame = std::move(frame)] { handleDecoded(frame); },
                Qt::QueuedConnection);
        });
}

void VideoPlayer::handleDecoded(const DecodedFrame& frame) {
    if (frame.request == m_decoderRedraw) {
        m_decoderRedraw = 0;
        if (m_pictureFromDecoder && !frame.image.isNull()) {
            m_frame = frame.image;
            emit frameChanged();
        }
        return;
    }
    if (frame.request != m_decoderSeek || !m_inflight)
        return;
    m_decoderSeek = 0;
    if (frame.image.isNull()) {
        qCDebug(lcPlayer) << "video player: the frame decoder failed; mpv seeks from now on";
        m_decoderFailed = true;
        sendMpvSeek(*m_inflight);
        return;
    }
    m_frame = frame.image;
    m_decodedSeconds = frame.seconds;
    emit frameChanged();
    finishSeek();
    if (!m_inflight && m_paused)
        m_catchUpTimer.start();
}

void VideoPlayer::catchUpMpv() {
    m_catchUpTimer.stop();
    m_catchingUp = true;
    m_catchUpAccepted = false;
    command(m_mpv, kCatchUpReply,
            QStringList() << "seek" << QString::number(m_decodedSeconds, 'f', 6)
                          << "absolute+exact");
}

void VideoPlayer::endCatchUp(bool reached) {
    m_catchingUp = false;
    // When mpv could not get there, playing starts from where it is: the frames must go on.
    m_mpvBehind = !reached && m_paused;
    // Paused, the decoder's picture of the same frame stays; playing, mpv's frames take over.
    if (m_paused)
        return;
    m_pictureFromDecoder = false;
    renderFrame(true);
    if (isPlaying() && !isSeeking())
        m_shownTarget.reset();
    emit changed();
}

void VideoPlayer::redrawDecoded() {
    m_decoderRedraw = m_nextRequest++;
    m_decoder->redraw(m_decoderRedraw, targetSize());
}

void VideoPlayer::finishSeek() {
    m_seekFallback.stop();
    const Seek done = *m_inflight;
    m_inflight.reset();
    emit seekFinished(done.to.count());
    if (m_waiting) {
        const Seek next = *m_waiting;
        m_waiting.reset();
        sendSeek(next);
    } else {
        if (isPlaying() && !m_catchingUp)
            m_shownTarget.reset();
        wake(m_seekWaiters);
        emit seeksSettled();
    }
    emit changed();
}

QCoro::Task<> VideoPlayer::seekTo(std::chrono::milliseconds to, SeekMode mode) {
    const std::shared_ptr<bool> alive = m_alive;
    seek(to, mode);
    while (isSeeking()) {
        co_await WaitOn{m_seekWaiters};
        if (!*alive)
            co_return;
    }
}

void VideoPlayer::setVolume(double volume) {
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_mpv) {
        double mpvVolume = m_volume * 100;
        lib().set_property_async(m_mpv, kOtherReply, "volume", MPV_FORMAT_DOUBLE, &mpvVolume);
    }
    emit changed();
}

void VideoPlayer::setLooping(bool looping) {
    m_looping = looping;
    if (m_mpv)
        lib().set_property_string(m_mpv, "loop-file", looping ? "inf" : "no");
}

void VideoPlayer::setRenderSize(QSize size) {
    if (size == m_renderSize)
        return;
    m_renderSize = size;
    if (m_frame.isNull())
        return;
    if (m_pictureFromDecoder && m_decoder)
        redrawDecoded();
    else
        renderFrame(true);
}

QSize VideoPlayer::targetSize() const {
    if (!m_renderSize.isEmpty())
        return m_renderSize;
    return displaySize();
}

bool VideoPlayer::drawInto(QSize size, size_t stride, uchar* pixels) {
    int surface[2] = {size.width(), size.height()};
    char format[] = "bgra";
    // Drawing returns at once instead of holding this thread until the frame's due time: the
    // picture is shown when Qt paints it anyway.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surface},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (const int err = lib().render_context_render(m_render, params); err < 0) {
        qCDebug(lcPlayer) << "video player: drawing failed:" << lib().error_string(err);
        return false;
    }
    return true;
}

void VideoPlayer::renderFrame(bool force) {
    if (!m_render)
        return;
    bool fresh = (lib().render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) != 0;
    const QSize size = targetSize();
    if (m_frameAwaitsSize && !size.isEmpty()) {
        // The frame drawn into the scrap below, now at its size.
        m_frameAwaitsSize = false;
        fresh = true;
    }
    if ((!fresh && !force) || m_pictureFromDecoder)
        return;
    if (size.isEmpty()) {
        // The first frame can come before its size is reported. Asking mpv for the size now
        // would wait for mpv's own thread, which waits for this very frame to be drawn (for
        // 200 ms, before it gives up on it): the frame is drawn into a scrap so that mpv goes
        // on, and again once the size comes.
        if (fresh) {
            m_frameAwaitsSize = true;
            uchar scrap[16 * 16 * 4];
            drawInto(QSize(16, 16), 16 * 4, scrap);
        }
        return;
    }

    // Reuse the buffer unless someone still holds the last frame. Rows start on 64 bytes,
    // which keeps mpv's converter on its fast path.
    if (m_frame.size() != size || !m_frame.isDetached()) {
        const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
        void* memory = std::aligned_alloc(64, size_t(stride * size.height()));
        if (!memory)
            return;
        m_frame = QImage(
            static_cast<uchar*>(memory), size.width(), size.height(), stride, QImage::Format_RGB32,
            [](void* p) { std::free(p); }, memory);
    }
    if (!drawInto(size, size_t(m_frame.bytesPerLine()), m_frame.bits()))
        return;
    emit frameChanged();
    if (!fresh)
        return;
    if (m_framePending) {
        m_framePending = false;
        maybeReady();
    }
    if (m_inflight && m_seekAccepted)
        m_frameSinceAccepted = true;
    if (m_inflight && m_restartSeen)
        finishSeek();
}

void VideoPlayer::release() {
    if (m_state == State::Released)
        return;
    const bool hadSeeks = m_inflight || m_waiting;
    m_state = State::Released;
    m_seekFallback.stop();
    m_loadTimeout.stop();
    m_inflight.reset();
    m_waiting.reset();
    m_paused = true;
    m_decoder.reset();
    m_decoderSeek = m_decoderRedraw = 0;
    m_catchingUp = false;
    m_catchUpTimer.stop();
    // The render context must go before the core; after the callbacks are cleared mpv's
    // threads no longer reach this object.
    if (m_render) {
        lib().render_context_set_update_callback(m_render, nullptr, nullptr);
        lib().render_context_free(m_render);
        m_render = nullptr;
    }
    if (m_mpv) {
        lib().set_wakeup_callback(m_mpv, nullptr, nullptr);
        lib().terminate_destroy(m_mpv);
        m_mpv = nullptr;
    }
    wake(m_loadWaiters);
    if (hadSeeks)
        wake(m_seekWaiters);
    emit seeksSettled();
    emit changed();
}

SoundPlayer::SoundPlayer(QObject* parent, const QString& audioOutput)
    : QObject(parent),
      m_player(PlayerOptions{.picture = false, .sound = true, .audioOutput = audioOutput}) {
    connect(&m_player, &VideoPlayer::changed, this, &SoundPlayer::changed);
}

} // namespace orvane::platform
