#pragma once
#include <QColor>
#include <QRectF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QPainter;

namespace orvane::edit {

// How a seek lands: on the exact frame, or on the keyframe at or before it (cheap to follow a
// fast drag). The player that carries out the seek has the same two kinds.
enum class SeekMode { Exact, Keyframe };

// The seek bar under a playing video: the rules of what it shows and when it seeks, kept
// apart from any widget so they can be checked without a window.

// What the bar is drawn from: the player as it is now.
struct ScrubberInput {
    bool initialised = false;
    bool playing = false;
    std::chrono::milliseconds length{0};
    // Whether `length` is a sensible value (the media clock's playerLength() says so).
    bool lengthKnown = false;
    std::chrono::milliseconds position{0};
};

// What the bar shows.
struct ScrubberLayout {
    // Only a thin bar: the player runs but has not told its length.
    bool barOnly = false;
    // That bar moves without a value (while playing).
    bool barRunning = false;
    // The slider, in milliseconds.
    double maximum = 1;
    double value = 0;
    bool enabled = false;
    bool dragging = false;
    // The times under the slider: the value and the larger of length and position.
    std::chrono::milliseconds left{0};
    std::chrono::milliseconds right{0};
};

struct ScrubberSeek {
    std::chrono::milliseconds to;
    SeekMode mode;
};

class ScrubberModel {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // A fast drag seeks at most once per this.
    static constexpr std::chrono::milliseconds kSeekInterval{150};

    // Drags seek exactly by default: with the player's one-deep seek queue the picture keeps
    // up with a drag (a new exact frame about every 0.2 s on 720p with 8 s between
    // keyframes), where keyframe seeks would show the same keyframe for seconds.
    explicit ScrubberModel(Clock clock = &std::chrono::steady_clock::now,
                           SeekMode dragMode = defaultDragMode());

    ScrubberLayout layout(const ScrubberInput& player) const;

    // The drag takes the touched value; nothing is sought yet.
    void dragStart(double value);
    // The slider follows; a seek comes back when the last one is more than kSeekInterval ago
    // (the first move of the first drag always seeks).
    std::optional<ScrubberSeek> dragMove(double value);
    // Always an exact seek to where the drag ended; the slider follows the player again.
    ScrubberSeek dragEnd(double value);
    std::optional<double> dragged() const { return m_dragged; }

private:
    static SeekMode defaultDragMode();

    Clock m_clock;
    SeekMode m_dragMode;
    std::optional<double> m_dragged;
    // None until the first seek: "long ago".
    std::optional<std::chrono::steady_clock::time_point> m_lastSeek;
};

// Sizes of the drawing, in pixels.
struct ScrubberMetrics {
    static constexpr double kBand = 36;
    static constexpr double kTrack = 4;
    static constexpr double kThumb = 8;
    static constexpr double kHalo = 16;
    // The track leaves room for the halo at both ends.
    static constexpr double kInset = kHalo;

    // Slider value at x in a bar `width` wide, and back.
    static double valueAt(double x, double width, double maximum);
    static double thumbX(double value, double width, double maximum);
};

struct ScrubberColours {
    QColor played;
    QColor rest;
    QColor thumb;
    QColor text;
    QColor barTrack;
    QColor bar;
};

// `light` is for a light page, where the theme's colours are used; the dark style is for
// pictures on black.
ScrubberColours scrubberColours(bool light, const QColor& mainColour, const QColor& faintOutline,
                                const QColor& textColour);

// Paints the bar into `box` (its top 36 pixels are the slider band, the row below holds the
// times). `runPhase` (0 to 1) places the moving part of a running thin bar; `leftText` and
// `rightText` are the times as clock texts.
void paintScrubber(QPainter& painter, const QRectF& box, const ScrubberLayout& layout,
                   const ScrubberColours& colours, double runPhase, const QString& leftText,
                   const QString& rightText);

} // namespace orvane::edit
