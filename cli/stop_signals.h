#pragma once

class QObject;

namespace orvane::cli {

// Ctrl-C (SIGINT) and SIGTERM stop the command in hand instead of killing the program on the
// spot: every FFmpeg run is cancelled and no later one starts, so the command fails the way
// it fails on any broken run, removes what it had begun and leaves older files as they were.
// The signal is noted from the event loop of `context`'s thread. A second signal kills at once.
void stopOnSignals(QObject* context);

// The signal that stopped the program, or 0.
int stoppingSignal();

// Ends the process by the signal that stopped it, as the caller (a shell, a script) expects of
// a program that was interrupted. Returns only when no signal stopped it.
void endByStoppingSignal();

} // namespace orvane::cli
