#pragma once
// The rules of the Loudness tool and of the voice clean-up, without a dialog: the presets,
// the typed target, the gain that reaches it under the true-peak ceiling, the texts that show
// the figures, and the filter that takes a learnt noise out.
#include "orvane_ffmpeg/sound_measure.h"

#include <QString>
#include <optional>
#include <span>

namespace orvane::audio {

// No true peak of a levelled sound goes above this (dBTP): what streaming services ask, and
// room for a lossy encoder's overshoot.
inline constexpr double kTruePeakCeiling = -1.0;
// Targets the typed field takes (LUFS).
inline constexpr double kQuietestTarget = -50.0;
inline constexpr double kLoudestTarget = -5.0;

struct LoudnessPreset {
    const char* label;
    double lufs;
};
// "Podcast (−16 LUFS)", "Streaming (−14 LUFS)", "Broadcast (−23 LUFS)".
std::span<const LoudnessPreset> loudnessPresets();

// A typed target: a number of LUFS, with a hyphen or a real minus sign, "LUFS" after it or
// not; nothing for anything else or outside kQuietestTarget..kLoudestTarget.
std::optional<double> parseLoudnessTarget(const QString& text);
// What the typed field says when it holds no target.
QString loudnessTargetProblem();

// "−23.4 LUFS" with a real minus sign; "−∞ LUFS" for a sound too quiet to gate.
QString lufsText(double lufs);
// "−23.4 LUFS · range 5.1 LU · true peak −3.2 dBTP".
QString loudnessLine(const ffmpeg::LoudnessReading& reading);
// After the step: "Now −16.0 LUFS (target −16 LUFS) · true peak −1.4 dBTP".
QString loudnessResult(const ffmpeg::LoudnessReading& after, double target);

// How a measured sound reaches `target`: one gain for the whole range, so its dynamics stay
// as they are. Where that gain would lift a true peak over the ceiling, a limiter running at
// four times the rate (so it sees the peaks between samples) holds the few loud peaks under
// it. `refusal` is set, and `filter` empty, when there is nothing to do or nothing to measure.
struct LoudnessPlan {
    QString filter;
    double gain = 0; // dB
    bool limited = false;
    std::optional<QString> refusal;
};
LoudnessPlan planLoudness(const ffmpeg::LoudnessReading& reading, double target);

// The shortest stretch of noise afftdn learns a profile from.
inline constexpr qint64 kShortestNoiseMs = 300;
// Reduction the clean-up's question offers (dB).
inline constexpr double kWeakestCleanUp = 6;
inline constexpr double kStrongestCleanUp = 36;
inline constexpr double kDefaultCleanUp = 18;

// afftdn with the learnt profile as its custom noise, taking it down by `strength` dB.
QString cleanUpFilter(const ffmpeg::NoiseProfile& profile, double strength);

} // namespace orvane::audio
