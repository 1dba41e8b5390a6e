#include "app/editor_home.h"
#include "app/home_flows.h"
#include "orvane_media/media_saving.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "platform/file_chooser/file_chooser.h"

#include <QPointer>

namespace orvane::app {

// The video card: pick a video, edit it, keep the result in the user's videos. The editor's
// draft is let go only once the video is safely stored; a failed save keeps the work.
QCoro::Task<> videoFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::videos());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    auto editing = video::editVideo(&home, *chosen);
    std::optional<edit::EditResult<QString>> edited = co_await std::move(editing);
    if (!edited || !guard)
        co_return;
    QCoro::Task<QString> saving = media::saveToGallery(edited->value, true);
    co_await std::move(saving);
    edited->stored();
    if (guard)
        home.say(QStringLiteral("Saved to your videos."));
}

} // namespace orvane::app
