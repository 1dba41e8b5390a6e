/*
 * Gives the timeline's diagnostic lines one category, "orvane.timeline", to switch them by.
 */
#include "orvane_video_editor_advanced/core/timeline_log.h"

namespace orvane::timeline {

Q_LOGGING_CATEGORY(lcTimeline, "orvane.timeline")

} // namespace orvane::timeline
