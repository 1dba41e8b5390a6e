/*
 * Defines the logging category that filter rules address as orvane.audio.
 */
#include "orvane_audio_editor/core/audio_log.h"

namespace orvane::audio {
Q_LOGGING_CATEGORY(lcSound, "orvane.audio")
}
