#include "orvane_ffmpeg/work_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>

namespace orvane::ffmpeg {

QString workFolder() {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("camera");
    QDir().mkpath(folder);
    return folder;
}

QString fresh(const QString& extension) {
    static std::atomic<quint64> counter{0};
    const quint64 number = counter.fetch_add(1);
    return QDir(workFolder())
        .filePath(QStringLiteral("%1-%2.%3")
                      .arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(number)
                      .arg(extension));
}

QString mediaArg(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QFileInfo(path).absoluteFilePath();
}

} // namespace orvane::ffmpeg
