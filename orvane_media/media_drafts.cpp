#include "orvane_media/media_drafts.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/file_sync.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_media/media_log.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orvane::media {

namespace {

// Blocking. Writes the document beside its file, puts the bytes on the disk, then renames it
// over the old one: whatever moment the process or the power dies, "<key>.json" is either the
// previous document or this one. Returns the problem, or an empty text.
QString writeDocument(const QString& folder, const QString& key, const DraftDocument& document) {
    try {
        const std::string text =
            document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot make the folder %1").arg(folder);
        const QString target = QDir(folder).filePath(key + QStringLiteral(".json"));
        // A name of its own for each write: two copies of the program saving one draft must
        // never write into the same temporary file and rename each other's half.
        const QString temporary =
            target + QStringLiteral(".%1-%2.tmp")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate64(), 0, 16);
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("cannot write %1: %2").arg(temporary, file.errorString());
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
            !ffmpeg::syncToDisk(file)) {
            const QString why = file.errorString();
            file.close();
            QFile::remove(temporary);
            return QStringLiteral("cannot write %1: %2").arg(temporary, why);
        }
        file.close();
        // Replaces the old document in one step, unlike QFile::rename.
#ifdef Q_OS_WIN
        if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(temporary).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const QString why = QStringLiteral("error %1").arg(GetLastError());
#else
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
#endif
            QFile::remove(temporary);
            return QStringLiteral("cannot replace %1: %2").arg(target, why);
        }
        ffmpeg::syncFolder(folder);
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

struct Loaded {
    std::optional<DraftDocument> document;
    QString problem;
};

Loaded readDocument(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    // A pipe or a device in the draft's place would block the editor's opening for ever.
    const ffmpeg::ReadFile read = ffmpeg::readInputFile(path, ffmpeg::kMaxDocumentBytes);
    if (!read.bytes)
        return {std::nullopt, read.problem};
    const QByteArray& text = *read.bytes;
    if (!ffmpeg::jsonNestsWithin(text.constBegin(), text.constEnd()))
        return {std::nullopt, QStringLiteral("%1: nested more than %2 levels deep")
                                  .arg(path)
                                  .arg(ffmpeg::kJsonDepthLimit)};
    try {
        auto document = DraftDocument::parse(text.constBegin(), text.constEnd());
        if (!document.is_object())
            return {};
        return {std::move(document), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()))};
    }
}

// A write takes milliseconds; a temporary file this old belongs to a copy of the program that
// died while writing it.
constexpr qint64 kStaleTemporarySeconds = 3600;

// Every write killed before its rename leaves its temporary file behind, and nothing else
// would ever remove it.
void removeStaleTemporaries(const QString& folder) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-kStaleTemporarySeconds);
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.json.*.tmp")}, QDir::Files | QDir::System);
    for (const QFileInfo& file : files)
        if (file.lastModified() < before)
            QFile::remove(file.filePath());
}

// The background steps are plain functions: GCC 12 mistranslates capturing lambdas inside
// coroutines.
QFuture<QString> writeInBackground(QString folder, QString key,
                                   std::shared_ptr<const DraftDocument> document, bool sweep) {
    return QtConcurrent::run(
        [folder = std::move(folder), key = std::move(key), document = std::move(document), sweep] {
            if (sweep)
                removeStaleTemporaries(folder);
            return writeDocument(folder, key, *document);
        });
}

QFuture<Loaded> readInBackground(QString path) {
    return QtConcurrent::run([path = std::move(path)] { return readDocument(path); });
}

QFuture<QString> removeInBackground(QString path) {
    return QtConcurrent::run([path = std::move(path)] {
        QFile file(path);
        if (!file.exists() || file.remove())
            return QString();
        return QStringLiteral("cannot delete %1: %2").arg(path, file.errorString());
    });
}

} // namespace

MediaDrafts& MediaDrafts::instance() {
    static MediaDrafts drafts;
    return drafts;
}

