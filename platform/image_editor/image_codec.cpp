/*
 * Decodes the bytes of a photo into an upright QImage and encodes a QImage as JPEG bytes.
 * decodePicture gives JPEG data to TurboJPEG first and goes on to Qt's reader when that path
 * leaves neither an image nor an error; other bytes go to Qt directly. Both decoders choose their
 * scale in the stored orientation, so a size asked for in upright terms is transposed first, and
 * pixels are turned only after decoding. pictureSize tries the same two readers in the same order
 * but stops at the dimensions.
 */
#include "platform/image_editor/image_codec.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <memory>
#include <turbojpeg.h>

namespace orvane::platform {
namespace {

const QString kNotAPicture = QStringLiteral("This file is not a picture that can be opened.");
const QString kTooLarge = QStringLiteral("This picture is too large to open.");

// Pictures beyond this many pixels are never decoded at full size; they are read scaled.
constexpr qint64 kMaxDecodedPixels = 50'000'000;

// Sole owner of a TurboJPEG handle, so that the early returns below release it. It may hold null
// when initialisation failed, hence the checks by its users; a copy would destroy the same handle
// twice.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle() {
        if (handle)
            tjDestroy(handle);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// QImage's RGB32 is a 32-bit word of 0xffRRGGBB in the machine's byte order, so on a little-endian
// machine blue comes first in memory. Decoder and encoder share this constant, which lets them
// work on QImage's pixels without a conversion.
constexpr TJPF kQtPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

// Looks only at the start-of-image marker; the rest of the data may still be unreadable, so a yes
// here does not promise a decode.
bool isJpeg(const QByteArray& bytes) {
    return bytes.size() > 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8;
}

// In cases 5 and 7 the mirror must come before the turn. For 5, a stored pixel (x, y) goes to (x,
// h-1-y), and the clockwise turn then puts it at (y, x); turning first would give the result of
// case 7 instead. Orientation 1 and unexpected values leave the picture as it is.
QImage upright(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// The scale of the TurboJPEG decoder that gives the smallest picture still covering `atLeast`
// (in the picture's stored orientation).
tjscalingfactor decodeScale(int width, int height, QSize atLeast) {
    // Full size is the starting answer and stays so when nothing is asked for or no smaller scale
    // covers the request. For a 4000x3000 picture and a request of 1000x700, 3/8 gives 1500x1125
    // and 1/4 gives 1000x750, which wins; 1/8 gives 500x375 and is refused.
    tjscalingfactor best{1, 1};
    if (atLeast.isEmpty())
        return best;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue; // never larger than the picture
        const int w = TJSCALED(width, f), h = TJSCALED(height, f);
        if (w >= atLeast.width() && h >= atLeast.height() && w <= TJSCALED(width, best) &&
            h <= TJSCALED(height, best))
            best = f;
    }
    return best;
}

DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast) {
    DecodedPicture out;
    TjHandle tj(tjInitDecompress());
    if (!tj.handle) {
        out.error = kNotAPicture;
        return out;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(bytes.size()), &width,
                            &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0) {
        out.error = kNotAPicture;
        return out;
    }
    const int orientation = exifOrientation(bytes);
    const bool sideways = turnsSideways(orientation);
    out.sourceSize = sideways ? QSize(height, width) : QSize(width, height);
    // From here on sizes are in stored orientation: with orientation 6, a stored 4000x3000 picture
    // has a sourceSize of 3000x4000, and a request of 600x800 becomes 800x600.
    QSize wanted = sideways ? atLeast.transposed() : atLeast;
    // With no size asked for, 10000x8000 (80 million pixels) would break the limit. Asking for
    // 4096x4096 makes decodeScale choose 5/8, since 4/8 is only 4000 high, and 6250x5000 is within
    // it.
    if (qint64(width) * height > kMaxDecodedPixels && wanted.isEmpty())
        wanted = QSize(4096, 4096).boundedTo(QSize(width, height)); // a working copy
    const tjscalingfactor scale = decodeScale(width, height, wanted);
    const int w = TJSCALED(width, scale), h = TJSCALED(height, scale);
    // Tested on the scaled size and before the allocation, as a large `atLeast` can still call for
    // more pixels than the limit.
    if (qint64(w) * h > kMaxDecodedPixels) {
        out.error = kTooLarge;
        return out;
    }
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
        out.error = kTooLarge;
        return out;
    }
    // No scale is passed: TurboJPEG derives it from w and h, which is why they come from TJSCALED.
    // The empty result below carries neither image nor error, and decodePicture takes that as the
    // sign to try decodeOther.
    if (tjDecompress2(tj.handle, data, static_cast<unsigned long>(bytes.size()), image.bits(), w,
                      int(image.bytesPerLine()), h, kQtPixelFormat, 0) != 0 &&
        tjGetErrorCode(tj.handle) != TJERR_WARNING) {
        // A damaged end is only a warning and shows what arrived; CMYK and the like fall
        // back to Qt's reader.
        return {};
    }
    out.image = upright(image, orientation);
    return out;
}

