#include "app/home_flows.h"

#include "app/editor_home.h"
#include "orvane_audio_editor/edit_audio.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_saving.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/show_in_folder.h"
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
    // The guard comes before the use of home, because the page may be gone once the chooser
    // closes. A cancelled choice or a hidden page ends the flow without a message.
    if (!chosen || !guard || !home.isVisible())
        co_return;
    QCoro::Task<> editing = soundFlowFor(home, *chosen);
    co_await std::move(editing);
}

QCoro::Task<> soundFlowFor(EditorHome& home, QString path) {
    QPointer<EditorHome> guard(&home);
    // Finished sounds are named after their source, never after the editor's work files.
    const QString stem = QFileInfo(path).completeBaseName();
    audio::KeepAsNew keepAsNew = [stem](QString part) -> QCoro::Task<> {
        const QString name = stem + QStringLiteral(" (part).") + QFileInfo(part).suffix();
        QCoro::Task<QString> saving = media::saveAudioToDevice(part, name);
        co_await std::move(saving);
        // Stored in Music: the editor's copy in the work folder has done its part.
        ffmpeg::removeWorkFile(part);
    };
    QCoro::Task<std::optional<edit::EditResult<QString>>> editing =
        audio::editAudioRecording(&home, path, std::move(keepAsNew));
    std::optional<edit::EditResult<QString>> edited = co_await std::move(editing);
    if (!edited)
        co_return;
    // A failed save throws before `stored()`: the draft stays and reopening resumes the edit.
    const QString name = stem + u'.' + QFileInfo(edited->value).suffix();
    QCoro::Task<QString> saving = media::saveAudioToDevice(edited->value, name);
    const QString stored = co_await std::move(saving);
    edited->stored();
    ffmpeg::removeWorkFile(edited->value);
    if (guard)
        ui::NotificationBar::show(
            &home, QStringLiteral("Saved to your sounds: %1.").arg(QFileInfo(stored).fileName()),
            QStringLiteral("Show in folder"), [stored] { ui::showInFolder(stored); });
}

QCoro::Task<> timelineFlow(EditorHome& home) {
    // The timeline editor saves and reports by itself: nothing to keep or say here.
    QCoro::Task<> editing = timeline::openMediaEditor(&home);
    co_await std::move(editing);
}

} // namespace orvane::app
