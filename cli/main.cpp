#include "cli/command.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Standard error carries the sentence for the user alone; QT_LOGGING_RULES still turns the
    // diagnostic lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    orvane::cli::CommandIo io{out, err};
    int status = orvane::cli::Failed;
    // Started from the running loop, so a command that ends at once can still end it.
    QTimer::singleShot(0, &app, [&] {
        orvane::cli::runCli(QCoreApplication::arguments().mid(1), io).then([&](int code) {
            status = code;
            out.flush();
            err.flush();
            QCoreApplication::exit(code);
        });
    });
    QCoreApplication::exec();
    return status;
}
