/*
 * Works out and paints a crop rectangle for two views: one where the picture fills the box, one
 * where it is letterboxed in a larger area. The crop is held as fractions of the picture, and
 * cropPixels places it in pixels for both hit testing and painting. A press is turned into a grip
 * by pickCropGrip or cropHandleAt, and dragCrop or dragCropHandle then returns a changed copy of
 * the crop. Nothing is remembered between calls: a delta is added to the crop passed in, so a
 * movement counted from the press belongs with the crop as it was at the press.
 */
#include "orvane_edit/crop_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvane::edit {
namespace {

// Like std::clamp, but a crop read from elsewhere may be too small for the limits (its low
// bound above its high one); the low bound wins then instead of undefined behaviour.
double keep(double value, double low, double high) {
    // With right at 0.05 and a minimum of 0.1, the left edge gets the limits 0 and -0.05; the
    // result is 0.
    return std::max(low, std::min(value, high));
}

QColor black(double opacity) {
    QColor c(Qt::black);
    c.setAlphaF(float(opacity));
    return c;
}

// Fills `outer` minus `hole` (even-odd), the way both crop views dim what is cut away.
void dimAround(QPainter& painter, const QRectF& outer, const QRectF& hole, double opacity) {
    // A point inside both rectangles is counted twice and stays clear. A part of `hole` outside
    // `outer` would be counted once and get filled, so `hole` should lie within `outer`.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(outer);
    path.addRect(hole);
    painter.fillPath(path, black(opacity));
}

bool within(QPointF a, QPointF b, double reach) {
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= reach;
}

} // namespace

QRectF cropPixels(const CropRect& crop, const QRectF& picture) {
    // For a picture at x 100 that is 200 wide, 0.1 and 0.9 become 120 and 280. QRectF's right() is
    // exactly left() + width(), without QRect's one pixel difference, so the edges can be read
    // back as given.
    return QRectF(QPointF(picture.left() + crop.left * picture.width(),
                          picture.top() + crop.top * picture.height()),
                  QPointF(picture.left() + crop.right * picture.width(),
                          picture.top() + crop.bottom * picture.height()));
}

std::optional<CropGrip> pickCropGrip(const CropRect& crop, QSizeF box, QPointF at) {
    using M = CropBoxMetrics;
    const QRectF r = cropPixels(crop, QRectF(QPointF(), box));
    // Corners come before the move test because their reach extends into the rectangle. With a
    // crop of 0.1 to 0.9 in a 400 by 300 box, the top-left corner is (40, 30): a press at (60, 50)
    // is about 28 px away and resizes, while (200, 150) moves.
    if (within(at, r.topLeft(), M::kCornerReach))
        return CropGrip::topLeft;
    if (within(at, r.topRight(), M::kCornerReach))
        return CropGrip::topRight;
    if (within(at, r.bottomLeft(), M::kCornerReach))
        return CropGrip::bottomLeft;
    if (within(at, r.bottomRight(), M::kCornerReach))
        return CropGrip::bottomRight;
    // In the same box, x 35 halfway down is 5 px outside the left edge and still moves; x 30 is 10
    // px outside and holds nothing.
    const QRectF grown = r.adjusted(-M::kMoveSlack, -M::kMoveSlack, M::kMoveSlack, M::kMoveSlack);
    if (at.x() >= grown.left() && at.x() <= grown.right() && at.y() >= grown.top() &&
        at.y() <= grown.bottom())
        return CropGrip::move;
    return std::nullopt;
}

