// What ffprobe prints, read back: any text gives an answer or nothing, never a fault, and so
// does every rule read from it, down to the size the picture is shown at.
#include "orvane_ffmpeg/media_information.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto info = orvane::ffmpeg::parseMediaInformation(json);
    if (!info)
        return 0;
    for (const auto& stream : info->streams)
        if (orvane::ffmpeg::rotationOf(stream.properties) < 0)
            std::abort();
    (void)orvane::ffmpeg::displaySize(*info);
    return 0;
}
