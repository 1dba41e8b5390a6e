#pragma once
#include "orvane_ui/hints_layout.h"

#include <QCoro/QCoroTask>
#include <vector>

class QWidget;

namespace orvane::ui {

// Screen hints: every control of the present screen that carries a tooltip and can really be
// seen gets its tooltip drawn beside it, over a dimmed screen, until a tap or Escape.
struct OrvaneHints {
    // The hints of the screen that holds `context`, in the window's coordinates and in
    // reading order; empty when nothing qualifies.
    static std::vector<hints::Hint> find(const QWidget* context);
    // Shows them over the window of `context` and completes when they are closed; with none,
    // says so on the notification bar.
    static QCoro::Task<> show(QWidget* context);
    // The hints now open over the window of `context`, or nullptr.
    static QWidget* shownOver(const QWidget* context);
};

} // namespace orvane::ui
