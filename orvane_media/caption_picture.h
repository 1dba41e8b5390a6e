#pragma once
#include <QByteArray>
#include <QString>

namespace orvane::media {

// Height of the caption strip of a w × h video: room for three lines of text in their box and a
// bottom margin of 8 % of the height; never taller than the video.
int captionStripHeight(int w, int h);

// Where the strip's top edge goes so that it touches the bottom of the picture.
int captionStripTop(int w, int h);

// A TGA file of straight (not premultiplied) RGBA pixels, rows from the top: 32 bits a pixel
// with 8 alpha bits, no ID, colour map or footer, the form FFmpeg's overlay reads.
QByteArray tgaFromRgba(const QByteArray& pixels, int width, int height);

// The caption strip for `text` on a w × h video as TGA bytes: white semi-bold words, centred,
// three lines at most (a longer text ends its third line with "…"), on a rounded black box at
// 60 % above the bottom margin. A blank text gives a fully transparent strip. Safe to call on a
// worker thread; throws CameraMediaException "Could not draw the caption." when it cannot draw.
QByteArray captionPicture(const QString& text, int w, int h);

} // namespace orvane::media
