#pragma once
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvane::platform {

// Thrown by SoundEngine::load with a sentence the user can read.
class SoundEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Handles are plain numbers so they can be kept in page state; 0 is "none". A voice handle
// carries a generation, so a handle kept after its voice ended never reaches a newer voice
// that reuses the slot.
using SoundSource = quint32;
using SoundVoice = quint32;

class SoundOutput;

// Plays WAV files as voices. A source is its open file: each voice reads it a piece at a time
// as it plays (a few hundred kilobytes whatever the sound's length), by resampling (so a relative
// play speed moves the pitch with it) and, when the pitch filter of its source is active, passes
// through its own real-time Rubber Band stretcher whose pitch factor can change while it plays.
//
// All calls except render() come from the UI thread (load() may also run on a worker). They
// never wait for the audio thread: commands go through a lock-free queue that the mixer drains
// at the start of each render, and the audio thread publishes positions and ends through
// atomics. Memory that the mixer may still be reading (a disposed source, a replaced
// stretcher) is freed on the calling side once the mixer has seen the command that let go of
// it, so the render loop neither allocates nor frees.
class SoundEngine {
public:
    static constexpr int kChannels = 2;
    static constexpr int kMaxVoices = 32;
    static constexpr double kMinShift = 0.05;
    static constexpr double kMaxShift = 3.0;
    static constexpr double kMinSpeed = 0.05;
    static constexpr double kMaxSpeed = 8.0;

    explicit SoundEngine(int sampleRate = 44100);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // The engine of this process, the one that init() connects to the audio device.
    static SoundEngine& instance();

    // Starts pulling the mixer from the default audio device; with no device (or one that
    // fails), a silent clock pulls it instead, so voices still advance and end in real time.
    // Calling it again does nothing.
    void init();
    bool isInitialised() const;
    // Whether a real device is being fed (false before init() and on machines without one).
    bool hasDevice() const;
    // True once init() has found no device, or the device failed: voices then advance in
    // silence, and a page that plays should tell the user why nothing is heard. False while
    // the device is still being opened.
    bool playsSilently() const;

    // Opens a WAV file (8, 16, 24 or 32-bit integer or 32-bit float PCM) and reads its header;
    // its sound is read as voices play it. Safe to call from a worker thread. Throws
    // SoundEngineError.
    SoundSource load(const QString& path);
    // Length of a source in seconds; 0 for an unknown source.
    double sourceLength(SoundSource source) const;
    // Voices started from this source afterwards get a pitch-shift stage.
    void activatePitchShift(SoundSource source);
    // Multiplies the voice's pitch by `factor` (clamped to kMinShift..kMaxShift) without
    // changing its speed. Does nothing for a voice whose source has no active pitch filter.
    void setPitchShift(SoundVoice voice, double factor);
    // Starts a voice at the beginning of `source`; 0 for an unknown source or when all
    // voices are busy.
    SoundVoice play(SoundSource source, double volume = 1.0, bool paused = false);
    void seek(SoundVoice voice, double seconds);
    void setPaused(SoundVoice voice, bool paused);
    // 1 is normal speed; 2 plays twice as fast and an octave higher.
    void setRelativePlaySpeed(SoundVoice voice, double speed);
    void setVolume(SoundVoice voice, double volume);
    // False once the voice has played to its end, was stopped or its source disposed.
    bool isValidVoice(SoundVoice voice) const;
    // Why the voice ended early, when it did because its file stopped holding the sound while
    // it played (cut short, written over, replaced or removed): a sentence for the user.
    // Nothing for a voice that played to its end, was stopped, or still plays.
    std::optional<QString> failure(SoundVoice voice) const;
    // Where the voice is in its source, in seconds (0 for an invalid voice).
    double position(SoundVoice voice) const;
    void stop(SoundVoice voice);
    // Ends every voice of the source and frees it.
    void dispose(SoundSource source);

    int sampleRate() const;

    // Mixes the next `frames` frames of all playing voices into `out`, interleaved stereo.
    // This is the audio thread's call; tests call it directly on an engine that was never
    // initialised (then from the same thread as the other calls). Ignored after init().
    void render(float* out, int frames);
    void render(qint16* out, int frames);

private:
    friend class SoundOutput;
    void renderFromOutput(float* out, int frames);
    void renderFromOutput(qint16* out, int frames);
    void shutdownOutput();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orvane::platform
