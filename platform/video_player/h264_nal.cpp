#include "platform/video_player/h264_nal.h"

namespace orvane::platform::h264 {

namespace {

enum NalType : uint8_t {
    kSlice = 1,
    kSei = 6,
    kAccessUnitDelimiter = 9,
    kFiller = 12,
};

// Calls `visit(header byte)` for each NAL unit; false when the framing does not hold.
template <typename Visit>
bool forEachNal(std::span<const uint8_t> packet, int lengthSize, Visit visit) {
    const size_t size = packet.size();
    if (lengthSize > 0) {
        size_t at = 0;
        while (at < size) {
            if (size - at < size_t(lengthSize))
                return false;
            size_t length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = length << 8 | packet[at++];
            if (length == 0 || length > size - at)
                return false;
            visit(packet[at]);
            at += length;
        }
        return true;
    }
    // Start codes: 00 00 01, possibly after more zero bytes. The byte after one is a header.
    bool any = false;
    for (size_t at = 0; at + 3 < size; ++at) {
        if (packet[at] == 0 && packet[at + 1] == 0 && packet[at + 2] == 1) {
            visit(packet[at + 3]);
            any = true;
            at += 2;
        }
    }
    return any;
}

} // namespace

int nalLengthSize(std::span<const uint8_t> extradata) {
    // An avcC record starts with version 1; its fifth byte's low bits hold the size less one.
    if (extradata.size() >= 7 && extradata[0] == 1)
        return (extradata[4] & 3) + 1;
    return 0;
}

bool isUnreferencedPicture(std::span<const uint8_t> packet, int lengthSize) {
    bool slice = false;
    bool onlyUnreferenced = true;
    const bool framed = forEachNal(packet, lengthSize, [&](uint8_t header) {
        const uint8_t type = header & 0x1f;
        const bool referenced = (header >> 5 & 3) != 0;
        if (header & 0x80) { // forbidden_zero_bit: not H.264 as we know it
            onlyUnreferenced = false;
            return;
        }
        switch (type) {
        case kSlice:
            slice = true;
            onlyUnreferenced = onlyUnreferenced && !referenced;
            break;
        case kSei:
        case kAccessUnitDelimiter:
        case kFiller:
            break;
        default:
            // Parameter sets, IDR slices, partitions, end of sequence, extensions: kept.
            onlyUnreferenced = false;
        }
    });
    return framed && slice && onlyUnreferenced;
}

} // namespace orvane::platform::h264
