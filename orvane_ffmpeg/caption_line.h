#pragma once
#include "orvane_edit/edit_time.h"

#include <QString>

namespace orvane::ffmpeg {

// One timed caption: shown from `start` to `end`, measured from the start of the video it goes
// on. What the video editor lists, a draft keeps and the burn-in draws.
struct CaptionLine {
    edit::TimeMs start{0};
    edit::TimeMs end{0};
    QString text;

    bool operator==(const CaptionLine&) const = default;
};

} // namespace orvane::ffmpeg
