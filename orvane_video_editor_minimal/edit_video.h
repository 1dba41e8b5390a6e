#pragma once
#include "orvane_edit/edit_result.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane::video {

// Opens the simple video editor on `path` over the page that holds `context` and completes
// when it closes: with the finished video (the source itself when nothing changed), or nothing
// when the user left by Back. The draft stays until the caller has kept the video and calls
// `stored()`, so a failed save never loses the work.
QCoro::Task<std::optional<edit::EditResult<QString>>> editVideo(const QWidget* context,
                                                                QString path);

} // namespace orvane::video