CropRect dragCrop(const CropRect& crop, CropGrip grip, QPointF delta, QSizeF box) {
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes, before
    // the divisions below.
    if (!(box.width() > 0) || !(box.height() > 0))
        return crop;
    const double fx = delta.x() / box.width();
    const double fy = delta.y() / box.height();
    const double min = CropBoxMetrics::kMinSize;
    CropRect r = crop;
    switch (grip) {
    case CropGrip::move: {
        const double w = crop.width();
        const double h = crop.height();
        // Only the left and top edges are limited; the others are rebuilt from the old size. A
        // crop of 0.1 to 0.9 moved by 0.3 stops at left 0.2, right 1, instead of being squeezed
        // against the border.
        r.left = keep(crop.left + fx, 0, 1 - w);
        r.top = keep(crop.top + fy, 0, 1 - h);
        r.right = r.left + w;
        r.bottom = r.top + h;
        break;
    }
    case CropGrip::topLeft:
        // The limit comes from the opposite edge, which stays put: with right at 0.9 the left edge
        // stops at 0.8, so the edges cannot cross however far the pointer goes.
        r.left = keep(crop.left + fx, 0, crop.right - min);
        r.top = keep(crop.top + fy, 0, crop.bottom - min);
        break;
    case CropGrip::topRight:
        r.right = keep(crop.right + fx, crop.left + min, 1);
        r.top = keep(crop.top + fy, 0, crop.bottom - min);
        break;
    case CropGrip::bottomLeft:
        r.left = keep(crop.left + fx, 0, crop.right - min);
        r.bottom = keep(crop.bottom + fy, crop.top + min, 1);
        break;
    case CropGrip::bottomRight:
        r.right = keep(crop.right + fx, crop.left + min, 1);
        r.bottom = keep(crop.bottom + fy, crop.top + min, 1);
        break;
    }
    return r;
}

void paintCropBox(QPainter& painter, QSizeF box, const CropRect& crop) {
    using M = CropBoxMetrics;
    const QRectF r = cropPixels(crop, QRectF(QPointF(), box));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimming comes first so that the frame and corner marks are drawn over it at full brightness.
    dimAround(painter, QRectF(QPointF(), box), r, M::kDim);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, M::kFrame));
    painter.drawRect(r);

    QPen corner(Qt::white, M::kCornerLine);
    // A square cap runs half the line width past the end point, so the two strokes of a mark meet
    // in a full corner without a notch.
    corner.setCapStyle(Qt::SquareCap);
    painter.setPen(corner);
    const double l = M::kCornerLength;
    // Each mark runs from its corner along both sides, into the rectangle.
    const struct {
        // `sx` and `sy` give the direction into the rectangle; y grows downwards, so the bottom
        // corners use -1.
        QPointF at;
        double sx, sy;
    } marks[] = {{r.topLeft(), 1, 1},
                 {r.topRight(), -1, 1},
                 {r.bottomLeft(), 1, -1},
                 {r.bottomRight(), -1, -1}};
    for (const auto& m : marks) {
        painter.drawLine(m.at, m.at + QPointF(m.sx * l, 0));
        painter.drawLine(m.at, m.at + QPointF(0, m.sy * l));
    }
    painter.restore();
}

QRectF cropLetterbox(QSizeF area, double aspect) {
    const double m = area.width();
    const double n = area.height();
    if (!(m > 0) || !(n > 0) || !(aspect > 0) || !std::isfinite(aspect))
        return {};
    // An area of 400 by 300 has the ratio 1.33. Aspect 2 is wider, so the width decides: 400 by
    // 200, placed at (0, 50). Aspect 1 gives 300 by 300 at (50, 0).
    QSizeF size = aspect > m / n ? QSizeF(m, m / aspect) : QSizeF(aspect * n, n);
    return QRectF(QPointF((m - size.width()) / 2, (n - size.height()) / 2), size);
}

std::array<QRectF, 4> cropHandleAreas(QSizeF area, double aspect, const CropRect& crop) {
    const QRectF r = cropPixels(crop, cropLetterbox(area, aspect));
    const double half = CropOverlayMetrics::kHandleArea / 2;
    const QSizeF size(CropOverlayMetrics::kHandleArea, CropOverlayMetrics::kHandleArea);
    auto around = [&](QPointF c) { return QRectF(c - QPointF(half, half), size); };
    return {around(r.topLeft()), around(r.topRight()), around(r.bottomLeft()),
            around(r.bottomRight())};
}

