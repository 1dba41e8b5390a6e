#pragma once
#include "orvane_video_editor_minimal/core/video_edit_state.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane::video {

// What Done turns into a video.
struct SaveRequest {
    QString source;
    VideoEditChoices choices;
    // The source's length in whole milliseconds, as the page opened it.
    TimeMs length{0};
    // The words layer as TGA bytes (wordsPicture), when there are words.
    std::optional<QByteArray> picture;
};

// Runs Done's steps: the shape filter (mirror, turns, crop), the render (trim, sound, song,
// words) and the caption burn-in, each only when needed, and completes with the finished
// video: the source itself when nothing changed. Files of this run that a later step replaced
// are removed once the result exists; when a step fails, every file this run made is removed
// and the step's CameraMediaException passes on. The source is never touched.
QCoro::Task<QString> saveVideo(SaveRequest request);

} // namespace orvane::video
