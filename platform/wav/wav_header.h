#pragma once
#include <QtGlobal>

class QIODevice;

namespace orvane::platform {

inline constexpr quint16 kWavPcm = 1;
inline constexpr quint16 kWavFloat = 3;

// What the chunks before the sound say. The readers differ in what they accept (the waveform
// only 16-bit, the engine 8 to 32-bit and float); the walk to get there is this one.
struct WavHeader {
    bool isWav = false;        // "RIFF" … "WAVE"
    bool readFailed = false;   // the device failed while walking
    bool formatCutOff = false; // a "fmt " chunk shorter than its 16 bytes
    quint16 format = 0;        // the extensible form's real format when it names one
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    quint32 channelMask = 0; // the extensible form's speakers, one bit each; 0 when unnamed
    qint64 dataStart = -1;   // where the sound starts; -1 without a "data" chunk
    qint64 dataBytes = 0;    // what the chunk claims, cut to what the file holds

    bool hasSound() const { return dataStart >= 0 && channels > 0 && rate > 0; }
};

// Walks the chunks of an open, seekable device from its start up to the "data" chunk, reading
// no sound. Chunk sizes are taken as 32-bit unsigned and padded to even, as RIFF says.
WavHeader readWavHeader(QIODevice& file);

} // namespace orvane::platform
