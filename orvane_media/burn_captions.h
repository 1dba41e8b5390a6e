#pragma once
#include "orvane_ffmpeg/caption_video.h"
#include "orvane_media/timed_words.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace orvane::media {

// Burns the spoken lines into a video that holds the span from..to of their source (`to`
// none: to the end) and completes with the captioned video, or with `path` itself when no
// line shows within the span. Resumes an earlier run of the same job. Throws
// CameraMediaException with the sentence for the user.
QCoro::Task<QString> burnCaptions(QString path, std::vector<ffmpeg::CaptionLine> lines,
                                  std::chrono::milliseconds from = std::chrono::milliseconds(0),
                                  std::optional<std::chrono::milliseconds> to = std::nullopt,
                                  ffmpeg::CaptionProgress onProgress = {});

// The lines that show within from..to, moved to start at `from`; blank ones left out.
std::vector<ffmpeg::CaptionLine> captionLinesWithin(const std::vector<ffmpeg::CaptionLine>& lines,
                                                    std::chrono::milliseconds from,
                                                    std::optional<std::chrono::milliseconds> to);

} // namespace orvane::media
