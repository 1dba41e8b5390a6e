/*
 * Names, places, copies and removes the files the timeline works with. New content is written
 * under a name beside its target and takes the target's name only when whole, so a reader doesn't
 * meet half a file. The functions that delete a folder first check that it lies directly where
 * this code makes such folders; namedFile and releaseExport share a folder prefix for that. Most
 * failures come back as false or as a sentence for the user, while making a folder throws
 * CameraMediaException. The slow saves run on a worker behind a coroutine.
 */
#include "orvane_video_editor_advanced/core/timeline_files.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace orvane::timeline {

namespace {

// Names stay well below the 255-byte limit of common file systems, room left for the extension
// and the partial file's suffix.
constexpr qsizetype longestNameBytes = 200;

// The folders namedFile makes in the work folder, one per export.
constexpr char exportPrefix[] = "export";

// Takes the clock or one more than the last value given, whichever is later: after 1000, a clock
// that reads 990 gives 1001. When another thread stores its value first, the exchange fails and
// puts that value in `previous`, and the loop tries again above it. So values rise across all
// threads of this process.
qint64 freshMicroseconds() {
    static std::atomic<qint64> last{0};
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    qint64 previous = last.load();
    qint64 next = 0;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// On a folder the execute right is the right to enter it; without it the owner could not open the
// files inside.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Goes through UTF-16, because on Windows a narrow string would be read in the system's code page
// and names outside it would break.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Whether `path` lies directly in `folder`, comparing both as written and with links resolved
// (the temporary folder is often reached through one).
bool directlyIn(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absolutePath()) ==
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        return true;
    // Resolves the parent and not `path` itself, so a file that does not exist yet can be judged,
    // and a link is judged by where it lies and not by its target. A missing folder resolves to an
    // empty string; without the check for that, two missing folders would count as the same.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(folder).canonicalFilePath();
}

// Whether `path` lies anywhere below `folder`.
bool below(const QString& path, const QString& folder) {
    // The added slash keeps /tmp/work2/a from counting as inside /tmp/work, and a folder from
    // counting as inside itself.
    const auto inside = [](const QString& file, const QString& in) {
        return !file.isEmpty() && !in.isEmpty() && file.startsWith(in + QLatin1Char('/'));
    };
    const QFileInfo info(path);
    if (inside(QDir::cleanPath(info.absoluteFilePath()), QDir::cleanPath(folder)))
        return true;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    // The file's own name is put back on the resolved parent, so the file itself need not exist.
    return inside(parent + QLatin1Char('/') + info.fileName(),
                  QFileInfo(folder).canonicalFilePath());
}

} // namespace

QString timelineFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Does nothing when the folder is there. It has to exist for directlyIn to resolve links in
    // it.
    QDir().mkpath(folder);
    return folder;
}

// Only makes up a path; no file is created. isOwnTemporaryFile recognises these names later, so
// the two patterns must change together.
QString freshFile(const QString& extension, const QString& folder) {
    return QDir(folder.isEmpty() ? timelineFolder() : folder)
        .filePath(QStringLiteral("edit_%1.%2").arg(freshMicroseconds()).arg(extension));
}

QString namedFile(const QString& name, const QString& extension) {
    QString clean;
    clean.reserve(name.size());
    // With both slashes replaced, a typed name cannot lead out of its folder: "../a:b" becomes
    // ".._a_b".
    for (const QChar c : name) {
        const bool refused =
            c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c);
        clean += refused ? QLatin1Char('_') : c;
    }
    // Runs after the replacing, so a lone tab has become "_" and stays, while a name of spaces
    // alone ends up empty and gets a fresh one below.
    while (clean.startsWith(QLatin1Char(' ')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char(' ')))
        clean.chop(1);
    // The limit counts UTF-8 bytes, so the size is measured again after each cut: 70 euro signs
    // are 210 bytes and end as 66, or 198 bytes. A surrogate pair goes as a whole, as half of one
    // is not a character.
    while (clean.toUtf8().size() > longestNameBytes)
        clean.chop(clean.size() >= 2 && clean.back().isLowSurrogate() ? 2 : 1);
    if (clean.isEmpty())
        clean = QStringLiteral("edit_%1").arg(freshMicroseconds());
    return QDir(ffmpeg::freshFolder(QString::fromLatin1(exportPrefix)))
        .filePath(clean + QLatin1Char('.') + extension);
}

