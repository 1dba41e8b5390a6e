/*
 * Formats a duration as minutes and seconds, and passes on a reported length when it lies in the
 * usable range.
 */
#include "orvane_media/video_clock.h"

namespace orvane::media {

QString videoClock(std::chrono::microseconds duration) {
    using namespace std::chrono;
    const auto minutes = duration_cast<std::chrono::minutes>(duration).count();
    auto seconds = duration_cast<std::chrono::seconds>(duration).count() % 60;
    if (seconds < 0)
        seconds += 60;
    // The seconds are padded to two digits: 65 s gives 1 and 5, so 1:05.
    return QString("%1:%2").arg(minutes).arg(seconds, 2, 10, QChar('0'));
}

std::optional<std::chrono::microseconds> playerLength(std::chrono::microseconds reported) {
    constexpr std::chrono::microseconds longest{86'399'999'999};
    if (reported.count() < 1 || reported > longest)
        return std::nullopt;
    return reported;
}

} // namespace orvane::media
