#pragma once
#include "cli/command.h"

#include <vector>

namespace orvane::cli {

// Keeps Qt's notes on the desktop session (a missing XDG_RUNTIME_DIR) off standard error,
// which carries the command's sentences alone. Called before the application object is made,
// which is when Qt writes them.
void keepQtNotesOffStandardError();

// The life of the program once its application object exists: runs the command line with the
// commands of `table` from the event loop, stops on Ctrl-C as stop_signals.h says, and returns
// the exit status (or ends by the stopping signal).
int runProgram(const std::vector<Command>& table);

} // namespace orvane::cli
