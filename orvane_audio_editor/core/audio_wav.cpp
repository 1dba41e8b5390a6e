#include "orvane_audio_editor/core/audio_wav.h"

#include "platform/wav/wav_header.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/sound_limits.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QThread>
#include <QtConcurrent>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvane::audio {
namespace {

using ffmpeg::CameraMediaException;

// A piece never holds more samples than this, whatever channel count a file claims.
constexpr qint64 kPieceSamplesMax = qint64(1) << 20;

[[noreturn]] void fail(const QString& sentence) {
    throw CameraMediaException(sentence);
}

[[noreturn]] void failRead(const QString& path, const QString& why) {
    fail(QStringLiteral("Could not read %1: %2.").arg(path, why));
}

// Smallest and largest sample of a run. Written so the loop has no branch per sample: with
// SSE2 eight samples at a time, otherwise a plain min/max the compiler can vectorise.
void minMaxPortable(const qint16* s, qint64 n, int& lo, int& hi) {
    qint64 i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i vmin = _mm_set1_epi16(32767), vmax = _mm_set1_epi16(-32768);
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            vmin = _mm_min_epi16(vmin, v);
            vmax = _mm_max_epi16(vmax, v);
        }
        alignas(16) qint16 a[8], b[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), vmin);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), vmax);
        for (int k = 0; k < 8; ++k) {
            lo = std::min(lo, int(a[k]));
            hi = std::max(hi, int(b[k]));
        }
    }
#endif
    qint16 l = qint16(std::max(lo, -32768)), h = qint16(std::min(hi, 32767));
    for (; i < n; ++i) {
        l = std::min(l, s[i]);
        h = std::max(h, s[i]);
    }
    lo = l;
    hi = h;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ORVANE_PEAKS_AVX2 1
// The same with AVX2, sixteen samples at a time: reading the peaks of a long sound then costs
// little more than reading its bytes.
__attribute__((target("avx2"))) void minMaxAvx2(const qint16* s, qint64 n, int& lo, int& hi) {
    qint64 i = 0;
    if (n >= 16) {
        __m256i vmin = _mm256_set1_epi16(32767), vmax = _mm256_set1_epi16(-32768);
        for (; i + 16 <= n; i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            vmin = _mm256_min_epi16(vmin, v);
            vmax = _mm256_max_epi16(vmax, v);
        }
        // Down to eight lanes, then one instruction finds the least of eight unsigned values:
        // flipping the sign bit orders signed values as unsigned ones, and flipping the other
        // fifteen bits too turns the largest into the least.
        const __m128i mins =
            _mm_min_epi16(_mm256_castsi256_si128(vmin), _mm256_extracti128_si256(vmin, 1));
        const __m128i maxs =
            _mm_max_epi16(_mm256_castsi256_si128(vmax), _mm256_extracti128_si256(vmax, 1));
        const __m128i leastMin = _mm_minpos_epu16(_mm_xor_si128(mins, _mm_set1_epi16(-32768)));
        const __m128i leastMax = _mm_minpos_epu16(_mm_xor_si128(maxs, _mm_set1_epi16(32767)));
        lo = std::min(lo, int(qint16(_mm_extract_epi16(leastMin, 0) ^ 0x8000)));
        hi = std::max(hi, int(qint16(_mm_extract_epi16(leastMax, 0) ^ 0x7FFF)));
    }
    minMaxPortable(s + i, n - i, lo, hi);
}
#endif

void minMax(const qint16* s, qint64 n, int& lo, int& hi) {
#ifdef ORVANE_PEAKS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return minMaxAvx2(s, n, lo, hi);
#endif
    minMaxPortable(s, n, lo, hi);
}

// Where the peaks of a file's samples go: one entry per block of `block` frames.
struct PeakWalk {
    qint64 dataStart = 0;
    qint64 frames = 0;
    int channels = 1;
    qint64 block = 1;
    float* peaks = nullptr;

    // Folds `n` frames starting at frame `first` into the peaks, one block (or the part of it
    // inside these frames) at a time.
    void fold(const qint16* samples, qint64 first, qint64 n) const {
        for (qint64 f = first; f < first + n;) {
            const qint64 entry = f / block;
            const qint64 end = std::min((entry + 1) * block, first + n);
            int lo = 0, hi = 0;
            minMax(samples + (f - first) * channels, (end - f) * channels, lo, hi);
            // -32768 is the one sample whose size needs more than 16 bits: it gives 1.0.
            const float peak = float(std::max(hi, -lo)) / 32768.f;
            peaks[entry] = std::max(peaks[entry], peak);
            f = end;
        }
    }
};

// Reads pieces of the data by their place in the file, so several threads can share one open
// file (and so one file, even if another takes its name meanwhile).
class PieceFile {
public:
    explicit PieceFile(QFile& file) : m_file(file) {}

