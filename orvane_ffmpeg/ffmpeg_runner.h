#pragma once
#include "orvane_edit/job.h"
#include "orvane_ffmpeg/bounded_log.h"
#include "orvane_ffmpeg/media_information.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace orvane::ffmpeg {

class ProgressReader;

// What a run reports while it goes on.
struct FFmpegStatistics {
    qint64 timeMs = 0; // how far into the output the run has got
};

// One run of ffmpeg or ffprobe, handed out once the program has started. It owns its
// process; every signal and callback arrives on the thread that started it.
class FFmpegSession : public QObject {
    Q_OBJECT
public:
    ~FFmpegSession() override;

    bool isRunning() const { return !m_ended; }
    // 0 is success. Nothing while running, or when the program died of a signal.
    std::optional<int> returnCode() const { return m_returnCode; }
    // The log (FFmpeg's standard error), nothing while running. A long one keeps its first and
    // its last lines (see BoundedLog) with a line between saying how many were left out; a
    // stalled run's ends with "FFmpeg stopped making progress on NAME.".
    std::optional<QString> allLogs() const { return m_log; }
    // Standard output, for runs that print a result (the probe); empty for ffmpeg runs, whose
    // standard output carries their progress.
    const QByteArray& output() const { return m_output; }
    // The user (or the program, through cancelAll) asked the run to stop.
    bool wasCancelled() const { return m_cancelled; }
    // The runner ended the run itself: it kept logging without getting any further into its
    // output for the runner's stall window (FFmpegRunner::setStallWindow).
    bool stalled() const { return m_stalled; }

    // Asks the program to stop; one that does not stop within two seconds is killed. The run
    // then ends with a return code that is not 0.
    void cancel();

    // Completes when the run has ended (at once if it has already).
    QCoro::Task<> waitForEnd();

signals:
    void ended();
    // Whether the program could be started; emitted once, before anything else.
    void launched(bool ok);

protected:
    bool event(QEvent* event) override;

private:
    friend class FFmpegRunner;
    FFmpegSession();
    void finish(int exitCode, QProcess::ExitStatus status);
    void reachedTime(qint64 ms);
    void watchForStall(std::chrono::milliseconds window);
    void checkStall();
    void stop();

    std::unique_ptr<QProcess, void (*)(QProcess*)> m_process;
    std::unique_ptr<ProgressReader> m_progress;
    std::function<void(const FFmpegStatistics&)> m_onStatistics;
    BoundedLog m_stderr;
    std::optional<int> m_returnCode;
    std::optional<QString> m_log;
    QByteArray m_output;
    // What the stall sentence names: the output's file name, else the first input's.
    QString m_subject;
    QTimer m_stallCheck;
    QElapsedTimer m_sinceFurther;
    std::optional<qint64> m_furthestMs;
    qint64 m_linesAtCheck = 0;
    std::chrono::milliseconds m_stallWindow{0};
    // The job the run is one of, if any (see orvane_edit/job.h).
    edit::RunGroupHandle m_group;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_stalled = false;
};

using RunHandle = std::shared_ptr<FFmpegSession>;

// Runs the ffmpeg and ffprobe programs, each run in a child process of its own with its
// arguments passed one by one (never through a shell). The programs come from ORVANE_FFMPEG
// and ORVANE_FFPROBE when set, else from the PATH. Every operation throws
// CameraMediaException when the program cannot be started at all.
class FFmpegRunner {
public:
    static FFmpegRunner& instance();
    ~FFmpegRunner();

    using Statistics = std::function<void(const FFmpegStatistics&)>;

    // The one way media code starts ffmpeg: an argument list (without the program name),
    // completed once the program is running, so the caller holds the run and can cancel it.
    // The run is one of the job current when it is asked for (edit::RunGroup::current()).
    // `onStatistics`, when given, is called repeatedly while it goes on. Wait for the end with
    // `waitForEnd()`; runFFmpeg (run_ffmpeg.h) is this call and that wait for callers that
    // need only whether it worked and the log. FFmpeg's standard output carries its progress
    // to the runner (for the stall rule), so no run may write media there.
    QCoro::Task<RunHandle> start(QStringList arguments, Statistics onStatistics = {});

    // Stops every run that is going on, probes included, whoever started it: for tests and for
    // the program's end. A job stops only its own runs, through its RunGroup (orvane_edit/job.h).
    void cancelAll();

    // For a process that is being stopped: cancels every run and refuses every later one, so
    // a job of several runs cannot start its next one. A run or probe asked for afterwards
    // throws CameraMediaException "Stopped.".
    void stopAll();

    // What the file holds, or nothing when FFmpeg cannot read it.
    QCoro::Task<std::optional<MediaInformation>> probe(QString path);

    int runningCount() const { return static_cast<int>(m_live.size()); }

    // How long an ffmpeg run may go without getting further into its output while it keeps
    // logging (at least stallLogLines lines in each such stretch) before the runner stops it
    // as stalled. Such a run is caught repeating an error and would never end; one that is
    // slow but quiet, as when it decodes a long way before its first output frame, is let
    // be. Applies to runs started afterwards; zero turns the rule off.
    void setStallWindow(std::chrono::milliseconds window) { m_stallWindow = window; }
    std::chrono::milliseconds stallWindow() const { return m_stallWindow; }
    static constexpr std::chrono::milliseconds defaultStallWindow{12000};
    static constexpr qint64 stallLogLines = 500;

    static QString ffmpegProgram();
    static QString ffprobeProgram();

private:
    FFmpegRunner() = default;
    QCoro::Task<RunHandle> launch(QString program, QStringList arguments, bool readsProgress,
                                  Statistics onStatistics);

    std::set<RunHandle> m_live;
    std::chrono::milliseconds m_stallWindow = defaultStallWindow;
    bool m_stopped = false;
};

} // namespace orvane::ffmpeg
