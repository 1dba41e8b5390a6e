#include "orvane_audio_editor/core/audio_wav.h"

#include "platform/wav/wav_header.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/sound_limits.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <semaphore>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvane::audio {
namespace {

using ffmpeg::CameraMediaException;

constexpr qint64 kPieceFrames = 65536;
// A piece never holds more samples than this, whatever channel count a file claims.
constexpr qint64 kPieceSamplesMax = qint64(1) << 20;

[[noreturn]] void fail(const QString& sentence) {
    throw CameraMediaException(sentence);
}

[[noreturn]] void failRead(const QFile& file) {
    fail(QStringLiteral("Could not read %1: %2.").arg(file.fileName(), file.errorString()));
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

// Reads a file's pieces on a second thread while the caller finds the peaks of the piece
// before: copying the bytes out of the page cache is most of the work, and the two then
// overlap. A ring of three pieces keeps the reader one piece ahead without waiting.
class PieceReader {
public:
    PieceReader(QFile& file, qint64 pieceBytes, qint64 totalBytes)
        : m_file(file), m_pieceBytes(pieceBytes), m_totalBytes(totalBytes) {
        for (auto& piece : m_pieces)
            piece.resize(size_t(pieceBytes / 2));
        m_thread = std::thread([this] { run(); });
    }
    ~PieceReader() {
        m_stop.store(true);
        m_free.release(kRing); // a reader waiting for room wakes and sees the stop
        m_thread.join();
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece, in order, each `pieceBytes` long but the last; nullptr when the file
    // could not be read. Valid until the following call.
    qint16* next() {
        if (m_taken > 0)
            m_free.release();
        m_filled.acquire();
        const size_t slot = size_t(m_taken++ % kRing);
        return m_ok[slot] ? m_pieces[slot].data() : nullptr;
    }

private:
    static constexpr int kRing = 3;

    void run() {
        for (qint64 at = 0, index = 0; at < m_totalBytes; at += m_pieceBytes, ++index) {
            m_free.acquire();
            if (m_stop.load())
                return;
            const size_t slot = size_t(index % kRing);
            const qint64 bytes = std::min(m_pieceBytes, m_totalBytes - at);
            m_ok[slot] =
                m_file.read(reinterpret_cast<char*>(m_pieces[slot].data()), bytes) == bytes;
            m_filled.release();
            if (!m_ok[slot])
                return;
        }
    }

    QFile& m_file;
    const qint64 m_pieceBytes, m_totalBytes;
    std::array<std::vector<qint16>, kRing> m_pieces;
    std::array<bool, kRing> m_ok{};
    std::counting_semaphore<> m_free{kRing};
    std::counting_semaphore<> m_filled{0};
    std::atomic<bool> m_stop{false};
    qint64 m_taken = 0;
    std::thread m_thread;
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
        failRead(file);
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
    wav.length = edit::TimeMs(lengthMs);
    wav.peaks = QList<float>((frames + block - 1) / block, 0.f);
    float* peaks = wav.peaks.data();

    if (!file.seek(dataStart))
        failRead(file);
    const qint64 pieceFrames = std::clamp<qint64>(kPieceSamplesMax / channels, 1, kPieceFrames);
    PieceReader reader(file, pieceFrames * channels * 2, frames * channels * 2);
    for (qint64 done = 0; done < frames;) {
        const qint64 n = std::min(pieceFrames, frames - done);
        qint16* piece = reader.next();
        if (!piece)
            failRead(file);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        for (qint64 i = 0; i < n * channels; ++i)
            piece[i] = qFromLittleEndian(piece[i]);
#endif
        // Walk the piece one peak block (or the part of it inside this piece) at a time.
        for (qint64 f = done; f < done + n;) {
            const qint64 entry = f / block;
            const qint64 end = std::min((entry + 1) * block, done + n);
            int lo = 0, hi = 0;
            minMax(piece + (f - done) * channels, (end - f) * channels, lo, hi);
            // -32768 is the one sample whose size needs more than 16 bits: it gives 1.0.
            const float peak = float(std::max(hi, -lo)) / 32768.f;
            peaks[entry] = std::max(peaks[entry], peak);
            f = end;
        }
        done += n;
    }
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