    // Empty when all `bytes` were read, else why not.
    QString read(qint64 at, char* into, qint64 bytes) {
#if defined(Q_OS_UNIX)
        while (bytes > 0) {
            const ssize_t got = ::pread(m_file.handle(), into, size_t(bytes), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return qt_error_string(errno);
            if (got == 0)
                return QStringLiteral("the file ended early");
            into += got;
            at += got;
            bytes -= got;
        }
        return {};
#else
        std::lock_guard lock(m_mutex);
        if (!m_file.seek(at))
            return m_file.errorString();
        if (m_file.read(into, bytes) != bytes)
            return m_file.errorString();
        return {};
#endif
    }

private:
    QFile& m_file;
#if !defined(Q_OS_UNIX)
    std::mutex m_mutex;
#endif
};

// Every core reads pieces of its own (worker k takes pieces k, k + workers, ...) and finds
// their peaks while the piece is still in its cache: copying the bytes out of the page cache
// is most of the work, and this way no piece travels between cores. The pieces then hold
// whole blocks, so no two workers touch one peak; a block too wide for that is read by one.
class PeakScan {
public:
    PeakScan(QFile& file, const PeakWalk& walk) : m_file(file), m_walk(walk) {
        const qint64 blockSamples = walk.block * walk.channels;
        if (blockSamples <= kPieceSamplesMax) {
            m_pieceFrames = walk.block * std::max<qint64>(1, kSharedPieceSamples / blockSamples);
            const qint64 pieces = (walk.frames + m_pieceFrames - 1) / m_pieceFrames;
            const int cores = std::clamp(QThread::idealThreadCount(), 1, kMostWorkers);
            m_workers = int(std::clamp<qint64>(pieces, 1, cores));
        } else {
            m_pieceFrames = std::max<qint64>(1, kPieceSamplesMax / walk.channels);
            m_workers = 1;
        }
    }

    // Empty when every piece was read, else why one could not be.
    QString run() {
        std::vector<std::thread> helpers;
        std::vector<int> onThisThread{0};
        for (int k = 1; k < m_workers; ++k) {
            try {
                helpers.emplace_back([this, k] { work(k); });
            } catch (const std::system_error&) { // out of threads: its pieces are read here
                onThisThread.push_back(k);
            }
        }
        for (int k : onThisThread)
            work(k);
        for (std::thread& t : helpers)
            t.join();
        return m_error;
    }

private:
    // A quarter megabyte, as measured on an hour of stereo in the page cache: 64 KB pieces
    // took 1.4 times as long, 32 KB ones 1.7 times, and 1 MB ones were no faster.
    static constexpr qint64 kSharedPieceSamples = 131072;
    // Past a few readers the memory, not the cores, sets the pace.
    static constexpr int kMostWorkers = 4;

    void work(int worker) {
        std::vector<qint16> piece(size_t(m_pieceFrames * m_walk.channels));
        const qint64 frameBytes = 2 * qint64(m_walk.channels);
        for (qint64 first = worker * m_pieceFrames; first < m_walk.frames;
             first += m_workers * m_pieceFrames) {
            if (m_failed.load(std::memory_order_relaxed))
                return;
            const qint64 n = std::min(m_pieceFrames, m_walk.frames - first);
            const QString why = m_file.read(m_walk.dataStart + first * frameBytes,
                                            reinterpret_cast<char*>(piece.data()), n * frameBytes);
            if (!why.isEmpty()) {
                std::lock_guard lock(m_errorMutex);
                if (!m_failed.exchange(true))
                    m_error = why;
                return;
            }
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
            for (qint64 i = 0; i < n * m_walk.channels; ++i)
                piece[i] = qFromLittleEndian(piece[i]);
#endif
            m_walk.fold(piece.data(), first, n);
        }
    }

    PieceFile m_file;
    const PeakWalk m_walk;
    qint64 m_pieceFrames = 1;
    int m_workers = 1;
    std::atomic<bool> m_failed{false};
    std::mutex m_errorMutex;
    QString m_error;
};

} // namespace

SoundWav SoundWav::readNow(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not open %1: %2.").arg(path, file.errorString()));

    const platform::WavHeader header = platform::readWavHeader(file);
    if (!header.isWav)
        fail(QStringLiteral("Not a WAV file."));
    if (header.readFailed)
        failRead(path, file.errorString());
    const quint16 channels = header.channels, bits = header.bits;
    const quint32 rate = header.rate;
    const qint64 dataStart = header.dataStart, dataBytes = header.dataBytes;
    if (dataStart < 0 || channels == 0 || rate == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    if (bits != 16)
        fail(QStringLiteral("Not 16-bit sound."));

    const qint64 frames = dataBytes / (2 * qint64(channels));
    // 64-bit throughout: a header may claim any rate, and 2^31 frames at 1 Hz overflow an int.
    const qint64 lengthMs = (frames * 2000 + rate) / (2 * qint64(rate));
    if (const auto why = ffmpeg::soundLimitProblem(rate, std::chrono::milliseconds(lengthMs)))
        fail(*why);
    // No whole frame (an empty data chunk, or fewer bytes than one frame of many channels).
    if (frames == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    const qint64 block = std::max<qint64>(rate / 100, 1);
    SoundWav wav;
    wav.channels = channels;
    wav.rate = rate;
    wav.channelMask = header.channelMask;
    wav.length = edit::TimeMs(lengthMs);
    wav.peaks = QList<float>((frames + block - 1) / block, 0.f);

    const PeakWalk walk{dataStart, frames, channels, block, wav.peaks.data()};
    if (const QString why = PeakScan(file, walk).run(); !why.isEmpty())
        failRead(path, why);
    return wav;
}

QCoro::Task<SoundWav> SoundWav::read(QString path) {
    struct Outcome {
        SoundWav wav;
        std::exception_ptr error;
    };
    // Exceptions do not cross QFuture as themselves, so they travel as a value. The future
    // is a named variable: GCC 12 destroys a capturing lambda made inside a co_await
    // expression twice.
    QFuture<Outcome> future = QtConcurrent::run([path] {
        Outcome o;
        try {
            o.wav = readNow(path);
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
    co_await future;
    Outcome outcome = future.takeResult();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.wav);
}

} // namespace orvane::audio
