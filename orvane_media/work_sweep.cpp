#include "orvane_media/work_sweep.h"

#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/media_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

namespace orvane::media {
namespace {

// Every text in a draft: each editor keeps its paths under keys of its own, in objects and
// lists, so all of them are read rather than a list of keys that would go stale.
void collectTexts(const nlohmann::json& value, QStringList& texts) {
    if (value.is_string()) {
        texts << QString::fromStdString(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& item : value)
            collectTexts(item, texts);
    }
}

// The paths every draft names, cleaned; nothing when a draft cannot be read. A draft that is
// not JSON names whatever its text holds: it is read as text, and a path found in it counts.
std::optional<QStringList> namedByDrafts(const QString& draftsFolder, QString& rawTexts) {
    QStringList named;
    const QFileInfoList drafts =
        QDir(draftsFolder)
            .entryInfoList({QStringLiteral("*.json")},
                           QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& draft : drafts) {
        // A folder or a broken link under a draft's name cannot be read either, nor a pipe, a
        // device or a file too large to be a draft.
        const ffmpeg::ReadFile read =
            draft.isFile()
                ? ffmpeg::readInputFile(draft.absoluteFilePath(), ffmpeg::kMaxDocumentBytes)
                : ffmpeg::ReadFile{std::nullopt, QStringLiteral("not a file")};
        if (!read.bytes) {
            qCDebug(lcMedia).noquote()
                << "work sweep: cannot read" << draft.absoluteFilePath() << read.problem;
            return std::nullopt;
        }
        const QByteArray& bytes = *read.bytes;
        const nlohmann::json document = ffmpeg::parseBoundedJson<nlohmann::json>(
            bytes.constData(), bytes.constData() + bytes.size());
        if (document.is_discarded()) {
            rawTexts += QString::fromUtf8(bytes);
            continue;
        }
        collectTexts(document, named);
    }
    for (QString& path : named)
        path = QDir::cleanPath(path);
    return named;
}

bool names(const QStringList& named, const QString& rawTexts, const QString& unit) {
    const QString inside = unit + QLatin1Char('/');
    for (const QString& path : named)
        if (path == unit || path.startsWith(inside))
            return true;
    return rawTexts.contains(unit);
}

// Whether the unit, and for a folder everything in it, was last changed before `before`.
bool untouchedSince(const QFileInfo& unit, const QDateTime& before) {
    if (unit.lastModified() >= before)
        return false;
    if (!unit.isDir() || unit.isSymLink())
        return true;
    QDirIterator it(unit.absoluteFilePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().lastModified() >= before)
            return false;
    }
    return true;
}

// A folder whose lock a running copy of the program holds is that copy's.
bool heldByAnother(const QFileInfo& unit) {
    const QString lockPath = QDir(unit.absoluteFilePath()).filePath(QStringLiteral(".lock"));
    if (!unit.isDir() || unit.isSymLink() || !QFileInfo::exists(lockPath))
        return false;
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

bool removeUnit(const QFileInfo& unit) {
    // A link goes as a link: never what it points at, which may be the user's.
    if (unit.isDir() && !unit.isSymLink())
        return QDir(unit.absoluteFilePath()).removeRecursively();
    return QFile::remove(unit.absoluteFilePath());
}

} // namespace

QStringList sweepWorkFiles(const QStringList& roots, const QString& draftsFolder,
                           const QDateTime& now, std::chrono::seconds age) {
    QString rawTexts;
    const std::optional<QStringList> named = namedByDrafts(draftsFolder, rawTexts);
    if (!named)
        return {};
    const QDateTime before = now.addSecs(-age.count());
    QStringList removed;
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        const QFileInfoList units = QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& unit : units) {
            // Drafts name files as the editors opened them: both the path as listed and the
            // path with links resolved are looked for.
            const QString path = QDir::cleanPath(unit.absoluteFilePath());
            const QString canonical = unit.canonicalFilePath();
            if (names(*named, rawTexts, path) ||
                (!canonical.isEmpty() && names(*named, rawTexts, canonical)))
                continue;
            if (!untouchedSince(unit, before) || heldByAnother(unit))
                continue;
            if (removeUnit(unit))
                removed << path;
            else
                qCDebug(lcMedia).noquote() << "work sweep: could not remove" << path;
        }
    }
    return removed;
}

QStringList workFolderRoots() {
    QStringList roots;
    try {
        roots << ffmpeg::workFolder();
    } catch (const std::exception& e) {
        // Not ours to sweep: workFolder() refuses a folder it cannot trust.
        qCDebug(lcMedia).noquote() << "work sweep:" << e.what();
    }
    // The sound editor keeps one folder per sound here, named after its drafts ("audio_edit").
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        roots << QDir(data).filePath(QStringLiteral("audio_edit"));
    return roots;
}

QFuture<QStringList> sweepWorkFilesInBackground() {
    const QStringList roots = workFolderRoots();
    const QString drafts = MediaDrafts::instance().folder();
    return QtConcurrent::run([roots, drafts] { return sweepWorkFiles(roots, drafts); });
}

} // namespace orvane::media
