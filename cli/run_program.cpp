#include "cli/run_program.h"

#include "cli/command_files.h"
#include "cli/stop_signals.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/work_files.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

#include <csignal>

namespace orvane::cli {

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt's own notes on the desktop session (no XDG_RUNTIME_DIR in a terminal of a server, a
// container or cron) say nothing about the command and would read as its failure.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

} // namespace

void keepQtNotesOffStandardError() {
    static const bool installed = [] {
        qtHandler = qInstallMessageHandler(quietHandler);
        return true;
    }();
    Q_UNUSED(installed)
}

int runProgram(const std::vector<Command>& table) {
    // Standard error carries the sentence for the user alone; QT_LOGGING_RULES still turns the
    // diagnostic lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=false"));
    keepQtNotesOffStandardError();
    QCoreApplication* app = QCoreApplication::instance();
    stopOnSignals(app);
#ifdef SIGXFSZ
    // Under a file size limit (ulimit -f) a write past it would kill the program on the spot,
    // half a file left behind and nothing said. Ignored, the write fails with "File too large"
    // and the command says the disk is full, as for any full disk; FFmpeg, started from here,
    // inherits it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // What killed runs left behind goes before this run adds its own; this run's work files are
    // known by its folder, should it be killed in turn.
    ffmpeg::removeLeftoversOfEndedRuns();
    std::unique_ptr<ffmpeg::WorkRun> run;
    try {
        run = std::make_unique<ffmpeg::WorkRun>();
        setRunFolder(run->folder());
    } catch (const std::exception&) {
        // The command says why the work folder cannot be used when it needs it.
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandIo io{out, err};
    int status = Failed;
    // Started from the running loop, so a command that ends at once can still end it.
    QTimer::singleShot(0, app, [&] {
        orvane::edit::startOwned<int>(
            nullptr, "cli", runCli(QCoreApplication::arguments().mid(1), io, table), [&](int code) {
                status = code;
                out.flush();
                err.flush();
                QCoreApplication::exit(code);
            });
    });
    QCoreApplication::exec();
    out.flush();
    err.flush();
    setRunFolder(QString());
    run.reset();
    endByStoppingSignal();
    return status;
}

} // namespace orvane::cli
