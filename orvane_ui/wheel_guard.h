#pragma once

class QObject;

namespace orvane::ui {

// Program-wide: a slider, spin box or combo box takes the mouse wheel only while it has the
// keyboard focus; otherwise the wheel scrolls whatever holds it, as the user meant. Installed
// once on the application (the theme does it); safe to call again.
void installWheelGuard();

} // namespace orvane::ui
