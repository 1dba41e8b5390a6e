#pragma once
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace orvane::platform {

class FrameDecoder;
struct DecodedFrame;

// A sentence for the user saying why a file cannot be played.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SeekMode {
    // Shows the frame that is on screen at the asked time.
    Exact,
    // Lands on the keyframe at or before it: cheap enough to follow a dragged seek bar.
    Keyframe,
};

struct PlayerOptions {
    // False for the sound player: no picture is decoded at all.
    bool picture = true;
    // False when only the picture matters (frame grabs): no sound is decoded.
    bool sound = true;
    // An audio output by name ("null" in tests); empty takes the system's, and plays silently
    // when the machine has none.
    QString audioOutput;
};

// Plays one local file with libmpv. The picture is drawn by mpv's software renderer into a
// QImage (the size asked for by the view showing it, else the file's own size), which is both
// what VideoView paints and the frame grab. While paused, seeks are decoded by the player's
// own FrameDecoder instead, and mpv is put on the frame shown when playing starts.
//
// All members are for the UI thread. mpv calls back on its own threads; those callbacks only
// post to this object.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    explicit VideoPlayer(QObject* parent = nullptr);
    explicit VideoPlayer(PlayerOptions options, QObject* parent = nullptr);
    ~VideoPlayer() override;

    // Chooses the file; nothing is read until initialise(). Opening again drops the file
    // before and starts over.
    void open(const QString& path);
    QString path() const { return m_path; }

    // Loads the file and shows its first frame, paused. Throws PlayerError with a sentence
    // when the file is missing, damaged, not media, has no picture (video player) or no
    // sound (sound player), or when the player was released meanwhile.
    QCoro::Task<> initialise();

    bool isInitialised() const { return m_state == State::Ready; }
    bool isPlaying() const { return m_state == State::Ready && !m_paused; }
    bool isSeeking() const { return m_inflight.has_value(); }
    // Empty unless initialise() failed.
    QString errorText() const { return m_error; }

    std::chrono::milliseconds length() const { return m_length; }
    // While a seek runs (and after it until playing moves on) this is the asked time, so a
    // seek bar does not jump back to the frame's start.
    std::chrono::milliseconds position() const;
    // Playing, with frames (or sound) going out at the playing pace from position(): no seek
    // and no catching up runs. Playing but not running, the picture still waits.
    bool isRunning() const { return isPlaying() && !isSeeking() && !m_catchingUp; }
    // Where playing is at this moment, asked of mpv: the sound's own clock when sound is
    // decoded (finer than position(), which moves once per frame or block of sound), else the
    // frame shown. position() when not running.
    std::chrono::milliseconds runningPosition() const;
    // Width over height as shown, with the file's display rotation applied; 1 until known.
    double aspectRatio() const;
    // The picture's size as shown (rotation applied); empty until known.
    QSize displaySize() const;
    // Frames per second of the picture (0 when unknown).
    double frameRate() const { return m_fps; }

    void play();
    void pause();

    // Seeks are queued one deep: while one runs, a new one replaces any waiting one, so a
    // fast series ends at its last target and never works through the others. A seek is
    // finished once mpv restarted playback there and the frame was drawn.
    void seek(std::chrono::milliseconds to, SeekMode mode = SeekMode::Exact);
    // seek(), then waits until no seek is running or waiting.
    QCoro::Task<> seekTo(std::chrono::milliseconds to, SeekMode mode = SeekMode::Exact);

    // True once the file's sound was meant to be heard but no sound device could be opened:
    // the picture plays on, silently. changed() tells when it turns true.
    bool soundOutputMissing() const { return m_soundOutputMissing; }

    // 0 to 1.
    void setVolume(double volume);
    double volume() const { return m_volume; }
    // Starts the file over at its end instead of stopping there.
    void setLooping(bool looping);
    bool isLooping() const { return m_looping; }

    // The frame last drawn (null before the first).
    QImage currentFrame() const { return m_frame; }
    // The pixel size frames are drawn at; empty means the picture's own size. Views set it.
    void setRenderSize(QSize size);
    QSize renderSize() const { return m_renderSize; }

    // Stops and frees mpv. Safe at any time (playing, seeking, loading) and more than once;
    // pending initialise() and seekTo() calls end (the first throws). The destructor calls it.
    void release();
    bool isReleased() const { return m_state == State::Released; }

signals:
    // Position, playing, length, initialised, seeking, volume or error changed.
    void changed();
    // A new picture is in currentFrame().
    void frameChanged();
    // One seek finished at `to` (a replaced seek never reports).
    void seekFinished(qint64 toMs);
    // No seek is running or waiting any more.
    void seeksSettled();

