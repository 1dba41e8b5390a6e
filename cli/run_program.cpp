#include "cli/run_program.h"

#include "cli/stop_signals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <csignal>

namespace orvane::cli {

int runProgram(const std::vector<Command>& table) {
    // Standard error carries the sentence for the user alone; QT_LOGGING_RULES still turns the
    // diagnostic lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    QCoreApplication* app = QCoreApplication::instance();
    stopOnSignals(app);
#ifdef SIGXFSZ
    // Under a file size limit (ulimit -f) a write past it would kill the program on the spot,
    // half a file left behind and nothing said. Ignored, the write fails with "File too large"
    // and the command says the disk is full, as for any full disk; FFmpeg, started from here,
    // inherits it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandIo io{out, err};
    int status = Failed;
    // Started from the running loop, so a command that ends at once can still end it.
    QTimer::singleShot(0, app, [&] {
        runCli(QCoreApplication::arguments().mid(1), io, table).then([&](int code) {
            status = code;
            out.flush();
            err.flush();
            QCoreApplication::exit(code);
        });
    });
    QCoreApplication::exec();
    out.flush();
    err.flush();
    endByStoppingSignal();
    return status;
}

} // namespace orvane::cli
