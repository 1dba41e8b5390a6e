#include "platform/sound_engine/sound_engine.h"

#include "platform/sound_engine/sound_output.h"
#include "platform/sound_engine/wav_source.h"

#include <rubberband/RubberBandStretcher.h>

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace orvane::platform {
namespace {

using RubberBand::RubberBandStretcher;

// Frames the mixer works on at once; also the largest block a stretcher is ever fed.
constexpr int kBlock = 1024;
constexpr int kQueueSize = 4096;
// Frames over which a voice's stretcher, restarted in its fast pitch mode, fades in over the
// consistent mode's own continuation (about 12 ms at 44.1 kHz).
constexpr int kSettleFade = 512;

struct Command {
    enum Type : quint8 { Start, Stop, Seek, Pause, Speed, Volume, Shift, Dispose };
    Type type = Stop;
    quint8 slot = 0;
    bool flag = false;
    quint32 generation = 0;
    quint64 serial = 0;
    double value = 0;
    double value2 = 0;
    const WavSource* source = nullptr;
    RubberBandStretcher* stretcher = nullptr;
    struct VoiceBuffer* buffer = nullptr;
};

// One producer (callers serialise through the engine's mutex), one consumer (the mixer).
class CommandQueue {
public:
    bool push(const Command& c) {
        const size_t head = m_head.load(std::memory_order_relaxed);
        const size_t next = (head + 1) % kQueueSize;
        if (next == m_tail.load(std::memory_order_acquire))
            return false;
        m_items[head] = c;
        m_head.store(next, std::memory_order_release);
        return true;
    }
    bool pop(Command& c) {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        c = m_items[tail];
        m_tail.store((tail + 1) % kQueueSize, std::memory_order_release);
        return true;
    }

private:
    std::array<Command, kQueueSize> m_items;
    alignas(64) std::atomic<size_t> m_head{0};
    alignas(64) std::atomic<size_t> m_tail{0};
};

// Where a voice keeps the piece of its source it reads from: the samples of its own channels, and
// the file's bytes they were converted from. Made on the callers' side, as the mixer never
// allocates.
struct VoiceBuffer {
    std::vector<char> scratch;
    std::vector<qint16> samples;
};

// The mixer's own view of a voice; touched only by the rendering thread.
struct Voice {
    bool active = false;
    bool paused = false;
    quint32 generation = 0;
    const WavSource* source = nullptr;
    RubberBandStretcher* stretcher = nullptr;
    VoiceBuffer* buffer = nullptr;
    qint64 pieceStart = 0; // the source frames the buffer holds
    qint64 pieceEnd = 0;
    bool failed = false; // the file stopped holding the sound while the voice read it
    int channels = 1;    // channels the voice produces: 1 or 2
    double readPos = 0;  // source frames, where resampling reads next
    double heardPos = 0; // source frames, what has come out of the voice so far
    double speed = 1;
    double step = 1; // source frames per output frame
    float volume = 1;
    float gain = 1; // the volume reached so far; ramps to `volume` over one block
    qint64 padLeft = 0;
    qint64 discardLeft = 0;
    bool consistent = false; // the stretcher in its consistent pitch mode
    bool sounded = false;    // has played since its start or last seek
    qint64 steadyFrames = 0; // played since the pitch last came to, left or crossed 1
    int fadeDone = kSettleFade;
    std::array<std::vector<float>, 2> in;
    std::array<std::vector<float>, 2> out;
    std::array<std::vector<float>, 2> fade; // the consistent mode's last frames, faded out
};

// Published by the mixer, read by the callers.
struct VoiceStatus {
    std::atomic<double> position{0};
    std::atomic<quint32> endedGeneration{0};
    std::atomic<quint32> failedGeneration{0};
};

// The callers' view of a voice slot.
struct Slot {
    bool inUse = false;
    quint32 generation = 0;
    SoundSource source = 0;
    quint64 seekSerial = 0;
    double seekPosition = 0;
    std::unique_ptr<RubberBandStretcher> stretcher;
    int stretcherChannels = 0;
    std::unique_ptr<VoiceBuffer> buffer;
    QString path; // of the source, for the sentence when it fails
};

struct SourceEntry {
    std::shared_ptr<WavSource> data;
    bool pitchShift = false;
};

using Retired = std::variant<std::shared_ptr<WavSource>, std::unique_ptr<RubberBandStretcher>,
                             std::unique_ptr<VoiceBuffer>>;

SoundVoice makeHandle(int slot, quint32 generation) {
    return (generation << 8) | quint32(slot);
}
int slotOf(SoundVoice voice) {
    return int(voice & 0xFF);
}
quint32 generationOf(SoundVoice voice) {
    return voice >> 8;
}

} // namespace

struct SoundEngine::Impl {
    explicit Impl(int rate) : sampleRate(rate) {
        for (auto& v : voices)
            for (int c = 0; c < 2; ++c) {
                v.in[c].assign(kBlock, 0.f);
                v.out[c].assign(kBlock, 0.f);
                v.fade[c].assign(kSettleFade, 0.f);
            }
    }

    int sampleRate;

    // Caller side, guarded by `mutex` (the mixer never takes it).
    mutable std::mutex mutex;
    std::map<SoundSource, SourceEntry> sources;
    SoundSource nextSource = 1;
    std::array<Slot, kMaxVoices> voiceSlots;
    quint64 serial = 0;
    std::vector<std::pair<quint64, Retired>> retired;
    std::deque<Command> waiting;

    // Between both sides.
    CommandQueue queue;
    std::atomic<quint64> appliedSerial{0};
    std::array<VoiceStatus, kMaxVoices> status;
    std::atomic<bool> outputRunning{false};

    // Mixer side.
    std::array<Voice, kMaxVoices> voices;
    quint64 drained = 0;
    std::vector<float> mixScratch = std::vector<float>(size_t(kBlock) * kChannels);

    // Output device layer, made by init().
    std::unique_ptr<SoundOutput> output;

    // ---- caller side -------------------------------------------------------------------

    const Slot* liveSlot(SoundVoice voice) const {
        const int s = slotOf(voice);
        if (voice == 0 || s >= kMaxVoices)
            return nullptr;
        const Slot& slot = voiceSlots[size_t(s)];
        if (!slot.inUse || slot.generation != generationOf(voice) ||
            status[size_t(s)].endedGeneration.load(std::memory_order_acquire) == slot.generation)
            return nullptr;
        return &slot;
    }
    Slot* liveSlot(SoundVoice voice) {
        return const_cast<Slot*>(std::as_const(*this).liveSlot(voice));
    }

    // Never waits for the mixer: the caller is the UI thread, and a stalled device must not
    // freeze the window. What the queue cannot take waits here, in order, and goes in on the
    // next call; of commands that only set a value the newest replaces one still waiting.
    quint64 send(Command c) {
        c.serial = ++serial;
        flushWaiting();
        if (waiting.empty() && queue.push(c))
            return c.serial;
        // Nobody drains the queue before init() unless render() is called: make room here.
        if (!outputRunning.load()) {
            drainCommands();
            publish();
            flushWaiting();
            if (waiting.empty() && queue.push(c))
                return c.serial;
        }
        if (!waiting.empty() && setsAValue(c.type) && waiting.back().type == c.type &&
            waiting.back().slot == c.slot && waiting.back().generation == c.generation)
            waiting.back() = c;
        else
            waiting.push_back(c);
        return c.serial;
    }

    void flushWaiting() {
        while (!waiting.empty() && queue.push(waiting.front()))
            waiting.pop_front();
    }

    static bool setsAValue(Command::Type type) {
        return type == Command::Seek || type == Command::Pause || type == Command::Speed ||
               type == Command::Volume || type == Command::Shift;
    }

    void retire(Retired r) { retired.emplace_back(serial, std::move(r)); }

    void collect() {
        const quint64 applied = appliedSerial.load(std::memory_order_acquire);
        std::erase_if(retired, [applied](const auto& r) { return r.first <= applied; });
    }

    // ---- mixer side --------------------------------------------------------------------

    void drainCommands() {
        Command c;
        while (queue.pop(c)) {
            apply(c);
            drained = c.serial;
        }
    }

    // Callers read a voice's position only once this says the commands before it were
    // applied, so it is stored after the positions.
    void publish() {
        for (size_t s = 0; s < voices.size(); ++s)
            if (voices[s].active)
                status[s].position.store(voices[s].heardPos / voices[s].source->sampleRate(),
                                         std::memory_order_relaxed);
        appliedSerial.store(drained, std::memory_order_release);
    }

    void restartStretcher(Voice& v) {
        if (!v.stretcher)
            return;
        v.stretcher->reset();
        v.sounded = false;
        if (v.consistent) {
            v.stretcher->setPitchOption(RubberBandStretcher::OptionPitchHighSpeed);
            v.consistent = false;
        }
        v.padLeft = qint64(v.stretcher->getPreferredStartPad());
        v.discardLeft = qint64(v.stretcher->getStartDelay());
        v.fadeDone = kSettleFade;
    }

    // The consistent mode costs about twice the fast one, so a pitch that has kept to one side
    // of 1 for a quarter of a second goes back to the fast mode, even while it is still moved. That
    // moves where Rubber Band resamples, which would jump; so the stretcher's next frames in the
    // old mode are kept, the stretcher restarts in the fast mode at the heard position, and its
    // first frames fade in over them.
    void settlePitch(Voice& v) {
        stretch(v, kSettleFade);
        for (int c = 0; c < v.channels; ++c)
            std::copy_n(v.out[size_t(c)].begin(), kSettleFade, v.fade[size_t(c)].begin());
        restartStretcher(v);
        // The new stretcher's start pad is the sound just before the heard position rather
        // than silence: it then begins in the middle of the sound, with no onset to sharpen
        // into a click while the pitch is still being moved.
        const qint64 warm = std::min(v.padLeft, qint64(v.heardPos / v.step));
        v.padLeft -= warm;
        v.readPos = v.heardPos - double(warm) * v.step;
        v.fadeDone = 0;
    }

    void crossFade(Voice& v, int n) {
        const int k = std::min(n, kSettleFade - v.fadeDone);
        for (int c = 0; c < v.channels; ++c) {
            float* o = v.out[size_t(c)].data();
            const float* f = v.fade[size_t(c)].data() + v.fadeDone;
            for (int i = 0; i < k; ++i) {
                const float w = float(v.fadeDone + i + 1) / float(kSettleFade);
                o[i] = f[i] + w * (o[i] - f[i]);
            }
        }
        v.fadeDone += k;
    }

    static int sideOfOne(double pitch) { return pitch > 1.0 ? 1 : pitch < 1.0 ? -1 : 0; }

    void end(int s, Voice& v) {
        v.active = false;
        if (v.failed)
            status[size_t(s)].failedGeneration.store(v.generation, std::memory_order_relaxed);
        status[size_t(s)].endedGeneration.store(v.generation, std::memory_order_release);
    }

    void apply(const Command& c) {
        Voice& v = voices[c.slot];
        if (c.type == Command::Dispose) {
            for (size_t s = 0; s < voices.size(); ++s)
                if (voices[s].active && voices[s].source == c.source)
                    end(int(s), voices[s]);
            return;
        }
        if (c.type == Command::Start) {
            v.active = true;
            v.generation = c.generation;
            v.source = c.source;
            v.stretcher = c.stretcher;
            v.buffer = c.buffer;
            v.pieceStart = v.pieceEnd = 0;
            v.failed = false;
            v.channels = std::min(c.source->channels(), 2);
            v.paused = c.flag;
            v.readPos = v.heardPos = 0;
            v.speed = 1;
            v.step = double(c.source->sampleRate()) / sampleRate;
            v.volume = v.gain = float(c.value);
            if (v.stretcher)
                v.stretcher->setPitchScale(c.value2);
            restartStretcher(v);
            return;
        }
        if (!v.active || v.generation != c.generation)
            return;
        switch (c.type) {
        case Command::Stop:
            end(c.slot, v);
            break;
        case Command::Seek:
            v.readPos = v.heardPos =
                std::clamp(c.value * v.source->sampleRate(), 0.0, double(v.source->frames()));
            restartStretcher(v);
            break;
        case Command::Pause:
            v.paused = c.flag;
            break;
        case Command::Speed:
            v.speed = c.value;
            v.step = c.value * v.source->sampleRate() / sampleRate;
            break;
        case Command::Volume:
            v.volume = float(c.value);
            break;
        case Command::Shift:
            if (v.stretcher) {
                // A pitch that moves while the voice plays must not jump. The fast mode
                // resamples before stretching above a pitch of 1, after it below 1 and not at
                // all at 1, and restarts its resampler when that changes: a move that keeps to
                // one side of 1 glides, one that reaches, leaves or crosses 1 would jump. Only
                // those take the consistent mode (which resamples always, at twice the cost),
                // until the pitch has kept to one side for a while or the voice restarts; so a
                // slider dragged on one side costs what a pitch set once does. A voice that has
                // not played since it restarted has nothing to jump from.
                const double before = v.stretcher->getPitchScale();
                const bool crosses = sideOfOne(before) != sideOfOne(c.value);
                if (crosses && !v.paused && v.sounded && !v.consistent) {
                    v.stretcher->setPitchOption(RubberBandStretcher::OptionPitchHighConsistency);
                    v.consistent = true;
                }
                if (crosses)
                    v.steadyFrames = 0;
                v.stretcher->setPitchScale(c.value);
            }
            break;
        default:
            break;
        }
    }

    // Makes the voice's buffer hold the source's frames `first` up to, not including, `need`,
    // reading the piece that starts at `first` when it does not. False once the file failed.
    bool hold(Voice& v, qint64 first, qint64 need) {
        if (first >= v.pieceStart && need <= v.pieceEnd)
            return true;
        if (v.failed)
            return false;
        const WavSource& src = *v.source;
        const int count = int(std::min<qint64>(src.pieceFrames(), src.frames() - first));
        if (!src.read(first, count, v.channels, v.buffer->scratch.data(),
                      v.buffer->samples.data())) {
            v.failed = true;
            v.pieceStart = v.pieceEnd = 0;
            return false;
        }
        v.pieceStart = first;
        v.pieceEnd = first + count;
        // What comes next is read by the system while this piece plays.
        src.readAhead(v.pieceEnd, 2 * qint64(src.pieceFrames()));
        return true;
    }

    // Resamples the next `n` output frames of the source into `dst` (one array per voice
    // channel) by linear interpolation; silence past the end, after the file failed and while
    // the stretcher's start pad is fed.
    void resample(Voice& v, float* const* dst, int n) {
        int i = 0;
        for (; i < n && v.padLeft > 0; ++i, --v.padLeft)
            for (int c = 0; c < v.channels; ++c)
                dst[c][i] = 0.f;
        const WavSource& src = *v.source;
        const qint64 frames = src.frames();
        const qint64 last = frames - 1;
        const int vc = v.channels;
        constexpr float kScale = 1.f / 32768.f;
        // At the source's own rate and on a whole frame there is nothing to interpolate: the
        // samples are only converted, a piece at a time.
        if (v.step == 1.0 && v.readPos == std::floor(v.readPos)) {
            qint64 f = qint64(v.readPos);
            while (i < n && f < frames && hold(v, f, f + 1)) {
                const int k = int(std::min<qint64>(v.pieceEnd - f, n - i));
                const qint16* a = v.buffer->samples.data() + (f - v.pieceStart) * vc;
                for (int j = 0; j < k; ++j, a += vc)
                    for (int c = 0; c < vc; ++c)
                        dst[c][i + j] = float(a[c]) * kScale;
                i += k;
                f += k;
            }
            v.readPos = double(f);
        }
        for (; i < n; ++i) {
            const qint64 f = qint64(v.readPos);
            if (f > last || !hold(v, f, std::min(f + 2, frames))) {
                for (; i < n; ++i)
                    for (int c = 0; c < vc; ++c)
                        dst[c][i] = 0.f;
                break;
            }
            const float t = float(v.readPos - double(f));
            const qint16* a = v.buffer->samples.data() + (f - v.pieceStart) * vc;
            const qint16* b = f < last ? a + vc : a;
            for (int c = 0; c < vc; ++c)
                dst[c][i] = (float(a[c]) + t * float(b[c] - a[c])) * kScale;
            v.readPos += v.step;
        }
    }

    // Fills v.out with the next `n` frames of the voice through its stretcher.
    void stretch(Voice& v, int n) {
        RubberBandStretcher& st = *v.stretcher;
        float* inPtr[2] = {v.in[0].data(), v.in[1].data()};
        int produced = 0;
        for (int guard = 0; produced < n && guard < 256; ++guard) {
            const int avail = st.available();
            if (avail > 0) {
                float* outPtr[2] = {v.out[0].data() + produced, v.out[1].data() + produced};
                if (v.discardLeft > 0) {
                    // The stretcher's start delay: drop it so the output lines up with the
                    // input and a shift keeps the sound's length.
                    const int k = int(std::min<qint64>({avail, v.discardLeft, n - produced}));
                    st.retrieve(outPtr, size_t(k));
                    v.discardLeft -= k;
                } else {
                    const int k = std::min(avail, n - produced);
                    st.retrieve(outPtr, size_t(k));
                    produced += k;
                }
                continue;
            }
            const int want = std::clamp(int(st.getSamplesRequired()), 1, kBlock);
            resample(v, inPtr, want);
            st.process(inPtr, size_t(want), false);
        }
        for (int c = 0; c < v.channels; ++c)
            std::fill(v.out[size_t(c)].begin() + produced, v.out[size_t(c)].begin() + n, 0.f);
    }

    void mixBlock(float* out, int n) {
        std::fill(out, out + n * kChannels, 0.f);
        for (size_t s = 0; s < voices.size(); ++s) {
            Voice& v = voices[s];
            if (!v.active || v.paused)
                continue;
            float* outPtr[2] = {v.out[0].data(), v.out[1].data()};
            if (v.stretcher) {
                if (v.consistent && v.steadyFrames >= sampleRate / 4)
                    settlePitch(v);
                stretch(v, n);
                if (v.fadeDone < kSettleFade)
                    crossFade(v, n);
                v.steadyFrames += n;
            } else {
                resample(v, outPtr, n);
            }
            v.sounded = true;
            const float* left = v.out[0].data();
            const float* right = v.channels > 1 ? v.out[1].data() : left;
            const float g0 = v.gain;
            const float dg = (v.volume - g0) / float(n);
            for (int i = 0; i < n; ++i) {
                const float g = g0 + dg * float(i + 1);
                out[2 * i] += left[i] * g;
                out[2 * i + 1] += right[i] * g;
            }
            v.gain = v.volume;
            v.heardPos += v.step * n;
            if (v.failed) {
                end(int(s), v);
            } else if (v.heardPos >= double(v.source->frames())) {
                v.heardPos = double(v.source->frames());
                end(int(s), v);
            }
        }
    }

    void renderFloat(float* out, int frames) {
        drainCommands();
        for (int done = 0; done < frames;) {
            const int n = std::min(kBlock, frames - done);
            mixBlock(out + done * kChannels, n);
            done += n;
        }
        publish();
    }

    void renderInt16(qint16* out, int frames) {
        for (int done = 0; done < frames;) {
            const int n = std::min(kBlock, frames - done);
            renderFloat(mixScratch.data(), n);
            for (int i = 0; i < n * kChannels; ++i) {
                const float x = std::clamp(mixScratch[size_t(i)], -1.f, 1.f) * 32767.f;
                out[done * kChannels + i] = qint16(std::lrint(x));
            }
            done += n;
        }
    }
};

SoundEngine::SoundEngine(int sampleRate) : d(std::make_unique<Impl>(sampleRate)) {}

SoundEngine::~SoundEngine() {
    // The output thread renders through `d`; it must be gone before anything else goes.
    shutdownOutput();
}

namespace {
std::atomic<SoundEngine*> processEngine{nullptr};
}

SoundEngine& SoundEngine::instance() {
    static SoundEngine engine;
    processEngine = &engine;
    return engine;
}

void SoundEngine::init() {
    std::lock_guard lock(d->mutex);
    if (d->output)
        return;
    d->output = std::make_unique<SoundOutput>(*this);
    d->outputRunning = true;
    d->output->start();
    // The device layer must stop while Qt still stands, not at static destruction.
    if (this == processEngine.load())
        qAddPostRoutine([] { instance().shutdownOutput(); });
}

bool SoundEngine::isInitialised() const {
    std::lock_guard lock(d->mutex);
    return d->output != nullptr;
}

bool SoundEngine::hasDevice() const {
    std::lock_guard lock(d->mutex);
    return d->output && d->output->hasDevice();
}

bool SoundEngine::playsSilently() const {
    std::lock_guard lock(d->mutex);
    return d->output && d->output->isSilent();
}

int SoundEngine::sampleRate() const {
    return d->sampleRate;
}

SoundSource SoundEngine::load(const QString& path) {
    std::shared_ptr<WavSource> data = WavSource::open(path);
    std::lock_guard lock(d->mutex);
    const SoundSource id = d->nextSource++;
    d->sources[id] = SourceEntry{std::move(data), false};
    return id;
}

double SoundEngine::sourceLength(SoundSource source) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->sources.find(source);
    if (it == d->sources.end())
        return 0;
    return double(it->second.data->frames()) / it->second.data->sampleRate();
}

