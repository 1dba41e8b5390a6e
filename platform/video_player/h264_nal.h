#pragma once
#include <cstdint>
#include <span>

namespace orvane::platform::h264 {

// How the NAL units in a stream's packets are framed, from the stream's codec extradata: the
// byte count of the length before each unit (1, 2 or 4, given by an avcC record as MP4 and
// Matroska carry), or 0 for start codes (MPEG-TS and raw streams carry parameter sets in
// line and have no avcC).
int nalLengthSize(std::span<const uint8_t> extradata);

// True when the packet holds a picture no other picture refers to (nal_ref_idc 0 on every
// slice) and nothing else a later picture needs: such a packet can be left out of decoding
// when its own frame is not shown. False whenever that cannot be told for sure.
bool isUnreferencedPicture(std::span<const uint8_t> packet, int lengthSize);

} // namespace orvane::platform::h264
