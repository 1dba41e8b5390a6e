#pragma once
#include <QLoggingCategory>

namespace orvane::ffmpeg {

// Diagnostic lines of the media runs ("trim video: ...", "probe: ..."); never shown to the user.
Q_DECLARE_LOGGING_CATEGORY(lcFfmpeg)

} // namespace orvane::ffmpeg