void SoundEngine::activatePitchShift(SoundSource source) {
    std::lock_guard lock(d->mutex);
    const auto it = d->sources.find(source);
    if (it != d->sources.end())
        it->second.pitchShift = true;
}

SoundVoice SoundEngine::play(SoundSource source, double volume, bool paused) {
    std::lock_guard lock(d->mutex);
    d->collect();
    const auto it = d->sources.find(source);
    if (it == d->sources.end())
        return 0;
    int free = -1;
    for (int s = 0; s < kMaxVoices && free < 0; ++s)
        if (!d->liveSlot(makeHandle(s, d->voiceSlots[size_t(s)].generation)))
            free = s;
    if (free < 0)
        return 0;
    Slot& slot = d->voiceSlots[size_t(free)];
    const WavSource* data = it->second.data.get();
    const int channels = std::min(data->channels(), 2);
    // The mixer may use the slot's old stretcher until it sees the start below.
    std::unique_ptr<RubberBandStretcher> replaced;
    if (it->second.pitchShift && (!slot.stretcher || slot.stretcherChannels != channels)) {
        replaced = std::move(slot.stretcher);
        using S = RubberBandStretcher;
        // The faster (R2) engine: a fraction of the finer engine's CPU and a shorter delay,
        // which is what a preview that follows a slider needs. The fast pitch mode skips the
        // resampler at a pitch of 1 and costs half as much elsewhere; the voice turns to the
        // consistent mode only while its pitch is moved as it plays.
        slot.stretcher = std::make_unique<S>(size_t(d->sampleRate), size_t(channels),
                                             S::OptionProcessRealTime | S::OptionEngineFaster |
                                                 S::OptionPitchHighSpeed | S::OptionThreadingNever);
        slot.stretcher->setMaxProcessSize(kBlock);
        slot.stretcherChannels = channels;
    }
    std::unique_ptr<VoiceBuffer> oldBuffer;
    if (!slot.buffer || slot.buffer->scratch.size() < size_t(data->pieceBytes()) ||
        slot.buffer->samples.size() < size_t(data->pieceFrames()) * 2) {
        oldBuffer = std::move(slot.buffer);
        slot.buffer = std::make_unique<VoiceBuffer>();
        slot.buffer->scratch.resize(size_t(data->pieceBytes()));
        slot.buffer->samples.resize(size_t(data->pieceFrames()) * 2);
    }
    slot.generation = (slot.generation + 1) & 0xFFFFFF;
    if (slot.generation == 0)
        slot.generation = 1;
    slot.inUse = true;
    slot.source = source;
    slot.path = data->path();
    slot.seekPosition = 0;
    Command c;
    c.type = Command::Start;
    c.slot = quint8(free);
    c.generation = slot.generation;
    c.source = data;
    c.stretcher = it->second.pitchShift ? slot.stretcher.get() : nullptr;
    c.buffer = slot.buffer.get();
    c.value = std::isfinite(volume) ? std::max(volume, 0.0) : 1.0;
    c.value2 = 1.0;
    c.flag = paused;
    slot.seekSerial = d->send(c);
    if (replaced)
        d->retire(std::move(replaced));
    if (oldBuffer)
        d->retire(std::move(oldBuffer));
    return makeHandle(free, slot.generation);
}

