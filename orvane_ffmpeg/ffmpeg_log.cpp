/*
 * Defines the log category the media runs share.
 */
#include "orvane_ffmpeg/ffmpeg_log.h"

namespace orvane::ffmpeg {

// With no level given, debug output defaults to on.
Q_LOGGING_CATEGORY(lcFfmpeg, "orvane.ffmpeg")

} // namespace orvane::ffmpeg
