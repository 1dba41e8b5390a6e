/*
 * Turns a WAV file into one block of interleaved 16-bit samples in memory. loadWavSource takes the
 * values from the header, refuses what cannot be played, sizes the buffer from the frame count and
 * only then fills it piece by piece, sending samples that are not 16-bit already through toInt16.
 * Each refusal leaves through fail as a SoundEngineError, so a caller never gets a half-filled
 * WavSource.
 */
#include "platform/sound_engine/wav_source.h"
#include "platform/wav/wav_header.h"

#include "platform/sound_engine/sound_engine.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::platform {
namespace {

// The limits of the editor's own reader: a header claiming 1 Hz or days of sound would
// otherwise make the whole of it be held in memory.
constexpr qint64 kLowestRate = 1000;
constexpr qint64 kHighestRate = 768000;
constexpr qint64 kLongestSeconds = 24 * 60 * 60;

[[noreturn]] void fail(const QString& sentence) {
    throw SoundEngineError(sentence.toStdString());
}

// Needs bits / 8 readable bytes at p. Integers wider than 16 bits keep their top two bytes and
// lose the rest without rounding: 24-bit 0x123456 becomes 0x1234.
qint16 toInt16(const uchar* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        quint32 raw = qFromLittleEndian<quint32>(p);
        std::memcpy(&f, &raw, sizeof f);
        // NaN and the infinities have no integer for lround to return, so they become silence.
        if (!std::isfinite(f))
            return 0;
        // 1.0 scales to 32768, one more than qint16 holds, and is clamped to 32767; 0.5 gives
        // 16384.
        return qint16(std::clamp(std::lround(double(f) * 32768.0), -32768L, 32767L));
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768 and 255 becomes 32512.
        return qint16((int(p[0]) - 128) << 8);
    case 16:
        return qFromLittleEndian<qint16>(p);
    case 24:
        return qint16(qFromLittleEndian<qint16>(p + 1));
    default:
        return qint16(qFromLittleEndian<qint16>(p + 2));
    }
}

} // namespace

WavSource loadWavSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not open %1 to play it: %2.").arg(path, file.errorString()));
    const WavHeader header = readWavHeader(file);
    if (!header.isWav)
        fail(QStringLiteral("Not a WAV file."));
    if (header.readFailed)
        fail(QStringLiteral("Could not read %1.").arg(path));
    if (header.formatCutOff)
        fail(QStringLiteral("The WAV file has no sound in it."));
    const quint16 format = header.format, channels = header.channels, bits = header.bits;
    const quint32 rate = header.rate;
    const qint64 dataStart = header.dataStart, dataBytes = header.dataBytes;
    if (dataStart < 0 || channels == 0 || rate == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    const bool isFloat = format == kWavFloat;
    // toInt16 depends on this check, since its default case takes any other width for a 32-bit
    // integer.
    if (!(format == kWavPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(isFloat && bits == 32))
        fail(QStringLiteral("This kind of WAV file cannot be played."));

    if (rate < kLowestRate || rate > kHighestRate)
        fail(QStringLiteral("The sound's sample rate of %1 Hz is outside 1,000 to 768,000 Hz.")
                 .arg(rate));
    const int bytesPerSample = bits / 8;
    WavSource source;
    source.channels = channels;
    source.sampleRate = int(rate);
    // The division drops an incomplete last frame: 1003 bytes of 16-bit stereo make 250 frames.
    source.frames = dataBytes / (qint64(bytesPerSample) * channels);
    if (source.frames == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    if (source.frames > kLongestSeconds * qint64(rate))
        fail(QStringLiteral("The sound is longer than 24 hours."));
    source.samples.resize(size_t(source.frames) * channels);
    if (!file.seek(dataStart))
        fail(QStringLiteral("Could not read %1.").arg(path));

    // Read in pieces so a long file never needs a second copy of itself in memory.
    constexpr qint64 kPieceSamples = 1 << 18;
    QByteArray piece;
    qint64 done = 0;
    const qint64 total = qint64(source.samples.size());
    while (done < total) {
        // The last piece is shorter: 600,000 samples are read as 262,144 twice and then 75,712.
        const qint64 n = std::min(kPieceSamples, total - done);
        piece.resize(n * bytesPerSample);
        if (file.read(piece.data(), piece.size()) != piece.size())
            fail(QStringLiteral("Could not read %1.").arg(path));
        qint16* dst = source.samples.data() + done;
        if (bits == 16 && !isFloat) {
            for (qint64 i = 0; i < n; ++i)
                dst[i] = qFromLittleEndian<qint16>(piece.constData() + 2 * i);
        } else {
            const auto* p = reinterpret_cast<const uchar*>(piece.constData());
            for (qint64 i = 0; i < n; ++i)
                dst[i] = toInt16(p + i * bytesPerSample, bits, isFloat);
        }
        done += n;
    }
    return source;
}

} // namespace orvane::platform
