#include "cli/command_files.h"

#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/work_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvane::cli {

namespace {

QString joinedEndings(const QStringList& endings) {
    QStringList dotted;
    for (const QString& e : endings)
        dotted << QLatin1Char('.') + e;
    if (dotted.size() <= 1)
        return dotted.value(0);
    return dotted.mid(0, dotted.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           dotted.last();
}

// Why `bytes` cannot be put at `output`, in a few words, when the folder or its disk tells.
QString whyNotWritable(const QString& output, qint64 bytes) {
    const QFileInfo folder(QFileInfo(output).absolutePath());
    if (!folder.exists())
        return QStringLiteral("there is no folder %1").arg(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("the folder %1 cannot be written").arg(folder.filePath());
    // The result is copied there whole when it comes from another disk.
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder.filePath()).constData(), &disk) == 0 &&
        qint64(disk.f_bavail) * qint64(disk.f_frsize) < bytes)
        return QStringLiteral("there is no room left on the disk");
    return QStringLiteral("the disk refused it");
}

} // namespace

QString cannotWrite(const QString& output, qint64 bytes) {
    return QStringLiteral("Could not write %1: %2.").arg(output, whyNotWritable(output, bytes));
}

namespace {

QString& theRunFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString runFolder() {
    return theRunFolder().isEmpty() ? ffmpeg::workFolder() : theRunFolder();
}

void setRunFolder(const QString& folder) {
    theRunFolder() = folder;
}

std::optional<int> checkFiles(CommandIo& io, const QStringList& inputs, const QString& output) {
    for (const QString& input : inputs) {
        if (const auto why = ffmpeg::notAFile(input)) {
            io.err << *why << '\n';
            return Failed;
        }
    }
    if (output.isEmpty())
        return std::nullopt;
    const QFileInfo out(output);
    if (out.isDir()) {
        io.err
            << QStringLiteral("%1 is a folder; give the name of a file for the result.").arg(output)
            << '\n';
        return WrongUse;
    }
    // A finished result is renamed over OUT: a device or a pipe there would be replaced by a
    // plain file, and whoever reads the pipe would never get it.
    if (out.exists() && !out.isFile()) {
        io.err << QStringLiteral("%1 is a device or a pipe, not a file; give the name of a file "
                                 "for the result.")
                      .arg(output)
               << '\n';
        return WrongUse;
    }
    for (const QString& input : inputs) {
        if (ffmpeg::sameFile(output, input)) {
            io.err << notOverItsInput << '\n';
            return WrongUse;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<int>> checkInput(CommandIo& io, QString sentence, QString path,
                                           ffmpeg::InputKind kind) {
    QCoro::Task<QString> looking = ffmpeg::inputProblem(ffmpeg::RunInput{path, kind});
    const QString why = co_await std::move(looking);
    if (why.isEmpty())
        co_return std::nullopt;
    io.err << ffmpeg::withReason(sentence, why) << '\n';
    co_return Failed;
}

std::optional<int> checkEnding(CommandIo& io, const char* command, const QString& output,
                               const QStringList& endings, const char* what) {
    if (endings.contains(QFileInfo(output).suffix().toLower()))
        return std::nullopt;
    io.err << QStringLiteral("%1 writes %2: give OUT a name ending in %3.")
                  .arg(QLatin1String(command), QString::fromUtf8(what), joinedEndings(endings))
           << '\n';
    return WrongUse;
}

std::optional<nlohmann::ordered_json> readJsonFile(const QString& path, const QString& what,
                                                   QString& problem) {
    // A pipe, a device or a file too large is refused before it is read, in the reader's words.
    const ffmpeg::ReadFile read = ffmpeg::readInputFile(path, ffmpeg::kMaxDocumentBytes);
    if (!read.bytes) {
        problem = read.problem;
        return std::nullopt;
    }
    const QByteArray& bytes = *read.bytes;
    if (!ffmpeg::jsonNestsWithin(bytes.constBegin(), bytes.constEnd())) {
        problem = QStringLiteral("%1 is nested more than %2 levels deep, so it is not %3.")
                      .arg(path)
                      .arg(ffmpeg::kJsonDepthLimit)
                      .arg(what);
        return std::nullopt;
    }
    auto document =
        nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded()) {
        problem = QStringLiteral("%1 is not JSON, so it is not %2.").arg(path, what);
        return std::nullopt;
    }
    return document;
}

std::optional<int> placeCopy(CommandIo& io, const QString& source, const QString& output) {
    try {
        ffmpeg::FileBeside copy(output);
        QFile in(source);
        QFile out(copy.path());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ffmpeg::CameraMediaException(QString());
        QByteArray piece(1 << 20, Qt::Uninitialized);
        qint64 n = 0;
        while ((n = in.read(piece.data(), piece.size())) > 0)
            if (out.write(piece.constData(), n) != n)
                throw ffmpeg::CameraMediaException(QString());
        if (n < 0 || !out.flush())
            throw ffmpeg::CameraMediaException(QString());
        out.close();
        copy.commit();
        return std::nullopt;
    } catch (const ffmpeg::CameraMediaException&) {
        io.err << cannotWrite(output, QFileInfo(source).size()) << '\n';
        return Failed;
    }
}

std::optional<int> placeResult(CommandIo& io, const QString& made, const QString& output) {
    if (made.isEmpty() ||
        QFileInfo(made).absoluteFilePath() == QFileInfo(output).absoluteFilePath())
        return std::nullopt;
    // moveInto takes the work file away whether it succeeds or not; a copy is kept first by a
    // second name (a hard link, so no bytes are copied) for the case it fails.
    const qint64 size = QFileInfo(made).size();
    QString kept;
    try {
        const QDir keep(QDir(ffmpeg::workFolder()).filePath(QStringLiteral("kept")));
        QDir().mkpath(keep.path());
        // One name per OUT: the name itself when it fits, else shortened with a digest of the
        // whole, so every later failure for the same OUT replaces the copy kept before.
        QString name = QFileInfo(output).fileName();
        if (name.toUtf8().size() > 200)
            name = QString::fromLatin1(
                       QCryptographicHash::hash(QFileInfo(output).absoluteFilePath().toUtf8(),
                                                QCryptographicHash::Sha1)
                           .toHex()) +
                   QLatin1Char('.') + QFileInfo(output).suffix();
        kept = keep.filePath(name);
    } catch (const ffmpeg::CameraMediaException&) {
    }
    // Named as a file beside its target, so what a kill leaves here is known for a leftover.
    const QString spare =
        kept.isEmpty() ? QString()
                       : ffmpeg::besideName(kept, QStringLiteral("%1-%2")
                                                      .arg(QCoreApplication::applicationPid())
                                                      .arg(QRandomGenerator::global()->generate(),
                                                           8, 16, QLatin1Char('0')));
    if (!spare.isEmpty()) {
        QFile::remove(spare);
        if (::link(QFile::encodeName(made).constData(), QFile::encodeName(spare).constData()) != 0)
            QFile::copy(made, spare);
    }
    try {
        ffmpeg::moveInto(made, output);
        if (!spare.isEmpty()) {
            QFile::remove(spare);
            // Only once empty: another run's kept copy stays.
            QDir().rmdir(QFileInfo(spare).absolutePath());
        }
        return std::nullopt;
    } catch (const ffmpeg::CameraMediaException&) {
    }
    QString where;
    if (!spare.isEmpty() && QFileInfo::exists(spare) &&
        std::rename(QFile::encodeName(spare).constData(), QFile::encodeName(kept).constData()) == 0)
        where = kept;
    io.err << cannotWrite(output, size);
    if (!where.isEmpty())
        io.err << QStringLiteral(" The result is kept at %1 (one copy: a later try for the same "
                                 "file replaces it).")
                      .arg(where);
    io.err << '\n';
    return Failed;
}

} // namespace orvane::cli