namespace {
Command voiceCommand(Command::Type type, SoundVoice voice, double value = 0, bool flag = false) {
    Command c;
    c.type = type;
    c.slot = quint8(slotOf(voice));
    c.generation = generationOf(voice);
    c.value = value;
    c.flag = flag;
    return c;
}
} // namespace

void SoundEngine::setPitchShift(SoundVoice voice, double factor) {
    if (!std::isfinite(factor))
        return;
    std::lock_guard lock(d->mutex);
    if (d->liveSlot(voice))
        d->send(voiceCommand(Command::Shift, voice, std::clamp(factor, kMinShift, kMaxShift)));
}

void SoundEngine::seek(SoundVoice voice, double seconds) {
    if (!std::isfinite(seconds))
        return;
    std::lock_guard lock(d->mutex);
    Slot* slot = d->liveSlot(voice);
    if (!slot)
        return;
    const WavSource& data = *d->sources[slot->source].data;
    const double length = double(data.frames()) / data.sampleRate();
    slot->seekPosition = std::clamp(seconds, 0.0, length);
    slot->seekSerial = d->send(voiceCommand(Command::Seek, voice, seconds));
}

void SoundEngine::setPaused(SoundVoice voice, bool paused) {
    std::lock_guard lock(d->mutex);
    if (d->liveSlot(voice))
        d->send(voiceCommand(Command::Pause, voice, 0, paused));
}

