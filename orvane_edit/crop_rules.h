#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

class QPainter;

namespace orvane::edit {

// A crop as fractions 0 to 1 of the picture as shown (after any mirroring and turning), with
// left < right and top < bottom. Owners turn it into a crop filter; nothing here runs one.
struct CropRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// What a new crop starts as: a tenth in from every side.
inline constexpr CropRect defaultCrop{0.1, 0.1, 0.9, 0.9};

// What a drag holds, in the order corners are tried when picking one.
enum class CropGrip { move, topLeft, topRight, bottomLeft, bottomRight };

// The rectangle in pixels of a picture shown at `picture`.
QRectF cropPixels(const CropRect& crop, const QRectF& picture);

// ---- The crop page's drawing: the picture fills the whole box. ----

struct CropBoxMetrics {
    // A press this close to a corner takes that corner.
    static constexpr double kCornerReach = 36;
    // A press this far outside the rectangle still moves it.
    static constexpr double kMoveSlack = 8;
    // The rectangle never gets narrower or lower than this share of the picture.
    static constexpr double kMinSize = 0.1;
    static constexpr double kFrame = 2;
    static constexpr double kCornerLine = 5;
    static constexpr double kCornerLength = 18;
    static constexpr double kDim = 0.54;
};

// The grip a drag starting at `at` (box pixels) holds, or nothing when it moves nothing.
// Corners are tried top-left, top-right, bottom-left, bottom-right, so on a small rectangle
// the earlier one wins.
std::optional<CropGrip> pickCropGrip(const CropRect& crop, QSizeF box, QPointF at);

// The rectangle after the grip moved by `delta` box pixels, kept inside the picture and at
// least kMinSize in each direction. Moving keeps the size.
CropRect dragCrop(const CropRect& crop, CropGrip grip, QPointF delta, QSizeF box);

// Dims the box outside the rectangle, frames it and marks its corners.
void paintCropBox(QPainter& painter, QSizeF box, const CropRect& crop);

// ---- The crop overlay: the picture is letterboxed in a larger area. ----

struct CropOverlayMetrics {
    static constexpr double kHandleArea = 28;
    static constexpr double kHandleDot = 16;
    static constexpr double kHandleRing = 1.5;
    static constexpr double kFrame = 1.5;
    static constexpr double kMinSize = 0.05;
    static constexpr double kDim = 0.54;
};

// Where a picture of `aspect` (width over height) is shown in `area`: as large as fits,
// centred. Empty when the area or the aspect is.
QRectF cropLetterbox(QSizeF area, double aspect);

// The four handles' touch areas in the order top-left, top-right, bottom-left, bottom-right,
// each centred on its corner.
std::array<QRectF, 4> cropHandleAreas(QSizeF area, double aspect, const CropRect& crop);

// The corner whose handle is under `at`. The handles are stacked in their order, so where two
// overlap the later one is on top and takes the press.
std::optional<CropGrip> cropHandleAt(QSizeF area, double aspect, const CropRect& crop, QPointF at);

// The rectangle after the `corner` handle moved by `delta` pixels of a picture of size
// `picture`; only that corner's two edges move, and the rectangle keeps at least kMinSize.
// The overlay cannot move the whole rectangle: `move` changes nothing.
CropRect dragCropHandle(const CropRect& crop, CropGrip corner, QPointF delta, QSizeF picture);

// Dims the picture outside the rectangle, frames it and draws the four handles.
void paintCropOverlay(QPainter& painter, QSizeF area, double aspect, const CropRect& crop);

} // namespace orvane::edit
