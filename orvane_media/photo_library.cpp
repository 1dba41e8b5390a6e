/*
 * Stores finished media as plain files in the user's folders. The three save methods share one
 * path: the relative folder is resolved on the calling side, storeCopy runs on a pool thread, and
 * its error text is thrown again in the coroutine. storeCopy writes a hidden temporary file, syncs
 * it and only then renames it to the first free title. The library in use sits in one process-wide
 * slot, made on first use.
 */
#include "orvane_media/photo_library.h"

#include "orvane_ffmpeg/file_sync.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace orvane::media {

namespace {

// A function-local static, so the slot exists before its first use whatever the order in which
// other static objects are set up.
std::unique_ptr<PhotoLibrary>& slot() {
    static std::unique_ptr<PhotoLibrary> library;
    return library;
}

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Errors come back as text: QtConcurrent would hide their sentence in a wrapper. (Not a
// coroutine: GCC 12 mistranslates capturing lambdas and structured bindings inside them.)
QFuture<std::pair<QString, QString>> copyInBackground(QString path, QString title, QString target) {
    return QtConcurrent::run([path, title, target] {
        try {
            return std::pair{FolderPhotoLibrary::storeCopy(path, target, title), QString()};
        } catch (const std::exception& e) {
            return std::pair{QString(), QString::fromUtf8(e.what())};
        }
    });
}

QCoro::Task<QString> storeInBackground(QString path, QString title, QString folder) {
    // An unknown folder throws here, before any background work starts; being inside the
    // coroutine, the error reaches whoever awaits the task.
    const QString target = FolderPhotoLibrary::folderOf(folder);
    const std::pair<QString, QString> stored = co_await copyInBackground(path, title, target);
    if (stored.first.isEmpty())
        fail(stored.second);
    co_return stored.first;
}

} // namespace

PhotoLibrary& PhotoLibrary::instance() {
    if (!slot())
        slot() = std::make_unique<FolderPhotoLibrary>();
    return *slot();
}

// The previous library is destroyed here, so references from earlier instance() calls become
// invalid. Passing null makes the next instance() call build a FolderPhotoLibrary again.
void PhotoLibrary::setInstance(std::unique_ptr<PhotoLibrary> library) {
    slot() = std::move(library);
}

QString FolderPhotoLibrary::folderOf(const QString& relative) {
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    // Without a slash the index is -1 and left(-1) returns the whole string, so "Movies" alone
    // names the Movies folder itself. "Movies/Orvane" splits into "Movies" and "Orvane".
    const QString root = relative.left(slash);
    const QString rest = slash < 0 ? QString() : relative.mid(slash + 1);
    QStandardPaths::StandardLocation location = QStandardPaths::PicturesLocation;
    if (root == QLatin1String("Movies"))
        location = QStandardPaths::MoviesLocation;
    else if (root == QLatin1String("Music"))
        location = QStandardPaths::MusicLocation;
    else if (root != QLatin1String("Pictures"))
        fail(QStringLiteral("no library folder %1").arg(relative));
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        fail(QStringLiteral("the system names no folder for %1").arg(root));
    return QDir::cleanPath(QDir(base).filePath(rest));
}

QString FolderPhotoLibrary::storeCopy(const QString& source, const QString& folder,
                                      const QString& title) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot make the folder %1").arg(folder));

    // The temporary file lies in the target folder so that the final step is a rename within one
    // file system, not another copy. Until auto-removal is turned off, each throw below also
    // deletes it.
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".orvane-XXXXXX.part")));
    if (!part.open())
        fail(QStringLiteral("cannot write in %1: %2").arg(folder, part.errorString()));
    // QTemporaryFile creates files that only the owner can read; the stored copy should be
    // readable by others like an ordinary file.
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (part.write(chunk) != chunk.size())
            fail(QStringLiteral("cannot write in %1: %2").arg(folder, part.errorString()));
    }
    // read() returns an empty array both at the end of the file and on an error, so the error
    // state decides whether the copy is complete.
    if (in.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    if (!ffmpeg::syncToDisk(part))
        fail(QStringLiteral("cannot write in %1: %2").arg(folder, part.errorString()));

    const QFileInfo titled(title);
    // Only the last suffix is split off, so the number lands before it: "trip.day1.mp4" becomes
    // "trip.day1 (2).mp4". The first try uses the title unchanged.
    const QString stem = titled.completeBaseName();
    const QString suffix =
        titled.suffix().isEmpty() ? QString() : QLatin1Char('.') + titled.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString name =
            n == 1 ? title : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        const QString candidate = QDir(folder).filePath(name);
        if (QFile::exists(candidate))
            continue;
        // QFile::rename never replaces an existing file, so a name taken meanwhile is skipped.
        if (QFile::rename(part.fileName(), candidate)) {
            // The file now belongs to the user under its real name; the destructor of the
            // temporary file must no longer delete it.
            part.setAutoRemove(false);
            return candidate;
        }
    }
    fail(QStringLiteral("no free name for %1 in %2").arg(title, folder));
}

QCoro::Task<QString> FolderPhotoLibrary::saveImage(QString path, QString title, QString folder) {
    return storeInBackground(std::move(path), std::move(title), std::move(folder));
}

QCoro::Task<QString> FolderPhotoLibrary::saveVideo(QString path, QString title, QString folder) {
    return storeInBackground(std::move(path), std::move(title), std::move(folder));
}

QCoro::Task<QString> FolderPhotoLibrary::saveSound(QString path, QString title, QString folder) {
    return storeInBackground(std::move(path), std::move(title), std::move(folder));
}

QCoro::Task<PhotoLibrary::Permission> FolderPhotoLibrary::askPermission() {
    co_return Permission::Authorized;
}

} // namespace orvane::media
