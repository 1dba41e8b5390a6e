#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::platform {

// True when reaching the frame at `target` costs less by decoding on from the frame the decoder
// produced last (`decoded`, absent when it cannot go on: nothing decoded yet, or it ran to the
// end) than by starting again at the keyframe before the target. All in the stream's ticks;
// `keyframe` is absent when the file has no index to find it, and then going on is only worth
// it up to `limitWithoutIndex` ahead.
bool decodeOnward(std::optional<int64_t> decoded, std::optional<int64_t> keyframe, int64_t target,
                  int64_t limitWithoutIndex);

struct DecodedFrame {
    uint64_t request = 0;
    // Null when the frame could not be decoded (the player then asks mpv instead).
    QImage image;
    // Where the frame starts on the player's clock.
    double seconds = 0;
};

// The video player's own decoder for the pictures shown while paused: libmpv restarts at the
// keyframe before every exact seek and keeps no decoded frame, so a seek a few frames on costs
// as much as one across the file. This one goes on from where it is when that is cheaper,
// skips the frames nothing refers to on the way, keeps the frames it showed last, and converts
// only the frame shown, at the size it is shown.
//
// It decodes on a thread of its own. Requests return at once; `deliver` is called on that
// thread with each result (a request replaced or abandoned meanwhile delivers nothing).
class FrameDecoder {
public:
    enum class Aim {
        // The frame on screen at the time.
        Exact,
        // The keyframe at or before it.
        Keyframe,
    };

    // `rotation`: clockwise degrees (0, 90, 180, 270) that turn the stored picture upright.
    FrameDecoder(QString path, int rotation, std::function<void(DecodedFrame)> deliver);
    // Stops the thread and waits for it: it looks at the stop between any two packets, so
    // this waits at most for one frame being decoded.
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The frame at `at`, `size` pixels upright. Replaces a show() not begun yet.
    void show(uint64_t request, std::chrono::milliseconds at, Aim aim, QSize size);
    // The frame shown last, again, at another size.
    void redraw(uint64_t request, QSize size);
    // The result of `request` is no longer wanted; work on it stops soon.
    void abandon(uint64_t request);

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
};

} // namespace orvane::platform
