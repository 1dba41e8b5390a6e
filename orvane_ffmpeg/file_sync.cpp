/*
 * Pushes written bytes through to the disk. The open-file version reports whether that worked; the
 * path versions open a read-only descriptor of their own, sync and close it and drop the results,
 * and do nothing on Windows.
 */
#include "orvane_ffmpeg/file_sync.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvane::ffmpeg {

bool syncToDisk(QFileDevice& file) {
    // Qt's own buffer has to be emptied first: the sync below covers only what the system has
    // already been given.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFile(const QString& path) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

void syncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace orvane::ffmpeg
