/*
 * Turns pointer positions over a waveform into times, view windows and selections, and back.
 * WaveformModel changes neither its window nor its selection: it computes the wanted one, hands it
 * to onView, onSelect or onSeek, and goes on from whatever its owner has written into the public
 * fields. Within a gesture, an anchor or the pinch state is set first, gestureUpdate works from
 * it, and gestureEnd clears it. The free functions compute windows without any state.
 */
#include "orvane_audio_editor/core/waveform_model.h"

#include <algorithm>
#include <cmath>

namespace orvane::audio {
namespace {

// Rounds halves away from zero, as the times on screen and in drafts do.
TimeMs roundMs(double v) {
    return TimeMs(std::llround(v));
}

} // namespace

TimeSpan zoomWindowBy(TimeSpan window, double factor, TimeMs length) {
    // The lower bound gives way when the sound is shorter than kShortestWindow. Halving 1000–2000
    // ms of a 5000 ms sound gives n = 500 and, around the middle 1500, 1250–1750 ms.
    const TimeMs n = std::clamp(roundMs(double(window.length().count()) * factor),
                                std::min(length, kShortestWindow), std::max(length, TimeMs(1)));
    const TimeMs start = std::clamp(window.start + window.length() / 2 - n / 2, TimeMs(0),
                                    std::max(length - n, TimeMs(0)));
    return {start, start + n};
}

TimeSpan overviewWindowAt(double x, double width, TimeSpan window, TimeMs length) {
    const TimeMs n = window.length();
    const TimeMs start = std::clamp(
        roundMs(x / std::max(width, 1.0) * double(length.count()) - double(n.count()) / 2.0),
        TimeMs(0), std::max(length - n, TimeMs(0)));
    return {start, start + n};
}

void WaveformModel::setWidth(double w) {
    width = std::max(w, 1.0);
}

SoundTime WaveformModel::timeAt(double x) const {
    const double ms = double(window.start.count()) + x / width * double(window.length().count());
    const SoundTime t = snapsToSamples(window, width, rate)
                            ? nearestSampleTime(SoundTime(std::llround(ms * 1000)), rate)
                            : SoundTime(roundMs(ms));
    return std::clamp<SoundTime>(t, SoundTime(0), length);
}

double WaveformModel::xOf(SoundTime t) const {
    // At least 1 ms, so that an empty window does not divide by zero.
    const double span = double(std::max(window.length().count(), TimeMs::rep(1))) * 1000;
    return double((t - window.start).count()) / span * width;
}

void WaveformModel::zoomTo(TimeMs span, SoundTime focus, double x) {
    span = std::clamp(span, std::min(length, kShortestWindow), length);
    // A focus at 1000 ms under the first quarter, with a 400 ms span, starts at 1000 - 100 = 900
    // ms.
    const TimeMs start =
        std::clamp(roundMs(double(focus.count()) / 1000 - x / width * double(span.count())),
                   TimeMs(0), std::max(length - span, TimeMs(0)));
    if (onView)
        onView({start, start + span});
}

void WaveformModel::wheel(double deltaY, double x) {
    const double f = deltaY > 0 ? 1.25 : 0.8;
    zoomTo(roundMs(double(window.length().count()) * f), timeAt(x), x);
}

void WaveformModel::tap(double x) {
    if (onSelect)
        onSelect(std::nullopt);
    if (onSeek)
        onSeek(timeAt(x));
}

void WaveformModel::beginPinch(double x) {
    m_pinching = true;
    m_pinchLength = window.length();
    m_pinchFocus = timeAt(x);
}

void WaveformModel::gestureStart(double x, int pointers) {
    if (pointers > 1) {
        beginPinch(x);
        return;
    }
    // Grabbing an edge of the selection moves that edge: the other one is the anchor.
    if (selection && std::abs(x - xOf(selection->start)) <= kEdgeGrabPx)
        m_anchor = selection->end;
    else if (selection && std::abs(x - xOf(selection->end)) <= kEdgeGrabPx)
        m_anchor = selection->start;
    else
        m_anchor = timeAt(x);
}

void WaveformModel::gestureUpdate(double x, int pointers, double scale) {
    // A pinch stays a pinch until gestureEnd, so lifting one finger first does not start a
    // selection.
    if (pointers > 1 || m_pinching) {
        if (!m_pinching)
            beginPinch(x);
        // The scale counts from the gesture's start, so it divides the length kept then; dividing
        // the current window would compound it.
        if (scale > 0 && std::isfinite(scale))
            zoomTo(roundMs(double(m_pinchLength->count()) / scale), m_pinchFocus, x);
        return;
    }
    if (!m_anchor)
        return;
    const SoundTime m = timeAt(x);
    const SoundTime from = std::min(*m_anchor, m);
    if (onSelect)
        onSelect(SoundSpan{from, std::max(*m_anchor, m)});
    if (onSeek)
        onSeek(from);
}

void WaveformModel::gestureEnd() {
    // Runs before the resets because it reads m_pinching.
    if (!m_pinching && selection && selection->length() < kShortestSelection && onSelect)
        onSelect(std::nullopt);
    m_anchor.reset();
    m_pinchLength.reset();
    m_pinching = false;
}

} // namespace orvane::audio
