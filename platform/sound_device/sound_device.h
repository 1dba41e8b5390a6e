#pragma once
#include <QtGlobal>
#include <functional>
#include <memory>

// The default audio device, in a module of its own that the sound engine loads the first time
// something plays: Qt Multimedia and what it brings (the sound server's client, codecs) are a
// dozen libraries the program's first window need not wait for.
namespace orvane::platform {

struct SoundDeviceRequest {
    int sampleRate = 44100;
    int channels = 2;
    // Fills `frames` interleaved 16-bit frames; called on the device's pulling thread.
    std::function<void(qint16* out, int frames)> render;
    // The device stopped with an error after it had started.
    std::function<void()> failed;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
};

} // namespace orvane::platform

// The module's one entry. Opens the default device for `request` and starts pulling; null when
// there is no device, it does not take 16-bit samples at that rate, or it cannot start. Call it,
// and delete the device, on one thread that runs an event loop: the device lives there.
extern "C" orvane::platform::SoundDevice*
orvane_open_sound_device(const orvane::platform::SoundDeviceRequest& request);
inline constexpr const char* kOpenSoundDeviceSymbol = "orvane_open_sound_device";
using OpenSoundDevice = decltype(&orvane_open_sound_device);