void releaseExport(const QString& path) {
    if (path.isEmpty() || !ffmpeg::isWorkFile(path))
        return;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // workFolder() may throw; without a work folder there is no export of ours to remove.
    try {
        // Both must hold, the prefix and the place, before anything is deleted: other work files
        // share the work folder with the exports.
        if (!folder.fileName().startsWith(QLatin1String(exportPrefix) + QLatin1Char('-')) ||
            !directlyIn(folder.absoluteFilePath(), ffmpeg::workFolder()))
            return;
    } catch (const ffmpeg::CameraMediaException&) {
        return;
    }
    // When the export was moved away this finds nothing, and the folder, now empty, still goes.
    // The file must go first, since rmdir refuses a folder that holds something.
    QFile::remove(path);
    // Only once empty: a partial file of a run still going stays with its folder.
    QDir().rmdir(folder.absoluteFilePath());
}

// The process id keeps running programs apart; the random number, padded to 8 hex digits, keeps
// calls within one program apart.
QString partialFile(const QString& target) {
    return ffmpeg::besideName(
        target, QStringLiteral("%1-%2.partial")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// Only works out the path; makeProjectFolder creates it.
QString projectsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("timeline"));
}

QString makeProjectFolder() {
    const QString root = projectsFolder();
    // mkpath also succeeds when the folder is already there, and the rights are set again on each
    // call.
    if (!QDir().mkpath(root))
        throw ffmpeg::CameraMediaException(
            QStringLiteral("Could not make the folder %1 for the project's files.").arg(root));
    // The projects hold the user's media: nobody else on the machine reads them.
    QFile::setPermissions(root, ownerOnly);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Two 32-bit numbers, each padded to 8 digits, so the name has 16 digits even when a
        // number is small.
        const QString token =
            QStringLiteral("%1%2")
                .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        const QString folder = QDir(root).filePath(token);
        // mkdir fails on anything already there, so two projects never share a folder.
        if (QDir().mkdir(folder, ownerOnly))
            return folder;
        // Nothing of that name exists, so mkdir failed for another reason, such as missing rights
        // or a full disk, and a new token would not help. A name already taken is worth another
        // try.
        if (!QFileInfo::exists(folder))
            break;
    }
    throw ffmpeg::CameraMediaException(
        QStringLiteral("Could not make a folder for the project's files in %1.").arg(root));
}

// One level only: a file in <projects>/ab12 gives that folder, a file in <projects>/ab12/sub gives
// nothing.
QString projectFolderOf(const QString& path) {
    if (path.isEmpty())
        return {};
    const QString folder = QFileInfo(path).absolutePath();
    if (!directlyIn(folder, projectsFolder()))
        return {};
    // Built anew from projectsFolder(), so a path that came through a link gives the same spelling
    // as a direct one and results can be compared.
    return QDir(projectsFolder()).filePath(QFileInfo(folder).fileName());
}

bool removeProjectFolder(const QString& folder) {
    // A folder already gone counts as removed, so a second call is harmless.
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return true;
    const QFileInfo info(folder);
    // The link check is needed beside isDir, which follows links, and beside directlyIn, which
    // resolves only the parent: a link to a user's folder would pass both.
    if (info.isSymLink() || !info.isDir() || !directlyIn(folder, projectsFolder())) {
        qCDebug(lcTimeline).noquote() << "project folder: not one of ours, kept:" << folder;
        return false;
    }
    // remove_all takes links away without following them.
    std::error_code error;
    std::filesystem::remove_all(fsPath(folder), error);
    if (error)
        qCDebug(lcTimeline).noquote() << "project folder: cannot remove" << folder << ":"
                                      << QString::fromStdString(error.message());
    // Asks the disk and not the error, so the answer is false as long as the folder stands, even
    // if part of its content went.
    return !QFileInfo::exists(folder);
}

