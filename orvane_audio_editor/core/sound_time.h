#pragma once
#include "orvane_edit/edit_time.h"

#include <QtGlobal>
#include <chrono>

namespace orvane::audio {

using edit::TimeMs;
using edit::TimeSpan;

// Where the play line and the selection's edges stand inside the sound editor. Zoomed in to
// the samples they snap to whole samples (22.7 µs apart at 44.1 kHz), which whole milliseconds
// cannot hold; a microsecond can, and rounding it to the nearest sample finds that same sample
// again at any rate up to 500 kHz. Everything else, and all that leaves the editor, stays in
// whole milliseconds.
using SoundTime = std::chrono::microseconds;

// A selection: its edges on whole milliseconds, or on whole samples when placed that close.
struct SoundSpan {
    SoundTime start{0};
    SoundTime end{0};

    constexpr SoundSpan() = default;
    constexpr SoundSpan(SoundTime s, SoundTime e) : start(s), end(e) {}
    // Any millisecond span is a sound span.
    constexpr SoundSpan(const TimeSpan& span) : start(span.start), end(span.end) {}

    SoundTime length() const { return end - start; }
    bool operator==(const SoundSpan&) const = default;
};

// To the nearest millisecond, for readouts, drafts and the other libraries.
inline TimeMs roundedMs(SoundTime t) {
    return std::chrono::round<TimeMs>(t);
}
TimeSpan roundedMs(const SoundSpan& span);

// The index of the sample nearest `t` in a sound of `rate` samples a second, and that
// sample's time to the microsecond.
qint64 sampleIndexAt(SoundTime t, int rate);
SoundTime sampleTime(qint64 index, int rate);
// The time of the sample nearest `t`.
inline SoundTime nearestSampleTime(SoundTime t, int rate) {
    return sampleTime(sampleIndexAt(t, rate), rate);
}

// Whether a view of `window` across `width` pixels is close enough that each sample has a
// pixel or more of its own: then the waveform draws the samples as a line and points, and the
// play line and the selection's edges snap to them.
bool snapsToSamples(TimeSpan window, double width, int rate);

} // namespace orvane::audio
