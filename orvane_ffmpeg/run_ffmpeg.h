#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvane::ffmpeg {

// Runs an ffmpeg argument list and completes with whether it succeeded. A failed run is not
// an exception: its whole log is appended to `logs` and the caller decides what to say.
// `onTime`, when given, receives how far into the output the run has got, in milliseconds.
// Throws CameraMediaException only when FFmpeg cannot be started at all.
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString& logs,
                            std::function<void(qint64)> onTime = {});

// The one line of an FFmpeg log most worth showing the user: the last line that mentions an
// error (cut to 200 characters and "…"), else the last line, else the empty text.
QString lastError(const QString& log);

// What a user is told of a failed run: `sentence`, then, when the log shows the disk had no
// room left or the file could grow no further, that reason in plain words. It is the one cause
// the user can mend, and ffmpeg's line for it names work files the user never sees.
QString failureSentence(const QString& sentence, const QString& log);

} // namespace orvane::ffmpeg
