#pragma once
#include <QString>
#include <chrono>
#include <optional>

namespace orvane::media {

// "m:ss" with no hour field: 75 s reads 1:15, 3725 s reads 62:05.
QString videoClock(std::chrono::microseconds duration);

// The player's reported length when it is usable (1 µs up to just under 24 hours), else
// nothing: the scrubber treats that as "not reported yet".
std::optional<std::chrono::microseconds> playerLength(std::chrono::microseconds reported);

} // namespace orvane::media
