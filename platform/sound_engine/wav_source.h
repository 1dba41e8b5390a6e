#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

namespace orvane::platform {

// A whole sound held in memory as interleaved 16-bit samples, the form the mixer reads
// fastest and the one the sound editor's files already have.
struct WavSource {
    std::vector<qint16> samples;
    int channels = 0;
    int sampleRate = 0;
    qint64 frames = 0;
};

// Reads a RIFF/WAVE file with integer PCM of 8, 16, 24 or 32 bits or 32-bit float, plain or
// in the extensible format. Throws SoundEngineError with a sentence for the user.
WavSource loadWavSource(const QString& path);

} // namespace orvane::platform
