/*
 * Opens the default audio output and feeds it from the request's render callback. The exported
 * function checks the format, builds a SinkDevice and starts it; from then on QAudioSink pulls
 * bytes out of MixerDevice, which turns each read into render calls. An error that stops the sink
 * later is passed on through the request's failed callback, while a stop caused by deleting the
 * device is not.
 */
#include "platform/sound_device/sound_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>
#include <cstring>
#include <vector>

namespace orvane::platform {
namespace {

constexpr int kChunkFrames = 4096;

// The pulled side of the sink: every read mixes exactly as many frames as the device asks.
class MixerDevice : public QIODevice {
public:
    MixerDevice(std::function<void(qint16*, int)> render, int channels)
        : m_render(std::move(render)), m_channels(channels),
          m_scratch(size_t(kChunkFrames) * size_t(channels)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // The mixer never runs dry, so a full chunk is reported at all times; a sink that saw zero
        // could take the source for empty.
        return qint64(kChunkFrames) * frameBytes() + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        // Whole frames only: with 2 channels a frame is 4 bytes, so a read of 10 bytes yields 2
        // frames and returns 8.
        qint64 frames = maxlen / frameBytes();
        qint64 written = 0;
        while (frames > 0) {
            // The scratch buffer holds one chunk, so 10000 frames are rendered as 4096, 4096 and
            // 1808.
            const int n = int(std::min<qint64>(frames, kChunkFrames));
            m_render(m_scratch.data(), n);
            std::memcpy(data + written, m_scratch.data(), size_t(n) * size_t(frameBytes()));
            written += qint64(n) * frameBytes();
            frames -= n;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int frameBytes() const { return m_channels * int(sizeof(qint16)); }
    std::function<void(qint16*, int)> m_render;
    int m_channels;
    std::vector<qint16> m_scratch;
};

class SinkDevice : public SoundDevice {
public:
    SinkDevice(const QAudioDevice& device, const QAudioFormat& format,
               const SoundDeviceRequest& request)
        : m_mixer(request.render, request.channels), m_sink(device, format) {
        m_mixer.open(QIODevice::ReadOnly);
        // The duration is in microseconds: 60 ms, or 2646 frames at 44100 Hz. It has to be set
        // before start() to take effect.
        m_sink.setBufferSize(format.bytesForDuration(60000));
        QObject::connect(&m_sink, &QAudioSink::stateChanged, &m_sink,
                         [this, failed = request.failed](QAudio::State state) {
                             if (state == QAudio::StoppedState && !m_closing &&
                                 m_sink.error() != QAudio::NoError && failed)
                                 failed();
                         });
    }
    ~SinkDevice() override {
        // Set before stop(), whose state change would otherwise reach the handler as a possible
        // failure.
        m_closing = true;
        m_sink.stop();
    }
    bool start() {
        m_sink.start(&m_mixer);
        return m_sink.error() == QAudio::NoError;
    }

private:
    // Declared before the sink, so it is destroyed after the sink that reads from it.
    MixerDevice m_mixer;
    QAudioSink m_sink;
    bool m_closing = false;
};

} // namespace
} // namespace orvane::platform

extern "C" Q_DECL_EXPORT orvane::platform::SoundDevice*
orvane_open_sound_device(const orvane::platform::SoundDeviceRequest& request) {
    using namespace orvane::platform;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(request.sampleRate);
    format.setChannelCount(request.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        qDebug("sound device: none for 16-bit, %d channels at %d Hz", request.channels,
               request.sampleRate);
        return nullptr;
    }
    auto sink = std::make_unique<SinkDevice>(device, format, request);
    if (!sink->start()) {
        qDebug("sound device: could not start the default device");
        return nullptr;
    }
    // Ownership passes to the caller, who deletes the device to stop the sound.
    return sink.release();
}
