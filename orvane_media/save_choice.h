#pragma once
#include <QCoro/QCoroTask>

namespace orvane::media {

// Whether the program should stop asking where to save. Nothing writes it; it is only read.
struct OrvaneSaveChoice {
    static inline const char* const key = "orvane_media.save.dont_ask";
    // False when missing, not a boolean, or when the settings store fails.
    static QCoro::Task<bool> dontAsk();
};

} // namespace orvane::media
