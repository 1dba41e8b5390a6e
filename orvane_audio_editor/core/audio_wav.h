#pragma once
#include "orvane_edit/edit_time.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace orvane::audio {

// A 16-bit PCM WAV file summed up for drawing: its channel count, its length and the loudest
// sample of every 10 ms block.
struct SoundWav {
    static constexpr int peaksPerSecond = 100;

    quint16 channels = 1;
    quint32 rate = 0; // frames a second
    // The speakers of the channels, in WAV's bits (front left 1, front right 2, centre 4, ...);
    // 0 when the file does not name them.
    quint32 channelMask = 0;
    edit::TimeMs length{0};
    // One entry per block of max(sample rate / 100, 1) frames: the largest |sample| / 32768
    // over all channels. Shared, so copies of a SoundWav keep one list (views tell a new
    // sound from an old one by its data pointer).
    QList<float> peaks;

    // Reads the file on a worker thread and completes on the caller's thread. Throws
    // ffmpeg::CameraMediaException with "Not a WAV file.", "The WAV file has no sound in it.",
    // "Not 16-bit sound.", a sentence for a sample rate or length beyond the editor's limits
    // (ffmpeg/sound_limits.h) or a sentence naming the file when it cannot be read.
    static QCoro::Task<SoundWav> read(QString path);
    // The same reading, blocking the calling thread (and one more per further core, each
    // reading pieces of its own). Holds one piece of the file (a quarter megabyte) per core at a
    // time.
    static SoundWav readNow(const QString& path);
};

} // namespace orvane::audio