void SoundEngine::setRelativePlaySpeed(SoundVoice voice, double speed) {
    if (!std::isfinite(speed))
        return;
    std::lock_guard lock(d->mutex);
    if (d->liveSlot(voice))
        d->send(voiceCommand(Command::Speed, voice, std::clamp(speed, kMinSpeed, kMaxSpeed)));
}

void SoundEngine::setVolume(SoundVoice voice, double volume) {
    if (!std::isfinite(volume))
        return;
    std::lock_guard lock(d->mutex);
    if (d->liveSlot(voice))
        d->send(voiceCommand(Command::Volume, voice, std::max(volume, 0.0)));
}

std::optional<QString> SoundEngine::failure(SoundVoice voice) const {
    std::lock_guard lock(d->mutex);
    const int s = slotOf(voice);
    if (voice == 0 || s >= kMaxVoices)
        return std::nullopt;
    const Slot& slot = d->voiceSlots[size_t(s)];
    if (slot.generation != generationOf(voice) ||
        d->status[size_t(s)].failedGeneration.load(std::memory_order_acquire) !=
            generationOf(voice))
        return std::nullopt;
    return QStringLiteral("The sound stopped playing: its file %1 was cut short, replaced or "
                          "removed while it played.")
        .arg(slot.path);
}

bool SoundEngine::isValidVoice(SoundVoice voice) const {
    std::lock_guard lock(d->mutex);
    return d->liveSlot(voice) != nullptr;
}

