// What ffprobe prints, read back: any text gives an answer or nothing, never a fault.
#include "orvane_ffmpeg/media_information.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)orvane::ffmpeg::parseMediaInformation(json);
    return 0;
}