std::optional<CropGrip> cropHandleAt(QSizeF area, double aspect, const CropRect& crop, QPointF at) {
    // For an empty letterbox the four areas would all lie around (0, 0) and take presses there.
    if (cropLetterbox(area, aspect).isEmpty())
        return std::nullopt;
    const auto handles = cropHandleAreas(area, aspect, crop);
    const CropGrip corners[] = {CropGrip::topLeft, CropGrip::topRight, CropGrip::bottomLeft,
                                CropGrip::bottomRight};
    // With corners at x 100 and 120 on one line, the 28 px areas span 86 to 114 and 106 to 134; a
    // press at 110 takes the right one.
    for (int i = 3; i >= 0; --i) {
        const QRectF& h = handles[size_t(i)];
        // The right and bottom edges are left out, unlike in QRectF::contains, so areas that only
        // touch never share a point.
        if (at.x() >= h.left() && at.x() < h.right() && at.y() >= h.top() && at.y() < h.bottom())
            return corners[i];
    }
    return std::nullopt;
}

CropRect dragCropHandle(const CropRect& crop, CropGrip corner, QPointF delta, QSizeF picture) {
    // `move` has to be stopped here: it is neither a left nor a top corner and would be dragged as
    // bottomRight.
    if (corner == CropGrip::move || !(picture.width() > 0) || !(picture.height() > 0))
        return crop;
    // The divisor is the letterboxed picture, not the area around it: on a 400 by 200 picture, 20
    // px is 0.05 across but 0.1 down.
    const double fx = delta.x() / picture.width();
    const double fy = delta.y() / picture.height();
    const double min = CropOverlayMetrics::kMinSize;
    const bool left = corner == CropGrip::topLeft || corner == CropGrip::bottomLeft;
    const bool top = corner == CropGrip::topLeft || corner == CropGrip::topRight;
    CropRect r = crop;
    if (left)
        r.left = keep(crop.left + fx, 0, crop.right - min);
    else
        r.right = keep(crop.right + fx, crop.left + min, 1);
    if (top)
        r.top = keep(crop.top + fy, 0, crop.bottom - min);
    else
        r.bottom = keep(crop.bottom + fy, crop.top + min, 1);
    return r;
}

void paintCropOverlay(QPainter& painter, QSizeF area, double aspect, const CropRect& crop) {
    using M = CropOverlayMetrics;
    const QRectF picture = cropLetterbox(area, aspect);
    if (picture.isEmpty())
        return;
    const QRectF r = cropPixels(crop, picture);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inner save limits the clip to the dimming. The clip keeps the bars beside the picture
    // undimmed, but left in place it would cut off handles that stick out past the picture's edge.
    painter.save();
    painter.setClipRect(picture);
    dimAround(painter, QRectF(QPointF(), area), r, M::kDim);
    painter.restore();

    // The frame lies inside the rectangle, as a border does.
    const double inset = M::kFrame / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, M::kFrame));
    // A pen straddles its path, so moving the path in by half the 1.5 px width puts the line's
    // outer edge on the crop's edge.
    painter.drawRect(r.adjusted(inset, inset, -inset, -inset));

    // The ring adds half its width outside the path: (16 - 1.5) / 2 = 7.25, plus 0.75, gives a dot
    // 16 px across.
    const double radius = (M::kHandleDot - M::kHandleRing) / 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(black(0.45), M::kHandleRing));
    // Takes its centres from the areas that cropHandleAt tests, and draws them in order, so the
    // dot on top is the one that takes the press.
    for (const QRectF& handle : cropHandleAreas(area, aspect, crop))
        painter.drawEllipse(handle.center(), radius, radius);
    painter.restore();
}

} // namespace orvane::edit
