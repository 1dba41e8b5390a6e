// The NAL walk over a video packet, on any bytes and each framing: it must end and stay inside
// the packet (the sanitizers watch every read), and a packet it calls unreferenced must hold a
// slice, so that no packet of something else is ever left out of decoding.
#include "platform/video_player/h264_nal.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    using namespace orvane::platform::h264;
    // The first byte picks the framing: start codes, or a length of 1, 2 or 4 bytes.
    constexpr int framings[] = {0, 1, 2, 4};
    const int lengthSize = framings[data[0] % 4];
    const std::span<const uint8_t> packet(data + 1, size - 1);
    if (isUnreferencedPicture(packet, lengthSize) && packet.size() < 2)
        std::abort();
    const int fromExtradata = nalLengthSize(packet);
    if (fromExtradata < 0 || fromExtradata > 4)
        std::abort();
    return 0;
}
