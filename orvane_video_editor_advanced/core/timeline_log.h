#pragma once
#include <QLoggingCategory>

namespace orvane::timeline {

// Diagnostic lines of the timeline's media work ("probe media: ...", "media edit: ..."); never
// shown to the user.
Q_DECLARE_LOGGING_CATEGORY(lcTimeline)

} // namespace orvane::timeline
