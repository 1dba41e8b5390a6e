#pragma once
#include <QCoro/QCoroTask>
#include <QFileDevice>
#include <QString>
#include <memory>

namespace orvane::media {

// Where finished photos, videos and sounds are handed to the user. On the desktop this is a
// folder per kind under the user's own Pictures, Videos and Music folders; permission is
// always granted there.
class PhotoLibrary {
public:
    enum class Permission { Authorized, Limited, Denied };

    virtual ~PhotoLibrary() = default;

    // Each stores a copy of the file at `path` under `title` in `folder` (a relative folder such
    // as "Pictures/Orvane") and completes with the stored file's path. An existing file of the
    // same title is never replaced: the copy gets a free name instead. Throws std::exception on
    // any failure.
    virtual QCoro::Task<QString> saveImage(QString path, QString title, QString folder) = 0;
    virtual QCoro::Task<QString> saveVideo(QString path, QString title, QString folder) = 0;
    virtual QCoro::Task<QString> saveSound(QString path, QString title, QString folder) = 0;
    virtual QCoro::Task<Permission> askPermission() = 0;

    // The library of this process: a FolderPhotoLibrary unless replaced.
    static PhotoLibrary& instance();
    static void setInstance(std::unique_ptr<PhotoLibrary> library);
};

// The desktop library: "Pictures/..." lies in the user's Pictures folder, "Movies/..." in the
// Videos folder and "Music/..." in the Music folder, as the system names them.
class FolderPhotoLibrary : public PhotoLibrary {
public:
    QCoro::Task<QString> saveImage(QString path, QString title, QString folder) override;
    QCoro::Task<QString> saveVideo(QString path, QString title, QString folder) override;
    QCoro::Task<QString> saveSound(QString path, QString title, QString folder) override;
    QCoro::Task<Permission> askPermission() override;

    // The absolute folder of a relative library folder ("Movies/Orvane").
    static QString folderOf(const QString& relative);
    // Copies `source` into `folder` as `title`, or "stem (2).ext" and so on when that is
    // taken; the copy reaches the disk before it takes its name, so a half file never shows
    // under a real name. Blocking: run it off the UI thread. Throws CameraMediaException with
    // what failed and why ("Videos/Orvane cannot be written: permission denied.").
    static QString storeCopy(const QString& source, const QString& folder, const QString& title);
};

// A folder as the user knows it: from their home folder on ("Videos/Orvane"), else whole.
QString shownFolder(const QString& folder);

// The system's words for a failed file operation (strerror's, as Qt's errorString() passes
// them on) as the end of a sentence for the user: "permission denied", "there is no room left
// on the disk".
QString plainReason(const QString& systemWords);
// plainReason() of why the last operation on `file` failed. Call right after the failure.
QString reasonOf(const QFileDevice& file);

} // namespace orvane::media
