#include "platform/sound_engine/wav_source.h"
#include "platform/wav/wav_header.h"

#include "platform/sound_engine/sound_engine.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// The limits of the editor's own reader: a header claiming 1 Hz or 800 kHz is not a sound the
// editor made, and days of it would not be one either.
constexpr qint64 kLowestRate = 1000;
constexpr qint64 kHighestRate = 768000;
constexpr qint64 kLongestSeconds = 24 * 60 * 60;
// A piece is what a voice reads at once: 16384 stereo 16-bit frames (64 kB, 0.37 s at 44.1 kHz)
// keep the reads few and the memory small; frames of many channels or wide samples take fewer.
constexpr int kPieceBytes = 1 << 16;
constexpr int kMostPieceFrames = 16384;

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

std::shared_ptr<WavSource> WavSource::open(const QString& path) {
    std::shared_ptr<WavSource> s(new WavSource);
    s->m_path = path;
    s->m_nativePath = QFile::encodeName(path);
    s->m_fd = ::open(s->m_nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (s->m_fd < 0)
        fail(QStringLiteral("Could not open %1 to play it: %2.").arg(path, qt_error_string(errno)));
    struct stat st;
    if (::fstat(s->m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail(QStringLiteral("Could not read %1.").arg(path));
    s->m_fileSize = qint64(st.st_size);
    s->m_device = quint64(st.st_dev);
    s->m_inode = quint64(st.st_ino);

    // The header is walked through the same open file the voices will read, so a file renamed
    // over this path in between cannot give one file's header to another's sound.
    QFile file;
    if (!file.open(s->m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("Could not read %1.").arg(path));
    const WavHeader header = readWavHeader(file);
    file.close();
    if (!header.isWav)
        fail(QStringLiteral("Not a WAV file."));
    if (header.readFailed)
        fail(QStringLiteral("Could not read %1.").arg(path));
    if (header.formatCutOff)
        fail(QStringLiteral("The WAV file has no sound in it."));
    const quint16 format = header.format, channels = header.channels, bits = header.bits;
    const quint32 rate = header.rate;
    if (header.dataStart < 0 || channels == 0 || rate == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    const bool isFloat = format == kWavFloat;
    if (!(format == kWavPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(isFloat && bits == 32))
        fail(QStringLiteral("This kind of WAV file cannot be played."));
    if (rate < kLowestRate || rate > kHighestRate)
        fail(QStringLiteral("The sound's sample rate of %1 Hz is outside 1,000 to 768,000 Hz.")
                 .arg(rate));
    s->m_channels = channels;
    s->m_rate = int(rate);
    s->m_bits = bits;
    s->m_float = isFloat;
    s->m_frameBytes = bits / 8 * channels;
    s->m_dataStart = header.dataStart;
    s->m_frames = header.dataBytes / s->m_frameBytes;
    if (s->m_frames == 0)
        fail(QStringLiteral("The WAV file has no sound in it."));
    if (s->m_frames > kLongestSeconds * qint64(rate))
        fail(QStringLiteral("The sound is longer than 24 hours."));
    s->m_pieceFrames = std::clamp(kPieceBytes / s->m_frameBytes, 2, kMostPieceFrames);
    s->readAhead(0, s->m_pieceFrames * 2);
    return s;
}

WavSource::~WavSource() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WavSource::unchanged() const {
    struct stat now;
    if (::fstat(m_fd, &now) != 0 || qint64(now.st_size) != m_fileSize)
        return false;
    // A new file renamed over the path, or the path removed: what plays is no longer the file
    // the page names, even though the old one can still be read.
    struct stat named;
    return ::stat(m_nativePath.constData(), &named) == 0 && quint64(named.st_dev) == m_device &&
           quint64(named.st_ino) == m_inode;
}

bool WavSource::read(qint64 first, int count, int keep, char* scratch, qint16* out) const {
    if (first < 0 || count < 0 || count > m_pieceFrames || first + count > m_frames || !unchanged())
        return false;
    const qint64 bytes = qint64(count) * m_frameBytes;
    const qint64 offset = m_dataStart + first * m_frameBytes;
    for (qint64 done = 0; done < bytes;) {
        const ssize_t n = ::pread(m_fd, scratch + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // cut short between the size check and the read, or a read error
        done += n;
    }
    const int width = m_bits / 8;
    const auto* p = reinterpret_cast<const uchar*>(scratch);
    if (m_bits == 16 && !m_float) {
        for (int f = 0; f < count; ++f, p += m_frameBytes)
            for (int c = 0; c < keep; ++c)
                *out++ = qFromLittleEndian<qint16>(p + 2 * c);
    } else {
        for (int f = 0; f < count; ++f, p += m_frameBytes)
            for (int c = 0; c < keep; ++c)
                *out++ = toInt16(p + c * width, m_bits, m_float);
    }
    return true;
}

void WavSource::readAhead(qint64 first, qint64 count) const {
    first = std::clamp<qint64>(first, 0, m_frames);
    count = std::clamp<qint64>(count, 0, m_frames - first);
    if (count > 0)
        ::posix_fadvise(m_fd, off_t(m_dataStart + first * m_frameBytes),
                        off_t(count * m_frameBytes), POSIX_FADV_WILLNEED);
}

} // namespace orvane::platform
