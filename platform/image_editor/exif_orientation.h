#pragma once
// A JPEG's EXIF orientation read from its bytes, on Qt Core alone: the command-line tool's probe
// gives a photo's size as shown without loading Qt's drawing library.
#include <QByteArray>

namespace orvane::platform {

// The EXIF orientation (1 to 8) of JPEG bytes; 1 when there is none or it cannot be read.
int exifOrientation(const QByteArray& jpeg);

// Whether a picture of that orientation is shown turned a quarter (5 to 8): its width and height
// trade places.
bool turnsSideways(int orientation);

} // namespace orvane::platform
