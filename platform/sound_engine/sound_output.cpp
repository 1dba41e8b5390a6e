/*
 * Gets the engine's mixer pulled from a separate output thread, by an audio device or, failing
 * that, by a precise timer whose sound is thrown away. start() only posts the opening of the
 * device to that thread and returns, so m_hasDevice and m_silent both stay false until the posted
 * step has run. The device and the timer are made and deleted on that thread, so the destructor
 * hands their deletion over before it ends the thread.
 */
#include "platform/sound_engine/sound_output.h"

#include "platform/modules/own_module.h"
#include "platform/sound_device/sound_device.h"
#include "platform/sound_engine/sound_engine.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>
#include <vector>

namespace orvane::platform {
namespace {

constexpr int kChunkFrames = 4096;

// Loaded once per process and never unloaded: a device made by it may outlive any one engine.
OpenSoundDevice openSoundDevice() {
    // A failed lookup is kept too, so the warning comes once and later engines go straight to the
    // silent clock.
    static const OpenSoundDevice open = [] {
        QString error;
        auto entry = reinterpret_cast<OpenSoundDevice>(
            resolveOwnModule(ORVANE_SOUND_DEVICE_MODULE, ORVANE_SOUND_DEVICE_BUILD_PATH,
                             kOpenSoundDeviceSymbol, &error));
        if (!entry)
            qWarning("sound engine: no audio device module (%s); playing silently",
                     qUtf8Printable(error));
        return entry;
    }();
    return open;
}

} // namespace

struct SoundOutput::Worker {
    QObject context; // lives on the output thread; everything below is made and used there
    SoundDevice* device = nullptr;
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
        // Posted calls run in order, so a start() step still in the queue finishes first and its
        // device is deleted here as well. The blocking wait would deadlock if the destructor ran
        // on the output thread.
        QMetaObject::invokeMethod(
            &m_worker->context,
            [w = m_worker.get()] {
                delete w->device;
                delete w->clock;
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
        // Keeps a single timer when this is reached again, as a second one would pull the mixer
        // too.
        if (w->clock)
            return;
        *silent = true;
        w->clock = new QTimer;
        w->clock->setTimerType(Qt::PreciseTimer);
        w->elapsed.start();
        w->clockFrames = 0;
        QObject::connect(w->clock, &QTimer::timeout, w->clock, [w, engine] {
            const qint64 due = w->elapsed.nsecsElapsed() * engine->sampleRate() / 1000000000;
            // Frames are counted from the clock's start, so a late tick makes up for the lost
            // time. At 44100 Hz, 10 ms makes 441 frames due; a backlog of 5000 goes out as 4096
            // and then 904.
            while (w->clockFrames < due) {
                const int n = int(std::min<qint64>(due - w->clockFrames, kChunkFrames));
                engine->renderFromOutput(w->silence.data(), n);
                w->clockFrames += n;
            }
        });
        w->clock->start(10);
    };

    QMetaObject::invokeMethod(&w->context, [w, engine, hasDevice, startClock] {
        const OpenSoundDevice open = openSoundDevice();
        SoundDeviceRequest request;
        request.sampleRate = engine->sampleRate();
        request.channels = SoundEngine::kChannels;
        request.render = [engine](qint16* out, int frames) {
            engine->renderFromOutput(out, frames);
        };
        // Called on this thread, by the device's own signal.
        request.failed = [hasDevice, startClock] {
            qDebug("sound engine: audio device failed; playing silently");
            *hasDevice = false;
            startClock();
        };
        w->device = open ? open(request) : nullptr;
        if (!w->device) {
            qDebug("sound engine: no audio device for 16-bit stereo at %d Hz; playing silently",
                   engine->sampleRate());
            startClock();
            return;
        }
        *hasDevice = true;
    });
}

} // namespace orvane::platform
