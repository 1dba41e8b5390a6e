#pragma once
#include "orvane_edit/job.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane::ffmpeg {

// Runs an ffmpeg argument list and completes with whether it succeeded. A failed run is not
// an exception: its whole log is appended to `logs` and the caller decides what to say.
// `onTime`, when given, receives how far into the output the run has got, in milliseconds.
// Throws CameraMediaException only when FFmpeg cannot be started at all.
// Asked for while a job's runs are current (edit::RunGroup, orvane_edit/job.h), the run is one of
// them: once the job is stopped it throws "Stopped." instead of starting or once it has been
// cancelled, so a job of several runs ends where it is and leaves no file behind.
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString& logs,
                            std::function<void(qint64)> onTime = {});

// A run whose output is the result (a listing of the packets), given as a last argument "-":
// what it wrote, or nothing when the run failed (its log appended to `logs`). The output goes
// to a work file, not to the standard output, which carries the runner's progress.
QCoro::Task<std::optional<QByteArray>> runFFmpegForOutput(QStringList arguments, QString& logs);

// Throws "Stopped." when `runs` (a job's, or none) was stopped: for a job's steps between runs.
void throwIfStopped(const edit::RunGroupHandle& runs);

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
