#include "orvane_audio_editor/core/audio_wav.h"

#include "platform/wav/wav_header.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/sound_limits.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent>
#include <QtEndian>
#include <algorithm>
#include <exception>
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
        alignas(32) qint16 a[16], b[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(a), vmin);
        _mm256_store_si256(reinterpret_cast<__m256i*>(b), vmax);
        for (int k = 0; k < 16; ++k) {
            lo = std::min(lo, int(a[k]));
            hi = std::max(hi, int(b[k]));
        }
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
    std::vector<qint16> piece(size_t(pieceFrames * channels));
    for (qint64 done = 0; done < frames;) {
        const qint64 n = std::min(pieceFrames, frames - done);
        const qint64 samples = n * channels;
        const qint64 bytes = samples * 2;
        if (file.read(reinterpret_cast<char*>(piece.data()), bytes) != bytes)
            failRead(file);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        for (qint64 i = 0; i < samples; ++i)
            piece[size_t(i)] = qFromLittleEndian(piece[size_t(i)]);
#endif
        // Walk the piece one peak block (or the part of it inside this piece) at a time.
        for (qint64 f = done; f < done + n;) {
            const qint64 entry = f / block;
            const qint64 end = std::min((entry + 1) * block, done + n);
            int lo = 0, hi = 0;
            minMax(piece.data() + (f - done) * channels, (end - f) * channels, lo, hi);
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
