#include "orvane_ffmpeg/input_file.h"

#include "orvane_ffmpeg/work_files.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::ffmpeg {

namespace {

QString tooLarge(const QString& path, qint64 limit) {
    return QStringLiteral("%1 is too large to be read here (more than %2 MB).")
        .arg(path)
        .arg(limit >> 20);
}

} // namespace

QString systemReason(int error) {
    QString words = QString::fromLocal8Bit(std::strerror(error));
    if (!words.isEmpty())
        words[0] = words[0].toLower();
    return words;
}

ReadFile readInputFile(const QString& path, qint64 limit) {
    if (const auto why = notAFile(path))
        return {std::nullopt, *why};
    QFile file(path);
#ifdef Q_OS_UNIX
    // The check above and the open below are two steps: a FIFO put in the file's place between
    // them must not block the open, so it never waits, and what was opened is checked again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt,
                QStringLiteral("Could not read %1: %2.").arg(path, systemReason(errno))};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {std::nullopt, notAFile(path).value_or(QStringLiteral("%1 is not a file that can "
                                                                     "be read.")
                                                          .arg(path))};
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {std::nullopt, QStringLiteral("Could not read %1.").arg(path)};
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("Could not read %1.").arg(path)};
#endif
    if (file.size() > limit)
        return {std::nullopt, tooLarge(path, limit)};
    QByteArray bytes;
    bytes.reserve(file.size());
    // Piece by piece up to the end, which a file that grows while it is read may push past
    // the limit.
    constexpr qint64 kPiece = qint64(1) << 20;
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > limit)
            return {std::nullopt, tooLarge(path, limit)};
    }
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("Could not read %1.").arg(path)};
    return {std::move(bytes), {}};
}

} // namespace orvane::ffmpeg
