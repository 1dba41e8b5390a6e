#include "platform/sound_engine/sound_output.h"

#include "platform/sound_device/sound_device.h"
#include "platform/sound_engine/sound_engine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <dlfcn.h>
#include <vector>

namespace orvane::platform {
namespace {

constexpr int kChunkFrames = 4096;

// Where the device module is: beside the program's library (or the program) that holds this
// code, as installed. A build that was not installed runs from its build folder, where the
// module stays in a folder of its own; only a binary inside that build folder looks there.
QString soundDeviceModulePath() {
    Dl_info info{};
    QString self;
    if (dladdr(reinterpret_cast<void*>(&soundDeviceModulePath), &info) && info.dli_fname)
        self = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    if (self.isEmpty())
        self = QCoreApplication::applicationFilePath();
    const QString beside = QFileInfo(self).absolutePath() + '/' + ORVANE_SOUND_DEVICE_MODULE;
    if (!QFileInfo::exists(beside) && self.startsWith(QStringLiteral(ORVANE_BUILD_DIR) + '/'))
        return QStringLiteral(ORVANE_SOUND_DEVICE_BUILD_PATH);
    return beside;
}

// Loaded once per process and never unloaded: a device made by it may outlive any one engine.
OpenSoundDevice openSoundDevice() {
    static const OpenSoundDevice open = [] {
        QLibrary module(soundDeviceModulePath());
        auto entry = reinterpret_cast<OpenSoundDevice>(module.resolve(kOpenSoundDeviceSymbol));
        if (!entry)
            qWarning("sound engine: no audio device module (%s); playing silently",
                     qUtf8Printable(module.errorString()));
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
