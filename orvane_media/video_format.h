#pragma once
#include "orvane_ffmpeg/video_operations.h"

namespace orvane::media {

// Which format re-encoded videos are made in, kept in the settings store.
struct VideoFormatChoice {
    static inline const char* const key = "orvane_media.video_format";

    // "h264" or "mpeg4". A new user gets H.264, which every phone, browser and player shows;
    // MPEG-4 is faster to make but some players refuse it, so it is kept only when chosen.
    // H.264 too when the value is unknown or the store fails.
    static ffmpeg::VideoFormat read();
    // Keeps the choice (for this run only when the store fails) and makes it the process's.
    static void choose(ffmpeg::VideoFormat format);
    // Makes the stored choice the process's; start-up calls this once.
    static void apply();
};

} // namespace orvane::media