bool isOwnTemporaryFile(const QString& path) {
    if (path.isEmpty())
        return false;
    // The whole name must match: edit_123.png does, edit_final.png and edit_1.tar.gz do not and
    // count as the user's.
    static const QRegularExpression ownName(QStringLiteral("^(edit|layer)_[0-9]+\\.[A-Za-z0-9]+$"));
    if (directlyIn(path, timelineFolder()) && ownName.match(QFileInfo(path).fileName()).hasMatch())
        return true;
    try {
        // Any depth counts here, since exports lie in a folder of their own inside the work
        // folder.
        return below(path, ffmpeg::workFolder());
    } catch (const ffmpeg::CameraMediaException&) {
        // No work folder of ours, so nothing in it either.
        return false;
    }
}

// Tries a hard link first, which costs no space or time whatever the size. Both names then share
// one content, so a change written into either file in place shows in the other; replacing a file
// whole keeps them apart.
bool copyInto(const QString& from, const QString& to) {
    try {
        ffmpeg::FileBeside beside(to);
        // FileBeside made an empty file under a name of its own; the link or copy takes that name.
        std::error_code error;
        // A hard link cannot be made over an existing name. An error here is overwritten by the
        // link's own result, the one that counts.
        std::filesystem::remove(fsPath(beside.path()), error);
        std::filesystem::create_hard_link(fsPath(from), fsPath(beside.path()), error);
        if (error) {
            // Another disk: the bytes themselves.
            QFile made(beside.path());
            // NewOnly fails if something has taken the freed name in the meantime, and the rights
            // are set from the start, before any bytes are in the file.
            const bool opened = made.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                          QFile::ReadOwner | QFile::WriteOwner);
            // Closed before copying, because copyBytes is given the path and not this open file.
            made.close();
            if (!opened || !ffmpeg::copyBytes(from, beside.path())) {
                qCDebug(lcTimeline).noquote() << "copy: cannot copy" << from << "to" << to;
                return false;
            }
        }
        beside.commit();
        return true;
    } catch (const ffmpeg::CameraMediaException& e) {
        qCDebug(lcTimeline).noquote() << "copy:" << from << "to" << to << ":" << e.message();
        return false;
    }
}

namespace {

// Runs on saveCopy's worker. QSaveFile writes to a temporary file and replaces the target only in
// commit, so until then the older target stays as it was.
QString copyInPlace(const QString& path, const QString& target) {
    QSaveFile out(target);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not save it: ") + in.errorString();
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not save it: ") + out.errorString();
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end is a read error; counting it as failure also keeps the
        // loop from going round forever. A short write, as on a full disk, ends it too.
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    if (ok && out.commit())
        return QStringLiteral("Saved as ") + target + QStringLiteral(".");
    out.cancelWriting();
    return QStringLiteral("Could not save it: ") + out.errorString();
}

bool writeNow(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    // The order matters: commit is reached only after a complete write, and a QSaveFile destroyed
    // without it drops its temporary file.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

// The parameters are taken by value because the coroutine can outlive the strings its caller
// passed.
QCoro::Task<bool> writeWhole(QString path, QByteArray bytes) {
    QFuture<bool> writing = QtConcurrent::run(&writeNow, path, bytes);
    co_return co_await writing;
}

QCoro::Task<QString> saveCopy(QString path, QString target) {
    QFuture<QString> copying = QtConcurrent::run(&copyInPlace, path, target);
    co_return co_await copying;
}

bool moveFile(const QString& from, const QString& to) {
    // An existing target is refused up front, since on POSIX systems a rename would replace it
    // silently.
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
        return false;
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (!error)
        return true;
    // Reached on any failed rename, another disk being the usual one. The source is removed only
    // once the copy stands complete at `to`.
    if (!copyInto(from, to))
        return false;
    QFile::remove(from);
    return true;
}

QString pictureExtension(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    // WAV and AVI files begin with RIFF as well; the type stands after the 4-byte size, at bytes 8
    // to 11. With fewer bytes mid gives less and nothing matches.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (bytes.startsWith("BM"))
        return QStringLiteral("bmp");
    return QStringLiteral("jpg");
}

} // namespace orvane::timeline
