#pragma once
#include "cli/command.h"

#include <vector>

namespace orvane::cli {

// The life of the program once its application object exists: runs the command line with the
// commands of `table` from the event loop, stops on Ctrl-C as stop_signals.h says, and returns
// the exit status (or ends by the stopping signal).
int runProgram(const std::vector<Command>& table);

} // namespace orvane::cli
