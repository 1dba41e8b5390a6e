#include "orvane_ffmpeg/ffmpeg_runner.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/progress_reader.h"
#include "orvane_ffmpeg/work_files.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <utility>
#include <vector>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace orvane::ffmpeg {

namespace {

// How long a cancelled run may take to close its output before it is killed.
constexpr int cancelGraceMs = 2000;

void releaseProcess(QProcess* process) {
    process->disconnect();
    // The process may be the sender of the signal whose handler drops the last handle.
    if (QCoreApplication::instance())
        process->deleteLater();
    else
        delete process;
}

// FFmpeg 5 ends with 0 when the output cannot be finished, as on a full disk while the file
// is closed or its trailer written; it only says so in its log. Such an output is broken.
bool outputLeftUnfinished(const QString& log) {
    return log.contains(QLatin1String("Error closing file")) ||
           log.contains(QLatin1String("Error writing trailer"));
}

// An output or input that is no file of the user's: nothing to name in a sentence.
bool worthNaming(const QString& argument) {
    return !argument.isEmpty() && argument != QLatin1String("-") &&
           argument != QLatin1String("/dev/null") && !argument.startsWith(QLatin1String("pipe:")) &&
           !QFileInfo(argument).fileName().isEmpty();
}

// The file a run makes (FFmpeg's last argument is its output), else the first file it reads.
QString subjectOf(const QStringList& arguments) {
    if (!arguments.isEmpty() && worthNaming(arguments.last()))
        return QFileInfo(arguments.last()).fileName();
    const qsizetype input = arguments.indexOf(QLatin1String("-i"));
    if (input >= 0 && input + 1 < arguments.size() && worthNaming(arguments[input + 1]))
        return QFileInfo(arguments[input + 1]).fileName();
    return {};
}

[[noreturn]] void cannotStart(const QString& why) {
    throw CameraMediaException(QStringLiteral("FFmpeg could not be started: %1.").arg(why));
}

// The program to run, or a CameraMediaException saying why there is none.
QString programPath(const char* variable, const QString& name) {
    const QString configured = qEnvironmentVariable(variable);
    if (!configured.isEmpty()) {
        const QFileInfo file(configured);
        if (!file.exists())
            cannotStart(QStringLiteral("%1 (set in %2) does not exist")
                            .arg(configured, QString::fromLatin1(variable)));
        if (!file.isFile() || !file.isExecutable())
            cannotStart(QStringLiteral("%1 (set in %2) is not a program")
                            .arg(configured, QString::fromLatin1(variable)));
        return file.absoluteFilePath();
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        cannotStart(QStringLiteral("no program named %1 was found on the PATH").arg(name));
    return found;
}

} // namespace

FFmpegSession::FFmpegSession() : m_process(new QProcess, &releaseProcess) {}

FFmpegSession::~FFmpegSession() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->disconnect();
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void FFmpegSession::finish(int exitCode, QProcess::ExitStatus status) {
    m_stallCheck.stop();
    if (m_progress) {
        m_progress->feed(m_process->readAllStandardOutput(), [](qint64) {});
    } else {
        m_output = m_process->readAllStandardOutput();
    }
    m_stderr.feed(m_process->readAllStandardError());
    QString log = m_stderr.text();
    if (m_stalled) {
        // Last, so that every caller showing the log's last line tells the user this.
        if (!log.isEmpty() && !log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        log += m_subject.isEmpty()
                   ? QStringLiteral("FFmpeg stopped making progress.\n")
                   : QStringLiteral("FFmpeg stopped making progress on %1.\n").arg(m_subject);
    }
    m_log = std::move(log);
    if (status == QProcess::NormalExit)
        // FFmpeg that was asked to stop may still close its file and exit cleanly; the run
        // was stopped all the same and must not read as a success.
        m_returnCode = ((m_cancelled || m_stalled) && exitCode == 0) ? 255 : exitCode;
    if (m_returnCode == 0 && outputLeftUnfinished(*m_log))
        m_returnCode = 1;
    m_ended = true;
}

void FFmpegSession::reachedTime(qint64 ms) {
    if (!m_furthestMs || ms > *m_furthestMs) {
        m_furthestMs = ms;
        m_sinceFurther.restart();
    }
    if (!m_onStatistics)
        return;
    try {
        m_onStatistics(FFmpegStatistics{ms});
    } catch (const std::exception& e) {
        qCDebug(lcFfmpeg, "ffmpeg statistics: %s", e.what());
    }
}

void FFmpegSession::watchForStall(std::chrono::milliseconds window) {
    m_stallWindow = window;
    m_sinceFurther.start();
    if (window <= std::chrono::milliseconds(0))
        return;
    // Checked once a window: each check looks at one whole window, so the log must have kept
    // growing all through a stretch without progress, not just once after a quiet wait.
    m_stallCheck.setTimerType(Qt::PreciseTimer); // a coarse one may fire before the window is up
    m_stallCheck.setInterval(window);
    QObject::connect(&m_stallCheck, &QTimer::timeout, this, &FFmpegSession::checkStall);
    m_stallCheck.start();
}

void FFmpegSession::checkStall() {
    const qint64 lines = m_stderr.lineCount();
    const qint64 grown = lines - std::exchange(m_linesAtCheck, lines);
    if (m_ended || m_cancelled || m_sinceFurther.elapsed() < m_stallWindow.count() ||
        grown < FFmpegRunner::stallLogLines)
        return;
    qCDebug(lcFfmpeg).noquote() << "ffmpeg: no progress in" << m_sinceFurther.elapsed() << "ms,"
                                << grown << "log lines; stopping the run on" << m_subject;
    m_stalled = true;
    m_stallCheck.stop();
    stop();
}

void FFmpegSession::stop() {
    m_process->terminate();
    QTimer::singleShot(cancelGraceMs, this, [this] {
        if (!m_ended)
            m_process->kill();
    });
}

void FFmpegSession::cancel() {
    if (m_ended || m_cancelled)
        return;
    m_cancelled = true;
    m_stallCheck.stop();
    // A stalled run is being stopped already; it is cancelled all the same.
    if (!m_stalled)
        stop();
}

bool FFmpegSession::event(QEvent* event) {
    // A wait for this run (waitForEnd, the start) resumes its waiter from here, through a call
    // queued to this object: what the waiter does next, up to its next wait, is still the job's.
    const edit::RunGroup::Scope inGroup(m_group);
    return QObject::event(event);
}

QCoro::Task<> FFmpegSession::waitForEnd() {
    if (m_ended)
        co_return;
    co_await qCoro(this, &FFmpegSession::ended);
}

FFmpegRunner& FFmpegRunner::instance() {
    static FFmpegRunner runner;
    return runner;
}

FFmpegRunner::~FFmpegRunner() {
    for (const auto& session : m_live)
        session->m_process->disconnect();
}

QString FFmpegRunner::ffmpegProgram() {
    return programPath("ORVANE_FFMPEG", QStringLiteral("ffmpeg"));
}

QString FFmpegRunner::ffprobeProgram() {
    return programPath("ORVANE_FFPROBE", QStringLiteral("ffprobe"));
}

QCoro::Task<RunHandle> FFmpegRunner::launch(QString program, QStringList arguments,
                                            bool readsProgress, Statistics onStatistics) {
    // Read before the first wait: afterwards another job's work may be the one going on.
    edit::RunGroupHandle group = edit::RunGroup::current();
    if (m_stopped || (group && group->isStopped()))
        throw CameraMediaException(QStringLiteral("Stopped."));
    RunHandle session(new FFmpegSession());
    session->m_group = group;
    session->m_onStatistics = std::move(onStatistics);
    if (readsProgress) {
        session->m_progress = std::make_unique<ProgressReader>();
        session->m_subject = subjectOf(arguments);
    }
    QProcess* process = session->m_process.get();
    process->setProgram(program);
#ifdef Q_OS_LINUX
    // A run must not outlive this program: killed, it would leave ffmpeg writing a file that
    // nobody will finish or clean up.
    // Killed between the fork and this, the program is already gone and the signal would never
    // come: the child then ends at once instead of writing a file after the next run's sweep.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
#endif
    process->setArguments(arguments);
    // FFmpeg reads keys from its input while it runs; there is no one to press them.
    process->setStandardInputFile(QProcess::nullDevice());

    FFmpegSession* raw = session.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, raw, [raw] {
        if (!raw->m_progress)
            return;
        raw->m_progress->feed(raw->m_process->readAllStandardOutput(),
                              [raw](qint64 ms) { raw->reachedTime(ms); });
    });
    // Read as it comes, or QProcess would hold the whole log until the end.
    QObject::connect(process, &QProcess::readyReadStandardError, raw,
                     [raw] { raw->m_stderr.feed(raw->m_process->readAllStandardError()); });
    std::weak_ptr<FFmpegSession> weak = session;
    QObject::connect(process, &QProcess::finished, raw,
                     [this, weak](int exitCode, QProcess::ExitStatus status) {
                         const RunHandle self = weak.lock();
                         if (!self || self->m_ended)
                             return;
                         self->finish(exitCode, status);
                         m_live.erase(self);
                         emit self->ended();
                     });

    // Either signal may come; waiting for "started" alone would wait forever on a failure.
    QObject::connect(process, &QProcess::started, raw, [raw] { emit raw->launched(true); });
    QObject::connect(process, &QProcess::errorOccurred, raw, [raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit raw->launched(false);
    });
    process->start(QIODevice::ReadOnly);
    bool started = process->state() == QProcess::Running;
    if (process->state() == QProcess::Starting)
        started = co_await qCoro(raw, &FFmpegSession::launched);
    if (!started)
        cannotStart(QStringLiteral("%1: %2").arg(program, process->errorString()));
    if (readsProgress)
        session->watchForStall(m_stallWindow);
    m_live.insert(session);
    if (group) {
        std::weak_ptr<FFmpegSession> member = session;
        group->add(member, [member] {
            if (const RunHandle run = member.lock())
                run->cancel();
        });
    }
    co_return session;
}

QCoro::Task<RunHandle> FFmpegRunner::start(QStringList arguments, Statistics onStatistics) {
    QStringList all;
    // A log without the banner and the running status line keeps its last lines for the
    // reason a run failed. Progress is asked for on every run, whether or not a caller wants
    // it told: the runner needs it to see a run that has stalled.
    all << QStringLiteral("-hide_banner") << QStringLiteral("-nostdin")
        << QStringLiteral("-nostats") << QStringLiteral("-progress") << QStringLiteral("pipe:1");
    all << arguments;
    co_return co_await launch(ffmpegProgram(), all, true, std::move(onStatistics));
}

void FFmpegRunner::stopAll() {
    m_stopped = true;
    cancelAll();
}

void FFmpegRunner::cancelAll() {
    // Cancelling may end a run at once and change the set under our feet.
    const std::vector<RunHandle> running(m_live.begin(), m_live.end());
    for (const auto& session : running)
        session->cancel();
}

QCoro::Task<std::optional<MediaInformation>> FFmpegRunner::probe(QString path) {
    // ffprobe would wait for ever on a pipe nobody writes to.
    if (const auto why = notAFile(path)) {
        qCDebug(lcFfmpeg).noquote() << "probe:" << *why;
        co_return std::nullopt;
    }
    QStringList arguments;
    arguments << QStringLiteral("-v") << QStringLiteral("error") << QStringLiteral("-print_format")
              << QStringLiteral("json") << QStringLiteral("-show_format")
              << QStringLiteral("-show_streams") << QStringLiteral("-i") << mediaArg(path);
    RunHandle session = co_await launch(ffprobeProgram(), arguments, false, {});
    co_await session->waitForEnd();
    if (session->returnCode() != 0) {
        qCDebug(lcFfmpeg).noquote() << "probe:" << session->allLogs().value_or(QString()).trimmed();
        co_return std::nullopt;
    }
    auto info = parseMediaInformation(session->output());
    if (!info)
        qCDebug(lcFfmpeg).noquote() << "probe: unreadable answer for" << path;
    co_return info;
}

} // namespace orvane::ffmpeg
