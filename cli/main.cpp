#include "cli/command.h"
#include "cli/stop_signals.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

int main(int argc, char** argv) {
    // Caption strips are drawn with Qt's text engine, which needs a GUI application; the
    // offscreen platform gives it one without a display, so the tool runs in any terminal.
    // The other commands stay on the lighter core application.
    const orvane::cli::Command* command =
        argc > 1 ? orvane::cli::findCommand(QString::fromLocal8Bit(argv[1])) : nullptr;
    std::unique_ptr<QCoreApplication> app;
    if (command && command->drawsText) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Standard error carries the sentence for the user alone; QT_LOGGING_RULES still turns the
    // diagnostic lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    orvane::cli::stopOnSignals(app.get());
    QTextStream out(stdout);
    QTextStream err(stderr);
    orvane::cli::CommandIo io{out, err};
    int status = orvane::cli::Failed;
    // Started from the running loop, so a command that ends at once can still end it.
    QTimer::singleShot(0, app.get(), [&] {
        orvane::cli::runCli(QCoreApplication::arguments().mid(1), io).then([&](int code) {
            status = code;
            out.flush();
            err.flush();
            QCoreApplication::exit(code);
        });
    });
    QCoreApplication::exec();
    out.flush();
    err.flush();
    orvane::cli::endByStoppingSignal();
    return status;
}
