#include "cli/stop_signals.h"

#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvane::cli {

namespace {

// Written from the signal handler, which may do little more than that; read in the loop.
int stopPipe[2] = {-1, -1};
std::atomic<int> stopSignal{0};

void onSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void stopOnSignals(QObject* context) {
    if (stopPipe[0] >= 0 || ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte = 0;
        while (::read(stopPipe[0], &byte, 1) == 1) {
            int none = 0;
            if (stopSignal.compare_exchange_strong(none, int(byte)))
                ffmpeg::FFmpegRunner::instance().stopAll();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler runs once; a second Ctrl-C finds the default action and ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int stoppingSignal() {
    return stopSignal.load();
}

void endByStoppingSignal() {
    const int signal = stopSignal.load();
    if (signal == 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

} // namespace orvane::cli
