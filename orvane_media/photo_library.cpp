/*
 * Stores finished media by copying it into a folder the desktop names for its kind. A save
 * resolves its relative folder first, then runs the blocking copy on a pool thread and gets the
 * outcome back as a value, which the coroutine turns into a path or an exception.
 * CameraMediaException carries a sentence for the user; other exceptions carry plain text. The
 * copy grows under a temporary name and takes its title last. One process-wide pointer holds the
 * library in use.
 */
#include "orvane_media/photo_library.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/file_sync.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace orvane::media {

namespace {

// Returns a reference to the pointer itself, so instance() can fill it and setInstance() can
// replace it.
std::unique_ptr<PhotoLibrary>& slot() {
    static std::unique_ptr<PhotoLibrary> library;
    return library;
}

// For failures whose text is not a sentence for the user; those that are go out as
// CameraMediaException instead.
[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// How a copy in the background ended: its path, or the failure and whether that is already a
// sentence for the user. Errors come back as values: QtConcurrent would hide their sentence in
// a wrapper, and their type with it.
struct Copied {
    // Empty marks a failure; storeCopy() returns a full candidate path or throws.
    QString path;
    QString failure;
    bool sentence = false;
};

// Not a coroutine: GCC 12 mistranslates capturing lambdas and structured bindings inside them.
QFuture<Copied> copyInBackground(QString path, QString title, QString target) {
    // The strings are captured by value because the worker may run after this function has
    // returned.
    return QtConcurrent::run([path, title, target] {
        try {
            return Copied{FolderPhotoLibrary::storeCopy(path, target, title), {}, false};
        } catch (const ffmpeg::CameraMediaException& e) {
            return Copied{{}, e.message(), true};
        } catch (const std::exception& e) {
            return Copied{{}, QString::fromUtf8(e.what()), false};
        }
    });
}

// The folder is resolved before the worker starts, so exceptions from folderOf() reach the caller
// with their own type and need no Copied.
QCoro::Task<QString> storeInBackground(QString path, QString title, QString folder) {
    const QString target = FolderPhotoLibrary::folderOf(folder);
    const Copied stored = co_await copyInBackground(path, title, target);
    // Must come before the test for an empty path: a sentence also leaves the path empty and would
    // otherwise go out as a plain runtime_error.
    if (stored.sentence)
        throw ffmpeg::CameraMediaException(stored.failure);
    if (stored.path.isEmpty())
        fail(stored.failure);
    co_return stored.path;
}

} // namespace

// Creates the folder library on first use, and again after setInstance() was given null.
PhotoLibrary& PhotoLibrary::instance() {
    if (!slot())
        slot() = std::make_unique<FolderPhotoLibrary>();
    return *slot();
}

// Destroys the previous library, so a reference obtained from instance() earlier must no longer be
// used.
void PhotoLibrary::setInstance(std::unique_ptr<PhotoLibrary> library) {
    slot() = std::move(library);
}

// "Movies/Orvane" splits into the root "Movies", which picks the system folder, and the rest
// "Orvane", which is appended to it. Without a slash, left(-1) yields the whole text, so "Music"
// alone means the Music folder itself.
QString FolderPhotoLibrary::folderOf(const QString& relative) {
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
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
        throw ffmpeg::CameraMediaException(
            QStringLiteral("This system names no folder for your %1.")
                .arg(root == QLatin1String("Movies")  ? QStringLiteral("videos")
                     : root == QLatin1String("Music") ? QStringLiteral("music")
                                                      : QStringLiteral("pictures")));
    return QDir::cleanPath(QDir(base).filePath(rest));
}

namespace {

// Adds the closing full stop itself, so `reason` must come without one, as plainReason() delivers
// it.
[[noreturn]] void cannotWrite(const QString& folder, const QString& reason) {
    throw ffmpeg::CameraMediaException(
        QStringLiteral("%1 cannot be written: %2.").arg(shownFolder(folder), reason));
}

// Makes `folder` with its parents, or says why it cannot be made. A file where one of the
// folders should be is named: the system's own words ("not a directory") do not say which.
void makeFolder(const QString& folder) {
    // With an error_code the call reports failure here instead of throwing a filesystem_error past
    // the sentences below.
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).constData()), error);
    if (!error && QFileInfo(folder).isDir())
        return;
    // Climbs from the wanted folder towards the root. If "Videos" is a file, "Videos/Orvane" does
    // not exist, the next step finds "Videos" and names it. The first real folder ends the climb,
    // since everything above it must be a folder too.
    for (QFileInfo up(folder); !up.isRoot() && up.absoluteFilePath() != up.absolutePath();
         up = QFileInfo(up.absolutePath())) {
        if (up.exists() && !up.isDir())
            cannotWrite(folder, QStringLiteral("%1 is a file, not a folder").arg(up.fileName()));
        if (up.isDir())
            break;
    }
    cannotWrite(folder, plainReason(QString::fromStdString(error.message())));
}

} // namespace