MediaDrafts::MediaDrafts(QString folder) : m_folder(std::move(folder)) {}

QString MediaDrafts::keyOf(const QString& editor, const QString& source) {
    const QByteArray digest =
        QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex();
    return editor + QLatin1Char('-') + QString::fromLatin1(digest.left(20));
}

QString MediaDrafts::folder() {
    if (m_folder.isEmpty()) {
        m_folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                       .filePath(QStringLiteral("drafts"));
        QDir().mkpath(m_folder);
    }
    return m_folder;
}

void MediaDrafts::save(const QString& editor, const QString& source, DraftDocument document) {
    const QString key = keyOf(editor, source);
    m_pending.insert(key, std::move(document));
    if (!m_writers.contains(key)) {
        m_writers.insert(key);
        orvane::edit::startOwned(this, lcMedia(), "drafts", writeLoop(key));
    }
}

QCoro::Task<> MediaDrafts::writeLoop(QString key) {
    const QString where = folder();
    try {
        // A burst of saves costs at most two writes: the one under way, then the newest.
        for (auto it = m_pending.find(key); it != m_pending.end(); it = m_pending.find(key)) {
            auto document = std::make_shared<const DraftDocument>(std::move(it.value()));
            m_pending.erase(it);
            m_writing.insert(key, document);
            // The first write of the store also clears what killed writes left behind.
            const bool sweep = !std::exchange(m_swept, true);
            QFuture<QString> writing = writeInBackground(where, key, std::move(document), sweep);
            m_inFlight.insert(key, writing);
            const QString problem = co_await writing;
            m_inFlight.remove(key);
            m_writing.remove(key);
            ++m_writeCount;
            if (!problem.isEmpty())
                qCDebug(lcMedia).noquote() << "drafts:" << problem;
            emit written(key);
        }
    } catch (const std::exception& e) {
        qCDebug(lcMedia).noquote() << "drafts:" << e.what();
    }
    m_writing.remove(key);
    m_writers.remove(key);
    emit settled(key);
}

void MediaDrafts::flush() {
    // A write under way finishes first, so the newer document is the one renamed last.
    for (QFuture<QString> writing : std::as_const(m_inFlight))
        writing.waitForFinished();
    const QString where = folder();
    for (auto it = m_pending.begin(); it != m_pending.end(); it = m_pending.erase(it)) {
        const QString problem = writeDocument(where, it.key(), it.value());
        ++m_writeCount;
        if (!problem.isEmpty())
            qCDebug(lcMedia).noquote() << "drafts:" << problem;
    }
}

QCoro::Task<std::optional<DraftDocument>> MediaDrafts::load(QString editor, QString source) {
    const QString key = keyOf(editor, source);
    // A document being written is newer than the file until its rename; reading the file
    // then would hand an editor the step before its last.
    if (const auto it = m_pending.constFind(key); it != m_pending.constEnd())
        co_return it.value();
    if (const auto it = m_writing.constFind(key); it != m_writing.constEnd())
        co_return *it.value();
    const QString path = QDir(folder()).filePath(key + QStringLiteral(".json"));
    Loaded loaded = co_await readInBackground(path);
    if (!loaded.problem.isEmpty())
        qCDebug(lcMedia).noquote() << "drafts:" << loaded.problem;
    co_return std::move(loaded.document);
}

QCoro::Task<> MediaDrafts::clear(QString editor, QString source) {
    const QString key = keyOf(editor, source);
    m_pending.remove(key);
    while (m_writers.contains(key))
        co_await qCoro(this, &MediaDrafts::settled);
    const QString path = QDir(folder()).filePath(key + QStringLiteral(".json"));
    const QString problem = co_await removeInBackground(path);
    if (!problem.isEmpty())
        qCDebug(lcMedia).noquote() << "drafts:" << problem;
}

} // namespace orvane::media
