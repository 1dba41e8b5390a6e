#pragma once
#include <QString>
#include <chrono>
#include <optional>

namespace orvane::ffmpeg {

// What the sound editor and its tools take on. A header is only a claim: a few bytes claiming
// 1 Hz or days of sound would make every run write gigabytes, so such a sound is refused
// before anything is written.
inline constexpr qint64 kLowestSampleRate = 1000;
inline constexpr qint64 kHighestSampleRate = 768000;
inline constexpr std::chrono::milliseconds kLongestSound = std::chrono::hours(24);

inline const char* const kResultTooLong = "The result would be longer than 24 hours.";

// The sentence for a sound outside those limits; nothing for one within them.
inline std::optional<QString> soundLimitProblem(qint64 sampleRate,
                                                std::chrono::milliseconds length) {
    if (sampleRate < kLowestSampleRate || sampleRate > kHighestSampleRate)
        return QStringLiteral("The sound's sample rate of %1 Hz is outside 1,000 to 768,000 Hz.")
            .arg(sampleRate);
    if (length > kLongestSound)
        return QStringLiteral("The sound is longer than 24 hours.");
    return std::nullopt;
}

} // namespace orvane::ffmpeg
