#pragma once
#include <QByteArray>
#include <optional>

namespace orvane::media {

// When a photo was taken, as its EXIF says: the texts of DateTimeOriginal, DateTimeDigitized
// ("2021:06:05 14:03:09") and their time zones ("+02:00"), each empty when missing.
struct DateTaken {
    QByteArray original;
    QByteArray digitized;
    QByteArray originalOffset;
    QByteArray digitizedOffset;
};

// The date taken of JPEG `bytes`; nothing when it is no JPEG, has no EXIF, or its EXIF names
// no date. Reads outside data: every offset is checked, nothing is trusted.
std::optional<DateTaken> dateTaken(const QByteArray& bytes);

// `edited` (a JPEG made from `source`) with the date taken of `source` written into an EXIF
// block of its own, and nothing else of the source's EXIF: not its GPS position, its camera's
// serial number or its orientation (the edited picture is already upright). `edited` as it
// is when `source` gives no date or `edited` is no JPEG.
QByteArray withDateTaken(const QByteArray& source, const QByteArray& edited);

} // namespace orvane::media
