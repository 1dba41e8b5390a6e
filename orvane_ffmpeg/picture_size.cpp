/*
 * Finds a picture's width and height from its header bytes, without decoding it. The first 32
 * bytes select the format by signature and hold the size for PNG, GIF, BMP and WebP; a JPEG needs
 * a further walk through the open file. Sizes come back as width, then height, and an unknown or
 * too short header gives nothing.
 */
#include "orvane_ffmpeg/picture_size.h"

#include "orvane_ffmpeg/work_files.h"

#include <QByteArray>
#include <QFile>

namespace orvane::ffmpeg {

namespace {

// The quint8 cast keeps bytes from 0x80 up from being sign-extended over the value. Bytes 04 38
// give 1080.
qint64 bigEndian(const QByteArray& b, qsizetype at, int bytes) {
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

qint64 littleEndian(const QByteArray& b, qsizetype at, int bytes) {
    qint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

using Size = std::optional<std::pair<qint64, qint64>>;

// A JPEG's size is in its frame header, after any number of other segments (EXIF, thumbnails,
// tables), each with its length: walked from one to the next without reading what is between.
Size jpegSize(QFile& file) {
    // Starts just past the two-byte start marker.
    qint64 at = 2;
    // The cap bounds the walk on a damaged file; a skipped fill byte uses up a step too.
    for (int segments = 0; segments < 1000; ++segments) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(9);
        if (head.size() < 4 || quint8(head[0]) != 0xff)
            return std::nullopt;
        const int marker = quint8(head[1]);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        // 0xc4, 0xc8 and 0xcc lie in the frame range but are not frame headers, so their bytes
        // hold no size.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // The header stores height before width, hence offset 7 is read first.
        if (frame)
            return head.size() < 9 ? Size() : Size({bigEndian(head, 7, 2), bigEndian(head, 5, 2)});
        if (marker == 0xd9 || marker == 0xda) // the end, or the picture data before any frame
            return std::nullopt;
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 leads to 20.
        at += 2 + bigEndian(head, 2, 2);
    }
    return std::nullopt;
}

} // namespace

Size pictureSize(const QString& path) {
    if (notAFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = file.read(32);
    if (b.startsWith("\x89PNG\r\n\x1a\n") && b.size() >= 24 && b.mid(12, 4) == "IHDR")
        return Size({bigEndian(b, 16, 4), bigEndian(b, 20, 4)});
    if ((b.startsWith("GIF87a") || b.startsWith("GIF89a")) && b.size() >= 10)
        return Size({littleEndian(b, 6, 2), littleEndian(b, 8, 2)});
    if (b.startsWith("BM") && b.size() >= 26) {
        // A negative height is a picture stored top row first.
        const qint64 height = qint32(quint32(littleEndian(b, 22, 4)));
        // The cast to 32 bits restores the sign, and negating in 64 bits cannot overflow.
        return Size({qint32(quint32(littleEndian(b, 18, 4))), height < 0 ? -height : height});
    }
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP" && b.size() >= 30) {
        const QByteArray kind = b.mid(12, 4);
        if (kind == "VP8X")
            return Size({littleEndian(b, 24, 3) + 1, littleEndian(b, 27, 3) + 1});
        if (kind == "VP8L") {
            const qint64 bits = littleEndian(b, 21, 4);
            // Two 14-bit fields, each one less than the size: 17680255 gives 1919 and 1079, so
            // 1920x1080.
            return Size({(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1});
        }
        // The mask drops the top two bits, which hold a scaling hint and not part of the size.
        if (kind == "VP8 ")
            return Size({littleEndian(b, 26, 2) & 0x3fff, littleEndian(b, 28, 2) & 0x3fff});
        return std::nullopt;
    }
    if (b.startsWith("\xff\xd8"))
        return jpegSize(file);
    return std::nullopt;
}

} // namespace orvane::ffmpeg
