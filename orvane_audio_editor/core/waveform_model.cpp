#include "orvane_audio_editor/core/waveform_model.h"

#include <algorithm>
#include <cmath>

namespace orvane::audio {
namespace {

// Rounds halves away from zero, as the times on screen and in drafts do.
int roundMs(double v) {
    return int(std::lround(v));
}

} // namespace

TimeSpan zoomWindowBy(TimeSpan window, double factor, int lengthMs) {
    const int length = std::clamp(roundMs(window.length() * factor),
                                  std::min(lengthMs, kShortestWindowMs), std::max(lengthMs, 1));
    const int start = std::clamp(window.start + window.length() / 2 - length / 2, 0,
                                 std::max(lengthMs - length, 0));
    return {start, start + length};
}

TimeSpan overviewWindowAt(double x, double width, TimeSpan window, int lengthMs) {
    const int n = window.length();
    const int start = std::clamp(roundMs(x / std::max(width, 1.0) * lengthMs - n / 2.0), 0,
                                 std::max(lengthMs - n, 0));
    return {start, start + n};
}

void WaveformModel::setWidth(double w) {
    width = std::max(w, 1.0);
}

int WaveformModel::msAt(double x) const {
    return std::clamp(roundMs(window.start + x / width * window.length()), 0, lengthMs);
}

double WaveformModel::xOf(int ms) const {
    return double(ms - window.start) / std::max(window.length(), 1) * width;
}

void WaveformModel::zoomTo(int span, int focus, double x) {
    span = std::clamp(span, std::min(lengthMs, kShortestWindowMs), lengthMs);
    const int start =
        std::clamp(roundMs(focus - x / width * span), 0, std::max(lengthMs - span, 0));
    if (onView)
        onView({start, start + span});
}

void WaveformModel::wheel(double deltaY, double x) {
    const double f = deltaY > 0 ? 1.25 : 0.8;
    zoomTo(roundMs(window.length() * f), msAt(x), x);
}

void WaveformModel::tap(double x) {
    if (onSelect)
        onSelect(std::nullopt);
    if (onSeek)
        onSeek(msAt(x));
}

void WaveformModel::beginPinch(double x) {
    m_pinching = true;
    m_pinchLength = window.length();
    m_pinchFocus = msAt(x);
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
        m_anchor = msAt(x);
}

void WaveformModel::gestureUpdate(double x, int pointers, double scale) {
    if (pointers > 1 || m_pinching) {
        if (!m_pinching)
            beginPinch(x);
        if (scale > 0 && std::isfinite(scale))
            zoomTo(roundMs(*m_pinchLength / scale), m_pinchFocus, x);
        return;
    }
    if (!m_anchor)
        return;
    const int m = msAt(x);
    const int from = std::min(*m_anchor, m);
    if (onSelect)
        onSelect(TimeSpan{from, std::max(*m_anchor, m)});
    if (onSeek)
        onSeek(from);
}

void WaveformModel::gestureEnd() {
    if (!m_pinching && selection && selection->length() < kShortestSelectionMs && onSelect)
        onSelect(std::nullopt);
    m_anchor.reset();
    m_pinchLength.reset();
    m_pinching = false;
}

} // namespace orvane::audio
