/*
 * Finds the EXIF orientation of a JPEG, a number from 1 to 8. exifOrientation() walks the segments
 * ahead of the picture data and passes the EXIF block to orientationInTiff(), which searches its
 * first directory. Missing, truncated or malformed data gives 1, the upright orientation.
 */
#include "platform/image_editor/exif_orientation.h"

#include <algorithm>

namespace orvane::platform {
namespace {

// Does no bounds check, so callers test the size first. The bytes 01 12 read as 0x0112 in
// big-endian order and as 0x1201 in little-endian.
quint32 read(const uchar* p, int bytes, bool bigEndian) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

int orientationInTiff(const uchar* tiff, qsizetype size) {
    if (size < 8)
        return 1;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else
        return 1;
    if (read(tiff + 2, 2, big) != 42)
        return 1;
    // Wide enough that an offset near the top of 32 bits cannot wrap past the check.
    const qint64 ifd = read(tiff + 4, 4, big);
    if (ifd + 2 > size)
        return 1;
    const quint32 count = read(tiff + ifd, 2, big);
    for (quint32 i = 0; i < count; ++i) {
        // Entries are 12 bytes each after the 2-byte count: with the directory at 8, entry 1
        // starts at 22.
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (entry + 12 > size)
            return 1;
        if (read(tiff + entry, 2, big) == 0x0112 && read(tiff + entry + 2, 2, big) == 3) {
            const int value = int(read(tiff + entry + 8, 2, big));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

} // namespace

bool turnsSideways(int orientation) {
    // In these four orientations width and height change places.
    return orientation >= 5 && orientation <= 8;
}

int exifOrientation(const QByteArray& jpeg) {
    if (jpeg.size() <= 3 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return 1;
    const auto* b = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (b[pos] != 0xFF)
            return 1;
        const uchar marker = b[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return 1; // the picture data begins: no EXIF before it
        const qsizetype length = (qsizetype(b[pos + 2]) << 8) | b[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return 1;
        // The length counts its own 2 bytes; with 6 for the "Exif" header and 8 for the smallest
        // TIFF header, that makes 16. The TIFF data is therefore length - 8 bytes long.
        if (marker == 0xE1 && length >= 16 && std::equal(b + pos + 4, b + pos + 10, "Exif\0\0"))
            return orientationInTiff(b + pos + 10, length - 8);
        pos += 2 + length;
    }
    return 1;
}

} // namespace orvane::platform
