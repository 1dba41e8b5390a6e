#pragma once
#include "orvane_audio_editor/core/waveform_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <vector>

namespace orvane::audio {

// The samples of one stretch of a 16-bit WAV, the channels mixed to one line (-1 to 1): what
// the waveform draws once it is zoomed in closer than its 10 ms peaks go.
struct SampleStretch {
    int rate = 0;
    qint64 firstFrame = 0;
    std::vector<float> values;

    // The time of frame i from the start of the sound, in ms (not rounded).
    double msOf(qint64 frame) const { return rate > 0 ? frame * 1000.0 / rate : 0; }
    // Whether the stretch holds every frame of `span`.
    bool covers(TimeSpan span) const;
};

// Whether the view of `window` on `width` pixels is closer than the peaks go (a pixel column
// shorter than a 10 ms block): then the samples themselves are drawn.
bool showsSamples(TimeSpan window, double width);

// Reads the frames of `span` (clamped to the file) and nothing else of the sound, blocking.
// Throws ffmpeg::CameraMediaException when the file is no 16-bit WAV or cannot be read.
SampleStretch readSamples(const QString& path, TimeSpan span);
// The same on a worker thread.
QCoro::Task<std::shared_ptr<const SampleStretch>> readSamplesLater(QString path, TimeSpan span);

} // namespace orvane::audio
