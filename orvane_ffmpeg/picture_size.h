#pragma once
#include <QString>
#include <optional>
#include <utility>

namespace orvane::ffmpeg {

// The largest picture taken as a still: sides up to 20,000 pixels and 120 megapixels in all, above
// the biggest camera sensors. FFmpeg decodes a still again for every frame it is shown in, so a
// picture of 60,000 pixels a side (a few kilobytes of PNG) keeps an export decoding gigabytes.
constexpr qint64 kLongestPictureSide = 20'000;
constexpr qint64 kMostPicturePixels = 120'000'000;

// Width and height of the picture in the file as its header gives them, told by its first bytes
// whatever its name (PNG, JPEG, GIF, BMP, WebP), without decoding it. Nothing when the file
// cannot be read or its header is none of these or is cut short.
std::optional<std::pair<qint64, qint64>> pictureSize(const QString& path);

} // namespace orvane::ffmpeg
