#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::ffmpeg {

class FFmpegSession;

// The runs of one long job (the simple editor's Done): its owner follows how far the run going
// on has got and may stop the job. Stopping cancels that run at once and refuses every later
// one, so a job of several runs ends where it is; each of its runs then throws
// CameraMediaException "Stopped." and, like any failed run, leaves no file behind. A job stops
// only its own runs, never another page's.
class RunJob {
public:
    void stop();
    bool isStopped() const { return m_stopped; }
    // Throws "Stopped." once the job was stopped: for the steps between runs.
    void throwIfStopped() const;
    // How far into its output the run going on has got, in milliseconds.
    std::function<void(qint64)> onTime;

private:
    friend struct JobRun;
    std::shared_ptr<FFmpegSession> m_run;
    bool m_stopped = false;
};

using JobHandle = std::shared_ptr<RunJob>;

// Runs an ffmpeg argument list and completes with whether it succeeded. A failed run is not
// an exception: its whole log is appended to `logs` and the caller decides what to say.
// `onTime`, when given, receives how far into the output the run has got, in milliseconds.
// Throws CameraMediaException only when FFmpeg cannot be started at all.
// With a `job`, the run is one of its runs: the job's onTime hears of it, and a stopped job
// throws "Stopped." instead of starting it or once it has been cancelled.
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString& logs,
                            std::function<void(qint64)> onTime = {}, JobHandle job = {});

// A run whose output is the result (a listing of the packets), given as a last argument "-":
// what it wrote, or nothing when the run failed (its log appended to `logs`). The output goes
// to a work file, not to the standard output, which carries the runner's progress.
QCoro::Task<std::optional<QByteArray>> runFFmpegForOutput(QStringList arguments, QString& logs,
                                                          JobHandle job = {});

// The one line of an FFmpeg log most worth showing the user: the last line that mentions an
// error (cut to 200 characters and "…"), else the last line, else the empty text.
QString lastError(const QString& log);

// What a user is told of a failed run: `sentence`, then, when the log shows the disk had no
// room left or the file could grow no further, that reason in plain words. It is the one cause
// the user can mend, and ffmpeg's line for it names work files the user never sees.
QString failureSentence(const QString& sentence, const QString& log);

// What a run's input is meant to give it.
enum class InputKind { video, sound };

struct RunInput {
    QString path;
    InputKind kind;
};

// Why `input` cannot give a run what it is meant to, as the end of a sentence that names the
// file ("harbour.png holds no sound", "permission to read clip.mp4 was denied"); empty when
// nothing is wrong with it that can be seen from outside the run. The system's error when it is
// opened tells of a file that cannot be read; the probe, of one that holds no such stream.
QCoro::Task<QString> inputProblem(RunInput input);

// `sentence` with its reason after a colon: "Could not trim the video." and "harbour.png holds
// no video" make "Could not trim the video: harbour.png holds no video."
QString withReason(QString sentence, const QString& why);

// What a user is told of a failed run on `inputs`: the full disk as failureSentence() says it,
// else the first input that cannot serve, in the same sentence ("Could not trim the video:
// harbour.png is a picture, not a video."), else `sentence` alone. The inputs are looked at only
// once the run has failed, so a run that works costs nothing more.
QCoro::Task<QString> failureNaming(QString sentence, QString log, QList<RunInput> inputs);

} // namespace orvane::ffmpeg