private:
    enum class State { Idle, Loading, Ready, Failed, Released };
    struct Seek {
        std::chrono::milliseconds to;
        SeekMode mode;
    };

    // Coroutines waiting inside initialise() or seekTo(). They are resumed from the event loop,
    // also when the player is destroyed under them (they then see `alive` false and leave
    // without touching it): Qt's own signal awaiting would leave them hanging then.
    struct Waiters {
        std::vector<std::coroutine_handle<>> handles;
    };
    struct WaitOn {
        Waiters& waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiters.handles.push_back(h); }
        void await_resume() const noexcept {}
    };
    static void wake(Waiters& waiters);

    void create();
    void startLoading();
    void fail(const QString& sentence);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handlePreloaded(quint64 hookId);
    void renderFrame(bool force);
    bool drawInto(QSize size, size_t stride, uchar* pixels);
    void sendSeek(const Seek& seek);
    void sendMpvSeek(const Seek& seek);
    void startDecoder();
    void handleDecoded(const DecodedFrame& frame);
    void catchUpMpv();
    void endCatchUp(bool reached);
    void redrawDecoded();
    double mpvSeconds(std::chrono::milliseconds to, SeekMode mode) const;
    void finishSeek();
    void maybeReady();
    QSize targetSize() const;
    QString unplayableSentence() const;
    QString nothingToPlaySentence() const;

    static void onWakeup(void* self);
    static void onRenderUpdate(void* self);

    PlayerOptions m_options;
    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_eventsPosted{false};
    std::atomic<bool> m_renderPosted{false};

    QString m_path;
    State m_state = State::Idle;
    QString m_error;
    bool m_fileLoaded = false;
    bool m_hasPicture = false;
    bool m_hasSound = false;
    bool m_paused = true;
    bool m_eof = false;
    double m_timePos = 0;
    std::chrono::milliseconds m_length{0};
    int m_rotation = 0;
    QSize m_videoSize; // before rotation
    double m_fps = 0;
    double m_volume = 1;
    bool m_looping = false;
    bool m_soundOutputMissing = false;

    QImage m_frame;
    QSize m_renderSize;
    bool m_framePending = false;    // the first frame after loading not drawn yet
    bool m_frameAwaitsSize = false; // a frame came before its size and was drawn into a scrap

    std::optional<Seek> m_inflight;
    std::optional<Seek> m_waiting;
    std::optional<std::chrono::milliseconds> m_shownTarget;
    bool m_seekAccepted = false;
    bool m_frameSinceAccepted = false;
    bool m_restartSeen = false;
    Waiters m_loadWaiters;
    Waiters m_seekWaiters;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The decoder of the frames shown while paused (none before the file is ready, and none
    // once it failed on this file: mpv seeks then).
    std::unique_ptr<FrameDecoder> m_decoder;
    bool m_decoderFailed = false;
    uint64_t m_nextRequest = 1;
    uint64_t m_decoderSeek = 0;   // the request of the seek the decoder runs
    uint64_t m_decoderRedraw = 0; // the request of the last redraw at a new size
    // The picture shown came from the decoder: mpv's frames are not drawn over it, and mpv is
    // put on its frame (`m_decodedSeconds`) before it plays.
    bool m_pictureFromDecoder = false;
    bool m_mpvBehind = false;
    double m_decodedSeconds = 0;
    bool m_catchingUp = false;
    bool m_catchUpAccepted = false;
    QTimer m_catchUpTimer;
    QTimer m_seekFallback;
    QTimer m_loadTimeout;
};

// The sound player: a player made without any picture, offering what a sound has and nothing
// of a picture, so no caller can ask it for a frame or wait for one.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr, const QString& audioOutput = {});

    void open(const QString& path) { m_player.open(path); }
    QString path() const { return m_player.path(); }
    QCoro::Task<> initialise() { return m_player.initialise(); }
    bool isInitialised() const { return m_player.isInitialised(); }
    bool isPlaying() const { return m_player.isPlaying(); }
    bool isSeeking() const { return m_player.isSeeking(); }
    bool isRunning() const { return m_player.isRunning(); }
    QString errorText() const { return m_player.errorText(); }
    std::chrono::milliseconds length() const { return m_player.length(); }
    std::chrono::milliseconds position() const { return m_player.position(); }
    std::chrono::milliseconds runningPosition() const { return m_player.runningPosition(); }
    void play() { m_player.play(); }
    void pause() { m_player.pause(); }
    void seek(std::chrono::milliseconds to, SeekMode mode = SeekMode::Exact) {
        m_player.seek(to, mode);
    }
    QCoro::Task<> seekTo(std::chrono::milliseconds to, SeekMode mode = SeekMode::Exact) {
        return m_player.seekTo(to, mode);
    }
    bool soundOutputMissing() const { return m_player.soundOutputMissing(); }
    void setVolume(double volume) { m_player.setVolume(volume); }
    double volume() const { return m_player.volume(); }
    void setLooping(bool looping) { m_player.setLooping(looping); }
    bool isLooping() const { return m_player.isLooping(); }
    void release() { m_player.release(); }
    bool isReleased() const { return m_player.isReleased(); }

signals:
    // Opened, played, paused, moved or ended, as the player inside says.
    void changed();

private:
    VideoPlayer m_player;
};

} // namespace orvane::platform
