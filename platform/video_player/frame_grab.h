#pragma once
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <chrono>

namespace orvane::platform {

// The frame the video player shows at `at` in the file at `path`, upright and at the
// picture's own size, drawn offscreen (no window, no sound). Throws PlayerError with a
// sentence when the file cannot be played.
QCoro::Task<QImage> grabFrame(QString path, std::chrono::milliseconds at);

} // namespace orvane::platform
