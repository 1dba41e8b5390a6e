#pragma once
#include <QThread>
#include <atomic>
#include <memory>

namespace orvane::platform {

class SoundEngine;

// Feeds the engine's mixer to the default audio device (the platform_sound_device module,
// loaded on the first start), which pulls on its own thread. Without a device, or when the
// device fails, a silent clock on the same thread pulls the mixer at the real-time rate
// instead, so voices still advance and end.
class SoundOutput {
public:
    explicit SoundOutput(SoundEngine& engine);
    ~SoundOutput();
    void start();
    bool hasDevice() const { return m_hasDevice.load(); }
    // Set once the silent clock pulls the mixer: no device was found, or the device failed.
    bool isSilent() const { return m_silent.load(); }

private:
    struct Worker;
    SoundEngine& m_engine;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
    std::atomic<bool> m_hasDevice{false};
    std::atomic<bool> m_silent{false};
};

} // namespace orvane::platform
