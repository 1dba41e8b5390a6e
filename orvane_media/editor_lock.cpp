#include "orvane_media/editor_lock.h"

#include "orvane_media/media_drafts.h"
#include "orvane_media/media_log.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace orvane::media {

std::shared_ptr<QLockFile> holdDraft(const QString& editor, const QString& source) {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                               .filePath(QStringLiteral("locks"));
    auto lock = std::make_shared<QLockFile>(
        QDir(folder).filePath(MediaDrafts::keyOf(editor, source) + QStringLiteral(".lock")));
    if (!QDir().mkpath(folder)) {
        qCDebug(lcMedia).noquote() << "drafts: no lock folder" << folder;
        return lock;
    }
    // Never stale by age: a window may stay open for days. A dead holder is still found out.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    qCDebug(lcMedia).noquote() << "drafts: cannot lock in" << folder;
    return lock;
}

} // namespace orvane::media
