#include "cli/run_program.h"

#include "cli/stop_signals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace orvane::cli {

int runProgram(const std::vector<Command>& table) {
    // Standard error carries the sentence for the user alone; QT_LOGGING_RULES still turns the
    // diagnostic lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    QCoreApplication* app = QCoreApplication::instance();
    stopOnSignals(app);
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
