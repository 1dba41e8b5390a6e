/*
 * Defines the category object behind the diagnostic lines of this module.
 */
#include "orvane_media/media_log.h"

namespace orvane::media {

Q_LOGGING_CATEGORY(lcMedia, "orvane.media")

} // namespace orvane::media
