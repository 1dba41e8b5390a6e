#pragma once
#include <memory>

class QWidget;

namespace orvane::app {

// Prepares the process (theme, scroll behaviour, share-ready hook, text size) and makes the
// root of the application with the home screen on it. Call after the QApplication exists.
std::unique_ptr<QWidget> entry();

} // namespace orvane::app
