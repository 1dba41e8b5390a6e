#include "orvane_photo_editor/core/finished_photo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvane::photo {

QString keptPhotoPath(const QByteArray& opened) {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                               .filePath(QStringLiteral("photo_edit"));
    const QByteArray digest = QCryptographicHash::hash(opened, QCryptographicHash::Sha1).toHex();
    return QDir(folder).filePath(QString::fromLatin1(digest.left(20)) + QStringLiteral(".jpg"));
}

bool keepFinishedPhoto(const QByteArray& opened, const QByteArray& finished) {
    const QString path = keptPhotoPath(opened);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Written under another name and renamed when whole: a kill mid-write leaves the older one.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(finished) != finished.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

std::optional<QByteArray> keptFinishedPhoto(const QByteArray& opened) {
    QFile in(keptPhotoPath(opened));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // A JPEG opens with its start marker and closes with its end marker.
    if (!bytes.startsWith("\xff\xd8\xff") || !bytes.endsWith("\xff\xd9"))
        return std::nullopt;
    return bytes;
}

void forgetFinishedPhoto(const QByteArray& opened) {
    QFile::remove(keptPhotoPath(opened));
}

} // namespace orvane::photo
