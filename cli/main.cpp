// orvane_cli: runs the commands that need Qt Core alone itself, and becomes orvane_cli_full
// (beside it) for the help and every other command. Loading Qt Gui and what it pulls in (some
// fifty libraries) costs more than the rest of a short command's start, so the sound steps that
// scripts run by the hundred never pay for it.
#include "cli/command.h"
#include "cli/run_program.h"

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string fullProgramPath() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "orvane_cli_full";
    const std::string path(self, std::size_t(length));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string beside = folder + "orvane_cli_full";
#ifdef ORVANE_CLI_FULL_FROM_BIN
    // Installed, it lives with the program's private libraries and modules.
    if (::access(beside.c_str(), X_OK) != 0)
        return folder + ORVANE_CLI_FULL_FROM_BIN + "/orvane_cli_full";
#endif
    return beside;
}

} // namespace

int main(int argc, char** argv) {
    orvane::cli::keepQtNotesOffStandardError();
    const std::vector<orvane::cli::Command>& quick = orvane::cli::quickCommands();
    if (argc > 1 && orvane::cli::findCommand(QString::fromLocal8Bit(argv[1]), quick)) {
        QCoreApplication app(argc, argv);
        return orvane::cli::runProgram(quick);
    }
    const std::string full = fullProgramPath();
    argv[0] = const_cast<char*>(full.c_str());
    ::execv(full.c_str(), argv);
    // The only thread there is, and the last thing it does.
    std::fprintf(stderr, "orvane_cli could not start %s: %s\n", full.c_str(),
                 std::strerror(errno)); // NOLINT(concurrency-mt-unsafe)
    return orvane::cli::Failed;
}
