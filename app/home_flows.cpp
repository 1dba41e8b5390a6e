#include "app/home_flows.h"

#include "app/editor_home.h"
#include "orvane_audio_editor/edit_audio.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/media_saving.h"
#include "orvane_video_editor_advanced/open_media_editor.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFileInfo>
#include <QPointer>

namespace orvane::app {
QCoro::Task<> soundFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::sounds());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    QCoro::Task<> editing = soundFlowFor(home, *chosen);
    co_await std::move(editing);
}

QCoro::Task<> soundFlowFor(EditorHome& home, QString path) {
    QPointer<EditorHome> guard(&home);
    audio::KeepAsNew keepAsNew = [](QString path) -> QCoro::Task<> {
        const QString name = QFileInfo(path).fileName();
        QCoro::Task<QString> saving = media::saveAudioToDevice(path, name);
        co_await std::move(saving);
    };
    QCoro::Task<std::optional<edit::EditResult<QString>>> editing =
        audio::editAudioRecording(&home, path, std::move(keepAsNew));
    std::optional<edit::EditResult<QString>> edited = co_await std::move(editing);
    if (!edited)
        co_return;
    // A failed save throws before `stored()`: the draft stays and reopening resumes the edit.
    const QString name = QFileInfo(edited->value).fileName();
    QCoro::Task<QString> saving = media::saveAudioToDevice(edited->value, name);
    co_await std::move(saving);
    edited->stored();
    if (guard)
        home.say(QStringLiteral("Saved to your sounds."));
}

QCoro::Task<> timelineFlow(EditorHome& home) {
    // The timeline editor saves and reports by itself: nothing to keep or say here.
    QCoro::Task<> editing = timeline::openMediaEditor(&home);
    co_await std::move(editing);
}

} // namespace orvane::app
