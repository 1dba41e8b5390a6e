#pragma once
// Reading a photo the way it was taken and writing the finished one: EXIF orientation applied,
// JPEG decoded at the smallest scale that still covers what is asked (a 12-megapixel photo is
// shown from a quarter-size decode), and JPEG written with full colour resolution.

#include "platform/image_editor/exif_orientation.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace orvane::platform {

// A picture's upright size (its EXIF orientation applied) without decoding it; nothing when
// the bytes are not a picture.
std::optional<QSize> pictureSize(const QByteArray& bytes);

struct DecodedPicture {
    QImage image;     // upright, RGB32 or ARGB32_Premultiplied; null on failure
    QSize sourceSize; // the whole picture's upright size
    QString error;    // a sentence for the user when the image is null
};

// Decodes `bytes` upright, at the smallest scale at which the picture still covers `atLeast`
// on both sides (the whole picture when `atLeast` is empty or larger). A damaged end of a JPEG
// decodes as far as it goes; what cannot be read gives a sentence, never an exception.
DecodedPicture decodePicture(const QByteArray& bytes, QSize atLeast = {});

// JPEG bytes of `image` at `quality` (1 to 100), 4:4:4 unless `fullChroma` is false (then
// 4:2:0), its transparent parts laid on white. Empty with `error` set when the encoder refuses.
QByteArray encodeJpeg(const QImage& image, int quality, bool fullChroma = true,
                      QString* error = nullptr);

} // namespace orvane::platform