// With auto-transform on, read() returns the picture already upright, while size() still reports
// the stored dimensions and setScaledSize expects them. That is why the sizes are transposed here
// but the image is not turned by hand.
DecodedPicture decodeOther(const QByteArray& bytes, QSize atLeast) {
    DecodedPicture out;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty()) {
        out.error = kNotAPicture;
        return out;
    }
    // The Rotate90 bit is also set in the 270-degree value and in both mirrored quarter turns, so
    // this one test finds all four sideways orientations.
    const bool sideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
    out.sourceSize = sideways ? stored.transposed() : stored;
    QSize wanted = sideways ? atLeast.transposed() : atLeast;
    if (qint64(stored.width()) * stored.height() > kMaxDecodedPixels && wanted.isEmpty())
        wanted = QSize(4096, 4096);
    if (!wanted.isEmpty() &&
        (stored.width() > wanted.width() || stored.height() > wanted.height())) {
        // The larger ratio makes both sides cover the request: 6000x4000 for 1500x1500 gives
        // max(0.25, 0.375), so 2250x1500. Rounding up keeps a side from ending a pixel short, and
        // a factor of 1 or more means reading at full size.
        const double f = std::max(double(wanted.width()) / stored.width(),
                                  double(wanted.height()) / stored.height());
        if (f < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(stored.width() * f))),
                                       std::max(1, int(std::ceil(stored.height() * f)))));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        out.error = reader.error() == QImageReader::InvalidDataError ||
                            reader.error() == QImageReader::UnsupportedFormatError
                        ? kNotAPicture
                        : kTooLarge;
        return out;
    }
    out.image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                        : image.convertToFormat(QImage::Format_RGB32);
    return out;
}

} // namespace

// A JPEG whose header TurboJPEG refuses still gets a try with Qt's reader, so nothing is returned
// only after that has failed too.
std::optional<QSize> pictureSize(const QByteArray& bytes) {
    if (isJpeg(bytes)) {
        TjHandle tj(tjInitDecompress());
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (tj.handle &&
            tjDecompressHeader3(tj.handle,
                                reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<unsigned long>(bytes.size()), &width, &height,
                                &subsampling, &colourspace) == 0 &&
            width > 0 && height > 0)
            return turnsSideways(exifOrientation(bytes)) ? QSize(height, width)
                                                         : QSize(width, height);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty())
        return std::nullopt;
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                               : stored;
}

DecodedPicture decodePicture(const QByteArray& bytes, QSize atLeast) {
    if (bytes.isEmpty())
        return {QImage(), QSize(), kNotAPicture};
    if (isJpeg(bytes)) {
        // An error from decodeJpeg is final. Qt's reader therefore sees a JPEG only when its
        // header could be read but its pixels could not be decoded.
        DecodedPicture jpeg = decodeJpeg(bytes, atLeast);
        if (!jpeg.image.isNull() || !jpeg.error.isEmpty())
            return jpeg;
    }
    return decodeOther(bytes, atLeast);
}

QByteArray encodeJpeg(const QImage& image, int quality, bool fullChroma, QString* error) {
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("There is no picture to save.");
        return {};
    }
    // A JPEG has no alpha: transparent parts are laid on white (a plain conversion would
    // leave them black).
    QImage rgb;
    if (image.format() == QImage::Format_RGB32) {
        rgb = image;
    } else if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        if (rgb.isNull()) {
            if (error)
                *error = QStringLiteral("The picture could not be saved as JPEG.");
            return {};
        }
        // A new QImage starts with undefined pixels, so the white has to be laid before the
        // picture is drawn over it. The painter ends with this block, before the encoder reads the
        // pixels.
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB32);
    }
    TjHandle tj(tjInitCompress());
    // A null buffer with size 0 makes tjCompress2 allocate the output itself. That memory belongs
    // to TurboJPEG and must go back through tjFree, whether or not the encoding succeeded;
    // QByteArray takes its own copy before that.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result = tj.handle
                           ? tjCompress2(tj.handle, rgb.constBits(), rgb.width(),
                                         int(rgb.bytesPerLine()), rgb.height(), kQtPixelFormat,
                                         &buffer, &size, fullChroma ? TJSAMP_444 : TJSAMP_420,
                                         std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT)
                           : -1;
    QByteArray out;
    if (result == 0)
        out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    else if (error)
        *error = QStringLiteral("The picture could not be saved as JPEG.");
    if (buffer)
        tjFree(buffer);
    return out;
}

} // namespace orvane::platform
