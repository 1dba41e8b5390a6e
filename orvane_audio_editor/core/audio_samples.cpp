/*
 * Fetches the single samples under a zoomed-in waveform and decides when they are wanted.
 * showsSamples() tests the zoom, covers() tests whether a loaded stretch still serves a view, and
 * readSamples() loads a new one, which readSamplesLater() runs on a worker thread. Spans are in
 * milliseconds and positions in frames: starts round down and ends round up, so a stretch falls
 * short of its span only where the file gives out.
 */
#include "orvane_audio_editor/core/audio_samples.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "platform/wav/wav_header.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace orvane::audio {

bool SampleStretch::covers(TimeSpan span) const {
    if (rate <= 0 || values.empty())
        return false;
    const qint64 from = qint64(std::floor(double(span.start.count()) * rate / 1000.0));
    const qint64 to = qint64(std::ceil(double(span.end.count()) * rate / 1000.0));
    return firstFrame <= from && firstFrame + qint64(values.size()) >= to;
}

bool showsSamples(TimeSpan window, double width) {
    // At 1000 pixels this holds for windows under 10000 ms; exactly 10 ms per pixel still uses the
    // peaks.
    return width >= 1 && double(window.length().count()) < 10 * width;
}

SampleStretch readSamples(const QString& path, TimeSpan span) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ffmpeg::CameraMediaException(
            QStringLiteral("Could not read %1: %2.").arg(path, file.errorString()));
    const platform::WavHeader header = platform::readWavHeader(file);
    if (!header.isWav || !header.hasSound() || header.format != platform::kWavPcm ||
        header.bits != 16)
        throw ffmpeg::CameraMediaException(QStringLiteral("Not 16-bit sound."));
    const int channels = header.channels;
    const qint64 frameBytes = qint64(channels) * 2;
    const qint64 totalFrames = header.dataBytes / frameBytes;
    SampleStretch stretch;
    stretch.rate = int(header.rate);
    // One frame either side, so the line runs off both edges of the view.
    const double perMs = double(header.rate) / 1000;
    // At 48000 Hz a span of 10 to 20 ms gives frames 479 up to, but not including, 961.
    const qint64 from = std::clamp(qint64(std::floor(double(span.start.count()) * perMs)) - 1,
                                   qint64(0), totalFrames);
    // With `from` as the lower bound, a span past the end of the file gives an empty stretch, not
    // a negative count.
    const qint64 to =
        std::clamp(qint64(std::ceil(double(span.end.count()) * perMs)) + 1, from, totalFrames);
    stretch.firstFrame = from;
    if (to == from)
        return stretch;
    if (!file.seek(header.dataStart + from * frameBytes))
        throw ffmpeg::CameraMediaException(QStringLiteral("Could not read %1.").arg(path));
    const QByteArray bytes = file.read((to - from) * frameBytes);
    // The read may return less than was asked for, so the frames are counted from the bytes
    // received.
    const qint64 frames = bytes.size() / frameBytes;
    stretch.values.resize(size_t(frames));
    const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
    // Dividing by the channel count keeps the mix within -1 to 1: stereo samples 16384 and 0 give
    // 0.25.
    const float scale = 1.0f / (32768.0f * float(channels));
    for (qint64 f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += qFromLittleEndian(s[f * channels + c]);
        stretch.values[size_t(f)] = float(sum) * scale;
    }
    return stretch;
}

QCoro::Task<std::shared_ptr<const SampleStretch>> readSamplesLater(QString path, TimeSpan span) {
    QFuture<std::shared_ptr<const SampleStretch>> reading =
        QtConcurrent::run([path, span]() -> std::shared_ptr<const SampleStretch> {
            try {
                // Failure arrives as a null pointer, so the awaiting caller must test the result
                // before using it.
                return std::make_shared<const SampleStretch>(readSamples(path, span));
            } catch (const std::exception&) {
                // The peaks stay on screen; a file that cannot be read says so elsewhere.
                return nullptr;
            }
        });
    co_return co_await reading;
}

} // namespace orvane::audio
