/*
 * Converts between microseconds, milliseconds and sample indices, rounding to the nearest.
 */
#include "orvane_audio_editor/core/sound_time.h"

#include <cmath>

namespace orvane::audio {

TimeSpan roundedMs(const SoundSpan& span) {
    return {roundedMs(span.start), roundedMs(span.end)};
}

qint64 sampleIndexAt(SoundTime t, int rate) {
    return std::llround(double(t.count()) * rate / 1e6);
}

SoundTime sampleTime(qint64 index, int rate) {
    return SoundTime(std::llround(double(index) * 1e6 / rate));
}

// A 10 ms window at 44100 Hz holds 441 samples, so 441 px is enough.
bool snapsToSamples(TimeSpan window, double width, int rate) {
    return rate > 0 && width >= 1 && double(window.length().count()) * rate / 1000.0 <= width;
}

} // namespace orvane::audio
