#pragma once
#include "orvane_video_editor_minimal/core/video_edit_state.h"

#include "orvane_ffmpeg/run_ffmpeg.h"
#include <QByteArray>

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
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
    // The runs of Done: stopping it ends the run going on and removes what was made, and the
    // save then throws "Stopped.".
    ffmpeg::JobHandle job;
    // How much of the work is done, 0 to 1: each step counts by the length of video it writes.
    std::function<void(double)> onProgress;
};

// The share of Done's work that is done when the step at `step` (of those with the given
// lengths of video to write) has written `written` of its length.
double doneShare(const std::vector<TimeMs>& steps, std::size_t step, TimeMs written);

// Runs Done's steps: the render (trim, then mirror, turns and crop, sound, song and words, in
// one pass over the kept span) and the caption burn-in, each only when needed, and completes with
// the finished video: the source itself when nothing changed. Files of this run that a later step
// replaced are removed once the result exists; when a step fails, every file this run made is
// removed and the step's CameraMediaException passes on. The source is never touched.
QCoro::Task<QString> saveVideo(SaveRequest request);

} // namespace orvane::video
