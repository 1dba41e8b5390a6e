// orvane_cli_full: every command and the help. orvane_cli hands over to it (see main.cpp).
#include "cli/command.h"
#include "cli/run_program.h"

#include <QGuiApplication>
#include <memory>

int main(int argc, char** argv) {
    orvane::cli::keepQtNotesOffStandardError();
    // Caption strips are drawn with Qt's text engine, which needs a GUI application; the
    // offscreen platform gives it one without a display, so the tool runs in any terminal.
    // The other commands stay on the lighter core application.
    const orvane::cli::Command* command =
        argc > 1
            ? orvane::cli::findCommand(QString::fromLocal8Bit(argv[1]), orvane::cli::commands())
            : nullptr;
    std::unique_ptr<QCoreApplication> app;
    if (command && command->drawsText) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return orvane::cli::runProgram(orvane::cli::commands());
}
