/*
 * Picks the paths for the timeline's files; apart from creating the folder it writes nothing.
 * freshFile() and the fallback in namedFile() take their number from the same counter, so they do
 * not hand out one number twice within a run of the program. namedFile() gives the final path, and
 * partialFile() the one to write to until the content is complete.
 */
#include "orvane_video_editor_advanced/core/timeline_files.h"

#include "orvane_ffmpeg/work_files.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <chrono>

namespace orvane::timeline {

namespace {

// Names stay well below the 255-byte limit of common file systems, room left for the extension
// and the partial file's suffix.
constexpr qsizetype longestNameBytes = 200;

qint64 freshMicroseconds() {
    static std::atomic<qint64> last{0};
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    qint64 previous = last.load();
    qint64 next = 0;
    // If another thread stored a value first, the exchange fails, reloads previous, and next is
    // worked out again. Two calls at clock value 100 get 100 and 101.
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

} // namespace

QString timelineFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(folder);
    return folder;
}

QString freshFile(const QString& extension) {
    return QDir(timelineFolder())
        .filePath(QStringLiteral("edit_%1.%2").arg(freshMicroseconds()).arg(extension));
}

QString namedFile(const QString& name, const QString& extension) {
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        const bool refused =
            c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c);
        clean += refused ? QLatin1Char('_') : c;
    }
    while (clean.startsWith(QLatin1Char(' ')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char(' ')))
        clean.chop(1);
    // The limit counts UTF-8 bytes, not characters, so the size is measured anew after each cut. A
    // surrogate pair goes as a whole, since half of one is no valid character.
    while (clean.toUtf8().size() > longestNameBytes)
        clean.chop(clean.size() >= 2 && clean.back().isLowSurrogate() ? 2 : 1);
    if (clean.isEmpty())
        clean = QStringLiteral("edit_%1").arg(freshMicroseconds());
    return QDir(timelineFolder()).filePath(clean + QLatin1Char('.') + extension);
}

QString partialFile(const QString& target) {
    return ffmpeg::besideName(
        target, QStringLiteral("%1-%2.partial")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

} // namespace orvane::timeline