// Qt keeps the system's words for a failed open,
// but a buffered write that fails says only "Unknown error": errno still holds the reason.
QString reasonOf(const QFileDevice& file) {
    // Read before anything else, because later calls may overwrite errno.
    const int error = errno;
    const QString said = file.errorString();
    if (said.isEmpty() || said == QLatin1String("Unknown error"))
        return plainReason(qt_error_string(error));
    return plainReason(said);
}

QString shownFolder(const QString& folder) {
    const QString home = QDir::homePath();
    const QString clean = QDir::cleanPath(folder);
    // The added slash keeps "/home/ab" from counting as inside "/home/a".
    if (!home.isEmpty() && clean.startsWith(home + QLatin1Char('/')))
        return clean.mid(home.size() + 1);
    return QDir::toNativeSeparators(clean);
}

QString plainReason(const QString& systemWords) {
    struct Words {
        const char* system;
        const char* plain;
    };
    static const Words known[] = {
        {"No space left on device", "there is no room left on the disk"},
        {"File too large", "there is no room left on the disk"},
        {"Disk quota exceeded", "there is no room left on the disk"},
        {"Permission denied", "permission denied"},
        {"Operation not permitted", "permission denied"},
        {"Read-only file system", "the disk can only be read"},
        {"Input/output error", "the disk could not be read or written"},
    };
    // Looks for the known words anywhere in the text, so extra words around them do no harm; the
    // first match wins.
    for (const Words& w : known)
        if (systemWords.contains(QLatin1String(w.system), Qt::CaseInsensitive))
            return QString::fromLatin1(w.plain);
    QString words = systemWords.trimmed();
    while (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    if (words.isEmpty())
        return QStringLiteral("the system gave no reason");
    // Needs the check for empty text above. "Text file busy." ends up as "text file busy".
    words[0] = words[0].toLower();
    return words;
}

QString FolderPhotoLibrary::storeCopy(const QString& source, const QString& folder,
                                      const QString& title) {
    // Opened before the folder is made, so an unreadable source leaves no new folder behind.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ffmpeg::CameraMediaException(
            QStringLiteral("The finished file could not be read: %1.").arg(reasonOf(in)));
    makeFolder(folder);

    // Lies in the target folder so that the final rename stays within one directory. On every
    // throw below, its destructor removes the partial copy.
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".orvane-XXXXXX.part")));
    if (!part.open())
        cannotWrite(folder, reasonOf(part));
    // QTemporaryFile creates files for the owner alone, and the stored copy keeps the permissions
    // set here.
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (part.write(chunk) != chunk.size())
            cannotWrite(folder, reasonOf(part));
    }
    // An empty read means either the end or an error; without this check a cut-off copy would be
    // stored as complete.
    if (in.error() != QFileDevice::NoError)
        throw ffmpeg::CameraMediaException(
            QStringLiteral("The finished file could not be read: %1.").arg(reasonOf(in)));
    if (!ffmpeg::syncToDisk(part))
        cannotWrite(folder, reasonOf(part));

    // "clip.final.mp4" gives the stem "clip.final" and the suffix ".mp4", so the second name tried
    // is "clip.final (2).mp4".
    const QFileInfo titled(title);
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
            // The file now belongs to the user, so the temporary object gives up deleting it.
            part.setAutoRemove(false);
            return candidate;
        }
    }
    cannotWrite(folder, QStringLiteral("every name for %1 is taken").arg(title));
}

// The three saves share one path: the root of `folder`, not the method called, decides where the
// file goes.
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
