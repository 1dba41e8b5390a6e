#pragma once
#include "orvane_audio_editor/core/sound_time.h"

#include <functional>
#include <optional>

namespace orvane::audio {

// Selections shorter than this are dropped.
inline constexpr TimeMs kShortestSelection{20};
// The view window never shows less than this, unless the whole sound is shorter: close enough
// that single samples stand apart on any screen (a few hundred samples at 44.1 kHz).
inline constexpr TimeMs kShortestWindow{4};
// How near (in pixels) a press must be to a selection edge to grab that edge.
inline constexpr double kEdgeGrabPx = 24;

// The view window that the zoom buttons make: factor 0.5 zooms in, 2 zooms out, keeping the
// window's middle.
TimeSpan zoomWindowBy(TimeSpan window, double factor, TimeMs length);

// The view window after touching the overview strip (width `width`) at x: centred there,
// keeping its length.
TimeSpan overviewWindowAt(double x, double width, TimeSpan window, TimeMs length);

// The large waveform's time mapping and gestures, without any widget: the widget feeds it
// pointer positions and it answers through the callbacks, which the page turns into state.
class WaveformModel {
public:
    // State given by the page.
    TimeMs length{0};
    int rate = 0; // samples a second; 0 while unknown, and then nothing snaps to samples
    TimeSpan window{TimeMs(0), TimeMs(1)};
    std::optional<SoundSpan> selection;
    double width = 1; // kept at least 1

    std::function<void(TimeSpan)> onView;
    std::function<void(std::optional<SoundSpan>)> onSelect;
    std::function<void(SoundTime)> onSeek;

    void setWidth(double w);
    // The time under x, clamped to the sound: on the nearest sample when the view is close
    // enough to show them one by one, else rounded to the millisecond.
    SoundTime timeAt(double x) const;
    double xOf(SoundTime t) const;
    // Asks for a window `span` long that keeps `focus` under x.
    void zoomTo(TimeMs span, SoundTime focus, double x);

    // A wheel turn at x; `deltaY` > 0 means scrolling down, which zooms out.
    void wheel(double deltaY, double x);
    // A press and release without movement: clears the selection and moves the play line.
    void tap(double x);
    // A drag or pinch. `x` is the focal point (the pointer, or the middle of the fingers);
    // `scale` is the fingers' spread relative to the start of the gesture.
    void gestureStart(double x, int pointers);
    void gestureUpdate(double x, int pointers, double scale);
    void gestureEnd();

    bool pinching() const { return m_pinching; }
    std::optional<SoundTime> anchor() const { return m_anchor; }

private:
    void beginPinch(double x);

    std::optional<SoundTime> m_anchor;
    std::optional<TimeMs> m_pinchLength;
    SoundTime m_pinchFocus{0};
    bool m_pinching = false;
};

} // namespace orvane::audio
