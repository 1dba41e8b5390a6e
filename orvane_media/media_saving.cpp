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

// Blocking; returns the new path, or throws CameraMediaException with the reason.
QString writePhoto(const QByteArray& bytes) {
    const QDir folder(ffmpeg::workFolder());
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const auto cannot = [](const QString& why) {
        return CameraMediaException(
            QStringLiteral("The finished photo could not be written to the work folder: %1.")
                .arg(why));
    };
    // Two photos kept within one millisecond would share a name; the second gets a suffix
    // instead of replacing the first.
    for (int n = 0; n < 1000; ++n) {
        const QString path = folder.filePath(n == 0 ? QStringLiteral("%1.jpg").arg(ms)
                                                    : QStringLiteral("%1-%2.jpg").arg(ms).arg(n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            throw cannot(reasonOf(file));
        }
        if (file.write(bytes) != bytes.size() || !ffmpeg::syncToDisk(file)) {
            const QString why = reasonOf(file);
            file.remove();
            throw cannot(why);
        }
        return path;
    }
    throw cannot(QStringLiteral("every name was taken"));
}

// Kept out of the coroutine below: GCC 12 mistranslates lambdas with init-captures and
// structured bindings inside coroutines. The sentence comes back as text: QtConcurrent would
// hide it in a wrapper.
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

// What the user reads of a failed save: the library's own sentence (which folder, and why),
// or, from a library that gave none, what could not be saved.
QString sentenceOf(const std::exception& e, const QString& what) {
    if (const auto* told = dynamic_cast<const CameraMediaException*>(&e))
        return told->message();
    return QStringLiteral("The %1 could not be saved.").arg(what);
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
        throw CameraMediaException(written.second);
    co_return written.first;
}

QCoro::Task<QString> saveToGallery(QString path, bool isVideo, QString title) {
    if (isVideo)
        path = co_await ffmpeg::shareReady(path);
    if (title.isEmpty())
        title =
            MediaNames::clean(path, isVideo ? QStringLiteral("video") : QStringLiteral("photo"));
    const QString what = isVideo ? QStringLiteral("video") : QStringLiteral("photo");

    // The first failure is neither logged nor shown: it is what asking for permission is for.
    try {
        co_return co_await saveStep(path, title, isVideo);
    } catch (const std::exception&) {
    }

    std::optional<PhotoLibrary::Permission> state;
    QString problem;
    try {
        state = co_await PhotoLibrary::instance().askPermission();
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!state) {
        qCDebug(lcMedia).noquote() << "save to gallery permission:" << problem;
        throw CameraMediaException(
            QStringLiteral("The %1 could not be saved: the system did not say whether it may "
                           "be added to your %2.")
                .arg(what, isVideo ? QStringLiteral("videos") : QStringLiteral("pictures")));
    }
    if (*state != PhotoLibrary::Permission::Authorized &&
        *state != PhotoLibrary::Permission::Limited)
        throw CameraMediaException(
            QStringLiteral("Saving needs permission to add to your photos."));

    QString sentence;
    try {
        co_return co_await saveStep(path, title, isVideo);
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
        sentence = sentenceOf(e, what);
    }
    qCDebug(lcMedia).noquote() << "save to gallery:" << problem;
    throw CameraMediaException(sentence);
}

QCoro::Task<QString> saveAudioToDevice(QString path, QString name) {
    // The ending follows what the file holds, whatever the name it came with.
    QFile sound(path);
    const QByteArray head = sound.open(QIODevice::ReadOnly) ? sound.read(12) : QByteArray();
    sound.close();
    const QString title = MediaNames::soundTitleFor(
        MediaNames::clean(name.isEmpty() ? path : name, QStringLiteral("audio")), head);
    QString problem;
    QString sentence;
    try {
        co_return co_await PhotoLibrary::instance().saveSound(path, title,
                                                              QStringLiteral("Music/Orvane"));
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
        sentence = sentenceOf(e, QStringLiteral("sound"));
    }
    qCDebug(lcMedia).noquote() << "save audio:" << problem;
    throw CameraMediaException(sentence);
}

} // namespace orvane::media
