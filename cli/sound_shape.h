#pragma once
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::cli {

inline const char* const notASound = "That is not a sound this editor can read.";

// What the sound tools need to know of a sound.
struct SoundShape {
    int channels = 0;
    qint64 lengthMs = 0;     // never more than 24 hours
    quint32 channelMask = 0; // a WAV's named speakers; 0 when unnamed or not a WAV
};

// The shape of the sound at `path`: from its header when it is a WAV file (without starting
// the probe, which costs as much again as the start of this program), else from the probe.
// Throws ffmpeg::CameraMediaException with notASound (and, when it shows, the file and why:
// "…: harbour.png holds no sound."), or with the sentence of a sample rate or
// length beyond the editor's limits, before anything is run on the sound.
QCoro::Task<SoundShape> soundShape(QString path);

} // namespace orvane::cli