double SoundEngine::position(SoundVoice voice) const {
    std::lock_guard lock(d->mutex);
    // Polled by the play line: commands that waited for room go in as the mixer drains.
    d->flushWaiting();
    const Slot* slot = d->liveSlot(voice);
    if (!slot)
        return 0;
    // Until the mixer has applied the last start or seek, its published position is older
    // than what the caller asked for.
    if (d->appliedSerial.load(std::memory_order_acquire) < slot->seekSerial)
        return slot->seekPosition;
    return d->status[size_t(slotOf(voice))].position.load(std::memory_order_relaxed);
}

void SoundEngine::stop(SoundVoice voice) {
    std::lock_guard lock(d->mutex);
    Slot* slot = d->liveSlot(voice);
    if (!slot)
        return;
    slot->inUse = false;
    d->send(voiceCommand(Command::Stop, voice));
}

void SoundEngine::dispose(SoundSource source) {
    std::lock_guard lock(d->mutex);
    const auto it = d->sources.find(source);
    if (it == d->sources.end())
        return;
    for (auto& slot : d->voiceSlots)
        if (slot.source == source)
            slot.inUse = false;
    Command c;
    c.type = Command::Dispose;
    c.source = it->second.data.get();
    d->send(c);
    d->retire(std::move(it->second.data));
    d->sources.erase(it);
    d->collect();
}

void SoundEngine::render(float* out, int frames) {
    if (d->outputRunning.load()) {
        qWarning("sound engine: render() called while the device output runs");
        std::fill(out, out + frames * kChannels, 0.f);
        return;
    }
    d->renderFloat(out, frames);
}

void SoundEngine::render(qint16* out, int frames) {
    if (d->outputRunning.load()) {
        qWarning("sound engine: render() called while the device output runs");
        std::fill(out, out + frames * kChannels, qint16(0));
        return;
    }
    d->renderInt16(out, frames);
}

void SoundEngine::renderFromOutput(float* out, int frames) {
    d->renderFloat(out, frames);
}

void SoundEngine::renderFromOutput(qint16* out, int frames) {
    d->renderInt16(out, frames);
}

void SoundEngine::shutdownOutput() {
    std::unique_ptr<SoundOutput> output;
    {
        std::lock_guard lock(d->mutex);
        output = std::move(d->output);
    }
    output.reset();
    d->outputRunning = false;
}

} // namespace orvane::platform
