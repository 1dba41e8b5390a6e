#include "app/home_flows.h"

#include "app/editor_home.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/media_saving.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFileInfo>
#include <QPointer>

namespace orvane::app {
namespace {

QCoro::Task<> notYet() {
    throw ffmpeg::CameraMediaException("This editor is not available yet.");
    co_return;
}

} // namespace

QCoro::Task<> photoFlow(EditorHome&) {
    co_await notYet();
}

QCoro::Task<> soundFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::sounds());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    audio::KeepAsNew keepAsNew = [](QString path) -> QCoro::Task<> {
        const QString name = QFileInfo(path).fileName();
        QCoro::Task<QString> saving = media::saveAudioToDevice(path, name);
        co_await std::move(saving);
    };
    QCoro::Task<std::optional<QString>> editing =
        audio::editAudioRecording(&home, *chosen, std::move(keepAsNew));
    const std::optional<QString> edited = co_await std::move(editing);
    if (!edited || !guard)
        co_return;
    const QString name = QFileInfo(*edited).fileName();
    QCoro::Task<QString> saving = media::saveAudioToDevice(*edited, name);
    co_await std::move(saving);
    if (guard)
        home.say(QStringLiteral("Saved to your sounds."));
}

QCoro::Task<> timelineFlow(EditorHome&) {
    co_await notYet();
}

} // namespace orvane::app
