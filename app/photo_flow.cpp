#include "app/editor_home.h"
#include "app/home_flows.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/media_saving.h"
#include "orvane_photo_editor/edit_photo.h"
#include "platform/file_chooser/file_chooser.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::app {
namespace {

// Read off the UI thread: a photo on a slow disk must not stall the home screen. A plain
// function, so no capturing lambda is made inside the coroutine below.
std::optional<QByteArray> readPicture(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QCoro::Task<> photoFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::images());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&readPicture, *chosen);
    const std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!guard || !home.isVisible())
        co_return;
    if (!bytes)
        throw ffmpeg::CameraMediaException("That picture could not be read.");
    QCoro::Task<std::optional<edit::EditResult<QByteArray>>> editing =
        photo::editPhoto(&home, *bytes);
    std::optional<edit::EditResult<QByteArray>> edited = co_await std::move(editing);
    if (!edited || !guard)
        co_return;
    QCoro::Task<QString> keeping = media::keepPhoto(edited->value);
    const QString kept = co_await std::move(keeping);
    QCoro::Task<QString> saving = media::saveToGallery(kept, false);
    co_await std::move(saving);
    edited->stored();
    if (guard)
        home.say(QStringLiteral("Saved to your photos."));
}

} // namespace orvane::app
