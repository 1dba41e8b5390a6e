#pragma once
#include <QCoro/QCoroTask>

class QWidget;

namespace orvane::timeline {

// Opens the timeline editor over the page that holds `context` and completes when it closes.
// The editor keeps and saves its own work; there is nothing to hand back.
QCoro::Task<> openMediaEditor(const QWidget* context);

} // namespace orvane::timeline
