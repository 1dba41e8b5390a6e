#include "app/editor_home.h"
#include "app/home_flows.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_names.h"
#include "orvane_media/media_saving.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "platform/file_chooser/file_chooser.h"

#include <QPointer>

namespace orvane::app {

// The video card: pick a video, then edit it as videoFlowFor does.
QCoro::Task<> videoFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::videos());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    QCoro::Task<> editing = videoFlowFor(home, *chosen);
    co_await std::move(editing);
}

// Edits `path` and keeps the result in the user's videos, named after it. The editor's draft is
// let go only once the video is safely stored; a failed save keeps the work. The stored copy is
// the user's, so the editor's own file in the work folder goes.
QCoro::Task<> videoFlowFor(EditorHome& home, QString path) {
    QPointer<EditorHome> guard(&home);
    auto editing = video::editVideo(&home, path);
    std::optional<edit::EditResult<QString>> edited = co_await std::move(editing);
    if (!edited || !guard)
        co_return;
    const QString title = media::MediaNames::edited(path, edited->value, QStringLiteral("video"));
    QCoro::Task<QString> saving = media::saveToGallery(edited->value, true, title);
    co_await std::move(saving);
    edited->stored();
    ffmpeg::removeWorkFile(edited->value);
    if (guard)
        home.say(QStringLiteral("Saved to your videos."));
}

} // namespace orvane::app
