/*
 * Finds a WAV file's format and the place of its sound by hopping from one chunk header to the
 * next. Fields are filled as their chunks are met, and the walk ends at the first "data" chunk, so
 * a format stored after the sound is not seen. Each early return hands back what was gathered so
 * far, which callers judge by the flags and hasSound().
 */
#include "platform/wav/wav_header.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>

namespace orvane::platform {

namespace {
constexpr quint16 kFormatExtensible = 0xFFFE;
} // namespace

WavHeader readWavHeader(QIODevice& file) {
    WavHeader h;
    if (!file.seek(0))
        return h;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return h;
    h.isWav = true;
    const qint64 fileSize = file.size();
    qint64 pos = 12;
    while (fileSize - pos >= 8) {
        char header[8];
        if (!file.seek(pos) || file.read(header, 8) != 8) {
            h.readFailed = true;
            return h;
        }
        const quint32 size = qFromLittleEndian<quint32>(header + 4);
        const QByteArrayView id(header, 4);
        if (id == "fmt ") {
            // The cap keeps the chunk's own claim from deciding how much is read; the fields used
            // below end at byte 26.
            const QByteArray body = file.read(std::min<qint64>(size, 40));
            if (body.size() < 16) {
                h.formatCutOff = true;
                return h;
            }
            const char* b = body.constData();
            h.format = qFromLittleEndian<quint16>(b);
            h.channels = qFromLittleEndian<quint16>(b + 2);
            h.rate = qFromLittleEndian<quint32>(b + 4);
            h.bits = qFromLittleEndian<quint16>(b + 14);
            // The extensible form names its speakers, then the real format in the first two
            // bytes of its sub-format GUID.
            const bool extensible = h.format == kFormatExtensible;
            if (extensible && body.size() >= 24)
                h.channelMask = qFromLittleEndian<quint32>(b + 20);
            if (extensible && body.size() >= 26)
                h.format = qFromLittleEndian<quint16>(b + 24);
        } else if (id == "data") {
            h.dataStart = pos + 8;
            // The loop condition puts the whole chunk header inside the file, so the remainder is
            // not negative.
            h.dataBytes = std::min<qint64>(size, fileSize - h.dataStart);
            return h;
        }
        // An odd body is followed by a pad byte: a body of 5 moves the walk by 14. The sum is
        // 64-bit, so a size near 2^32 cannot wrap and send it backwards.
        pos += 8 + qint64(size) + (size % 2);
    }
    return h;
}

} // namespace orvane::platform
