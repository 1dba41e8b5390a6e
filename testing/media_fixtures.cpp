/*
 * Builds ffmpeg command lines for synthetic pictures and sounds and waits for each run to end. The
 * make functions assemble arguments for mustRun(), which hands them to runFfmpeg() and turns the
 * outcome into a path, empty when no file exists. writeFile() stands apart and stores the given
 * bytes without ffmpeg.
 */
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace orvane::testing {

bool runFfmpeg(const QStringList& args, QString* log) {
    QProcess p;
    QStringList all;
    all << "-hide_banner"
        << "-loglevel"
        << "error"
        << "-y" << args;
    p.start("ffmpeg", all);
    // waitForFinished() is also false when ffmpeg cannot be started or runs past two minutes, so
    // the exit checks count only for a finished process.
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (log)
        *log = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

// A failed run only logs a warning here, so callers have to check for an empty path.
static QString mustRun(const QStringList& args, const QString& out) {
    QString log;
    if (!runFfmpeg(args, &log))
        qWarning("fixture ffmpeg failed: %s", qPrintable(log));
    return QFile::exists(out) ? out : QString();
}

QString makeVideo(const QString& dir, const QString& name, double seconds, bool withSound,
                  int width, int height, int fps, const QStringList& extraOutputArgs) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                .arg(width)
                .arg(height)
                .arg(fps)
                .arg(seconds);
    if (withSound)
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    // libx264 with yuv420p needs an even width and height.
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-pix_fmt"
         << "yuv420p";
    if (withSound)
        args << "-c:a"
             << "aac"
             << "-ac"
             << "2";
    args << extraOutputArgs << out;
    return mustRun(args, out);
}

QString makeTone(const QString& dir, const QString& name, double seconds, int channels,
                 int sampleRate, int frequency) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    // The sine source is mono; -ac gives the file its channel count.
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("sine=frequency=%1:sample_rate=%2:duration=%3")
                .arg(frequency)
                .arg(sampleRate)
                .arg(seconds)
         << "-ac" << QString::number(channels) << out;
    return mustRun(args, out);
}

QString makePicture(const QString& dir, const QString& name, int width, int height) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    // testsrc2 gets no duration here and would run on endlessly, so -frames:v 1 ends it.
    args << "-f"
         << "lavfi"
         << "-i" << QString("testsrc2=size=%1x%2").arg(width).arg(height) << "-frames:v"
         << "1" << out;
    return mustRun(args, out);
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString out = QDir(dir).filePath(name);
    QFile f(out);
    // A short write counts as a failure too, and an existing file is emptied on opening.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return out;
}

} // namespace orvane::testing
