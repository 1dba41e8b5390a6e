#include "platform/sound_engine/sound_output.h"

#include "platform/sound_engine/sound_engine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDebug>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <cstring>
#include <vector>

namespace orvane::platform {
namespace {

constexpr int kFrameBytes = SoundEngine::kChannels * int(sizeof(qint16));
constexpr int kChunkFrames = 4096;

// The pulled side of the sink: every read mixes exactly as many frames as the device asks.
class MixerDevice : public QIODevice {
public:
    explicit MixerDevice(std::function<void(qint16*, int)> render)
        : m_render(std::move(render)), m_scratch(size_t(kChunkFrames) * SoundEngine::kChannels) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return qint64(kChunkFrames) * kFrameBytes + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        qint64 frames = maxlen / kFrameBytes;
        qint64 written = 0;
        while (frames > 0) {
            const int n = int(std::min<qint64>(frames, kChunkFrames));
            m_render(m_scratch.data(), n);
            std::memcpy(data + written, m_scratch.data(), size_t(n) * kFrameBytes);
            written += qint64(n) * kFrameBytes;
            frames -= n;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::function<void(qint16*, int)> m_render;
    std::vector<qint16> m_scratch;
};

} // namespace

struct SoundOutput::Worker {
    QObject context; // lives on the output thread; everything below is made and used there
    QAudioSink* sink = nullptr;
    MixerDevice* device = nullptr;
    QTimer* clock = nullptr;
    QElapsedTimer elapsed;
    qint64 clockFrames = 0;
    std::vector<float> silence = std::vector<float>(size_t(kChunkFrames) * SoundEngine::kChannels);
};

SoundOutput::SoundOutput(SoundEngine& engine) : m_engine(engine), m_worker(new Worker) {
    m_thread.setObjectName(QStringLiteral("sound output"));
    m_worker->context.moveToThread(&m_thread);
}

SoundOutput::~SoundOutput() {
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(
            &m_worker->context,
            [w = m_worker.get()] {
                if (w->sink)
                    w->sink->stop();
                delete w->sink;
                delete w->device;
                delete w->clock;
                w->sink = nullptr;
                w->device = nullptr;
                w->clock = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
}

void SoundOutput::start() {
    m_thread.start(QThread::TimeCriticalPriority);
    Worker* w = m_worker.get();
    SoundEngine* engine = &m_engine;
    std::atomic<bool>* hasDevice = &m_hasDevice;
    std::atomic<bool>* silent = &m_silent;

    auto startClock = [w, engine, silent] {
        if (w->clock)
            return;
        *silent = true;
        w->clock = new QTimer;
        w->clock->setTimerType(Qt::PreciseTimer);
        w->elapsed.start();
        w->clockFrames = 0;
        QObject::connect(w->clock, &QTimer::timeout, w->clock, [w, engine] {
            const qint64 due = w->elapsed.nsecsElapsed() * engine->sampleRate() / 1000000000;
            while (w->clockFrames < due) {
                const int n = int(std::min<qint64>(due - w->clockFrames, kChunkFrames));
                engine->renderFromOutput(w->silence.data(), n);
                w->clockFrames += n;
            }
        });
        w->clock->start(10);
    };

    QMetaObject::invokeMethod(&w->context, [w, engine, hasDevice, startClock] {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        QAudioFormat format;
        format.setSampleRate(engine->sampleRate());
        format.setChannelCount(SoundEngine::kChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format)) {
            qDebug("sound engine: no audio device for 16-bit stereo at %d Hz; playing silently",
                   engine->sampleRate());
            startClock();
            return;
        }
        w->device = new MixerDevice(
            [engine](qint16* out, int frames) { engine->renderFromOutput(out, frames); });
        w->device->open(QIODevice::ReadOnly);
        w->sink = new QAudioSink(device, format);
        w->sink->setBufferSize(format.bytesForDuration(60000));
        QObject::connect(w->sink, &QAudioSink::stateChanged, &w->context,
                         [w, hasDevice, startClock](QAudio::State state) {
                             if (state == QAudio::StoppedState && w->sink &&
                                 w->sink->error() != QAudio::NoError) {
                                 qDebug("sound engine: audio device failed; playing silently");
                                 *hasDevice = false;
                                 startClock();
                             }
                         });
        w->sink->start(w->device);
        if (w->sink->error() != QAudio::NoError) {
            qDebug("sound engine: could not start the audio device; playing silently");
            startClock();
            return;
        }
        *hasDevice = true;
    });
}

} // namespace orvane::platform
