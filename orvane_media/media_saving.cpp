/*
 * Moves finished media onward: encoded photo bytes become a file in the work folder, and finished
 * files go to the process's PhotoLibrary under a title from MediaNames. Blocking file work runs on
 * a pool thread and hands its error back as text, which the coroutine throws again. When the
 * library finally refuses a file, the reason goes to the log and the caller gets a
 * CameraMediaException with a fixed sentence.
 */
#include "orvane_media/media_saving.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/file_sync.h"
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_log.h"
#include "orvane_media/media_names.h"
#include "orvane_media/photo_library.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace orvane::media {

using ffmpeg::CameraMediaException;

namespace {

// Blocking; returns the new path, or throws with the system's reason.
QString writePhoto(const QByteArray& bytes) {
    const QDir folder(ffmpeg::workFolder());
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Two photos kept within one millisecond would share a name; the second gets a suffix
    // instead of replacing the first.
    for (int n = 0; n < 1000; ++n) {
        const QString path = folder.filePath(n == 0 ? QStringLiteral("%1.jpg").arg(ms)
                                                    : QStringLiteral("%1-%2.jpg").arg(ms).arg(n));
        QFile file(path);
        // NewOnly makes the check for an existing file and its creation one step, so two writers
        // cannot both take a name. If the open fails and the file exists, the name was taken and
        // the next is tried, "1700000000000-1.jpg" after "1700000000000.jpg"; otherwise the
        // failure is real.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            throw std::runtime_error(
                QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
        }
        if (file.write(bytes) != bytes.size() || !ffmpeg::syncToDisk(file)) {
            // The reason is read before remove(), which resets the file's error. Removing the file
            // keeps a partly written photo out of the work folder.
            const QString why = file.errorString();
            file.remove();
            throw std::runtime_error(
                QStringLiteral("cannot write %1: %2").arg(path, why).toStdString());
        }
        return path;
    }
    throw std::runtime_error("no free name for a photo in the work folder");
}

// Kept out of the coroutine below: GCC 12 mistranslates lambdas with init-captures and
// structured bindings inside coroutines.
QFuture<std::pair<QString, QString>> writePhotoInBackground(QByteArray bytes) {
    // The result is a path with an empty reason, or an empty path with the reason. keepPhoto tells
    // failure by the empty path.
    return QtConcurrent::run([bytes = std::move(bytes)] {
        try {
            return std::pair{writePhoto(bytes), QString()};
        } catch (const std::exception& e) {
            return std::pair{QString(), QString::fromUtf8(e.what())};
        }
    });
}

// The strings are references, which a coroutine does not copy into its frame, so the caller must
// keep them alive until the task completes. saveToGallery does so by awaiting it at once with its
// own locals.
QCoro::Task<QString> saveStep(const QString& path, const QString& title, bool isVideo) {
    PhotoLibrary& library = PhotoLibrary::instance();
    if (isVideo)
        co_return co_await library.saveVideo(path, title, QStringLiteral("Movies/Orvane"));
    co_return co_await library.saveImage(path, title, QStringLiteral("Pictures/Orvane"));
}

} // namespace

QCoro::Task<QString> keepPhoto(QByteArray bytes) {
    const std::pair<QString, QString> written = co_await writePhotoInBackground(std::move(bytes));
    if (written.first.isEmpty())
        throw std::runtime_error(written.second.toStdString());
    co_return written.first;
}

QCoro::Task<QString> saveToGallery(QString path, bool isVideo) {
    // This stands before the try blocks, so an error from here reaches the caller unchanged and
    // asks for no permission. The title is made afterwards, from the path that came back.
    if (isVideo)
        path = co_await ffmpeg::shareReady(path);
    const QString title =
        MediaNames::clean(path, isVideo ? QStringLiteral("video") : QStringLiteral("photo"));

    // The first failure is neither logged nor shown: it is what asking for permission is for.
    try {
        co_return co_await saveStep(path, title, isVideo);
    } catch (const std::exception&) {
    }

    // C++ allows no co_await inside a catch handler, so each failure is carried out of its handler
    // in a variable and the next step runs after it. An empty state means that asking itself
    // failed.
    std::optional<PhotoLibrary::Permission> state;
    QString problem;
    try {
        state = co_await PhotoLibrary::instance().askPermission();
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!state) {
        qCDebug(lcMedia).noquote() << "save to gallery permission:" << problem;
        throw CameraMediaException(QStringLiteral("Could not save it to the phone."));
    }
    if (*state != PhotoLibrary::Permission::Authorized &&
        *state != PhotoLibrary::Permission::Limited)
        throw CameraMediaException(
            QStringLiteral("Saving needs permission to add to your photos."));

    try {
        co_return co_await saveStep(path, title, isVideo);
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    qCDebug(lcMedia).noquote() << "save to gallery:" << problem;
    throw CameraMediaException(QStringLiteral("Could not save it to the phone."));
}

QCoro::Task<QString> saveAudioToDevice(QString path, QString name) {
    // The kind matters only for what the name lacks: "talk.wav" stays as it is, "talk" becomes
    // "talk.m4a", and "42" becomes a REC_ name with the current time.
    const QString title = MediaNames::clean(name.isEmpty() ? path : name, QStringLiteral("audio"));
    QString problem;
    try {
        co_return co_await PhotoLibrary::instance().saveSound(path, title,
                                                              QStringLiteral("Music/Orvane"));
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    qCDebug(lcMedia).noquote() << "save audio:" << problem;
    throw CameraMediaException(QStringLiteral("Could not save the sound."));
}

} // namespace orvane::media
