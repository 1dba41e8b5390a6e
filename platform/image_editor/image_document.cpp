/*
 * Computes the geometry of a photo edit, what an eraser takes from strokes, and where words lie.
 * sourceToFrame carries source pixels through turn, mirror and tilt into the frame, where crops
 * live; the crop functions go the other way and undo the tilt, so that the picture becomes a plain
 * box to test against. Changes to geometry or layers are returned as new values and the inputs
 * stay untouched, with no state kept between calls. Erasing records passes on a stroke instead of
 * cutting its points, and drops the stroke once its whole line is covered.
 */
#include "platform/image_editor/image_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvane::platform {
namespace {

constexpr double kEps = 1e-6;

// With y pointing down, positive degrees turn clockwise on screen, as QTransform::rotate does: (1,
// 0) turned by 90 becomes (0, 1).
QPointF rotated(QPointF v, double degrees) {
    const double r = degrees * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

std::array<QPointF, 4> corners(const QRectF& r) {
    return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
}

// Shortest distance from `p` to the polyline `path` (a single point counts as one).
double distanceToPath(QPointF p, const QList<QPointF>& path) {
    // An empty path leaves this huge value, so it never counts as near.
    double best = std::numeric_limits<double>::max();
    if (path.size() == 1)
        return QLineF(p, path.front()).length();
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QPointF a = path[i - 1], b = path[i];
        const QPointF ab = b - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        // `t` is where the perpendicular from `p` meets the line, as a fraction of a-b. Clamping
        // it keeps the nearest point on the segment, and a repeated point (length 0) is measured
        // as a single point instead of dividing by zero.
        double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, QLineF(p, a + ab * t).length());
    }
    return best;
}

QRectF boundsOf(const QList<std::optional<QPointF>>& points) {
    QPolygonF poly;
    for (const auto& p : points)
        if (p)
            poly << *p;
    return poly.boundingRect();
}

// A stroke with every drawn segment cut into steps of at most `step`, so that the middle of a
// long straight segment is judged as well as its ends.
QList<std::optional<QPointF>> densified(const QList<std::optional<QPointF>>& points, double step) {
    QList<std::optional<QPointF>> out;
    std::optional<QPointF> last;
    for (const auto& p : points) {
        if (!p) {
            out.append(std::nullopt);
            last.reset();
            continue;
        }
        if (last) {
            const double length = QLineF(*last, *p).length();
            // A segment of length 10 with step 4 gives 3 steps and so two added points, 3.33
            // apart. `step` must be above zero. A lift resets `last`, so the gap between two runs
            // is not filled.
            const int steps = int(std::ceil(length / step));
            for (int i = 1; i < steps; ++i)
                out.append(*last + (*p - *last) * (double(i) / steps));
        }
        out.append(*p);
        last = p;
    }
    return out;
}

// Shortest distance between the segments a-b and c-d.
double segmentDistance(QPointF a, QPointF b, QPointF c, QPointF d) {
    QPointF crossing;
    // Segments that do not cross have their shortest distance at an end of one of them, so the
    // four end-to-segment distances below are enough. Parallel segments that overlap also come out
    // as 0 that way.
    if (a != b && c != d &&
        QLineF(a, b).intersects(QLineF(c, d), &crossing) == QLineF::BoundedIntersection)
        return 0;
    return std::min({distanceToPath(a, {c, d}), distanceToPath(b, {c, d}),
                     distanceToPath(c, {a, b}), distanceToPath(d, {a, b})});
}

// Whether a circle of `radius` along `path` touches what the stroke draws: its line, with
// its width, or the shape it fills.
bool reaches(const PaintStroke& stroke, const QList<QPointF>& path, const QRectF& pathBounds,
             double radius) {
    // Distances are measured between centre lines, so the eraser's radius and half the stroke's
    // width are added up once here.
    const double reach = radius + stroke.width / 2;
    const QRectF near = pathBounds.adjusted(-reach, -reach, reach, reach);
    // A straight horizontal or vertical stroke, or a single dot, has a box with no height or
    // width, which QRectF::intersects does not match. The half pixel on each side gives it an
    // area.
    const QRectF bounds = boundsOf(stroke.points).adjusted(-0.5, -0.5, 0.5, 0.5);
    // The inside of a filled shape can be far from its drawn line, so the eraser's positions are
    // also tested against the shape, with all runs joined into one polygon.
    if (stroke.fill) {
        QPolygonF shape;
        for (const auto& p : stroke.points)
            if (p)
                shape << *p;
        for (const QPointF& p : path)
            if (shape.containsPoint(p, Qt::WindingFill))
                return true;
    }
    if (!near.intersects(bounds))
        return false;
    // A single position becomes a segment of no length, so that the loop below runs once for a
    // mere click. In the same way the first point of a run is paired with itself, which makes a
    // dot reachable.
    const QList<QPointF> line = path.size() == 1 ? QList<QPointF>{path[0], path[0]} : path;
    std::optional<QPointF> last;
    for (const auto& p : stroke.points) {
        if (!p) {
            last.reset();
            continue;
        }
        const QPointF from = last.value_or(*p);
        for (qsizetype i = 1; i < line.size(); ++i)
            if (segmentDistance(from, *p, line[i - 1], line[i]) <= reach)
                return true;
        last = p;
    }
    return false;
}

// Whether the eraser's passes cover all the stroke draws. Only a line is judged: every point
// along it must have its whole width inside one pass's circle. A filled shape is kept, as its
// inside cannot be judged from its outline.
bool coveredWhole(const PaintStroke& stroke) {
    if (stroke.fill || stroke.erased.isEmpty())
        return false;
    const QList<std::optional<QPointF>> dense =
        densified(stroke.points, std::max(0.5, stroke.width / 3));
    for (const auto& p : dense) {
        if (!p)
            continue;
        bool inside = false;
        // A point counts when the line's full width there lies inside the circle: with width 8 and
        // radius 20 the pass must come within 16 of it. Different points may be covered by
        // different passes, but two passes that each cover half the width do not add up.
        for (const EraserPass& pass : stroke.erased)
            if (distanceToPath(*p, pass.path) + stroke.width / 2 <= pass.radius) {
                inside = true;
                break;
            }
        if (!inside)
            return false;
    }
    return true;
}

} // namespace

// Counts the changes from lift to point, so lifts in a row, or at either end, add nothing: point,
// point, lift, lift, point gives 2.
int PaintStroke::pieceCount() const {
    int pieces = 0;
    bool inPiece = false;
    for (const auto& p : points) {
        if (p && !inPiece)
            ++pieces;
        inPiece = p.has_value();
    }
    return pieces;
}

QSizeF turnedSize(QSizeF source, int turns) {
    return (turns % 2) ? source.transposed() : source;
}

QRectF effectiveCrop(const ImageGeometry& geometry, QSizeF source) {
    if (geometry.crop.isEmpty())
        return QRectF(QPointF(0, 0), turnedSize(source, geometry.turns));
    return geometry.crop;
}

// Each `*=` adds a step after the earlier ones, and the turns and the mirror need the picture's
// centre at the origin. With a 4000x3000 source and one turn, the corner (0, 0) goes to (-2000,
// -1500), then (1500, -2000), and lands at (3000, 0), the top right of the 3000x4000 frame.
QTransform sourceToFrame(const ImageGeometry& geometry, QSizeF source) {
    const QSizeF frame = turnedSize(source, geometry.turns);
    QTransform t = QTransform::fromTranslate(-source.width() / 2, -source.height() / 2);
    t *= QTransform().rotate(90.0 * geometry.turns);
    if (geometry.flipped)
        t *= QTransform::fromScale(-1, 1);
    t *= QTransform().rotate(geometry.tilt);
    t *= QTransform::fromTranslate(frame.width() / 2, frame.height() / 2);
    return t;
}

// The corners are turned back by the tilt, which leaves the picture as an upright box around the
// centre. A box has no dents, so four corners inside mean the whole crop is inside. The slack of
// 1e-3 lets a crop that touches the edge, as fitCrop produces, pass in spite of rounding.
bool cropFits(const QRectF& crop, QSizeF frame, double tilt) {
    const QPointF centre(frame.width() / 2, frame.height() / 2);
    const double hx = frame.width() / 2 + 1e-3, hy = frame.height() / 2 + 1e-3;
    for (QPointF corner : corners(crop)) {
        const QPointF u = rotated(corner - centre, -tilt);
        if (std::abs(u.x()) > hx || std::abs(u.y()) > hy)
            return false;
    }
    return true;
}

// Scaling about the frame's centre scales the turned-back corners by the same factor, so the
// smallest quotient over all corners is the answer, and the crop keeps its proportions. A 200x200
// frame tilted by 45 puts a corner at 141.4 against a half side of 100, so s is 0.707 and the crop
// is 141.4 wide. Coordinates near zero set no limit and are skipped to avoid dividing by them.
QRectF fitCrop(const QRectF& crop, QSizeF frame, double tilt) {
    const QPointF centre(frame.width() / 2, frame.height() / 2);
    const double hx = frame.width() / 2, hy = frame.height() / 2;
    double s = 1;
    for (QPointF corner : corners(crop)) {
        const QPointF u = rotated(corner - centre, -tilt);
        if (std::abs(u.x()) > kEps)
            s = std::min(s, hx / std::abs(u.x()));
        if (std::abs(u.y()) > kEps)
            s = std::min(s, hy / std::abs(u.y()));
    }
    if (s >= 1)
        return crop;
    return QRectF(centre + (crop.topLeft() - centre) * s,
                  centre + (crop.bottomRight() - centre) * s);
}

// Tries the full width first and falls back to the full height: in a 400x300 frame a ratio of 1
// would need a height of 400, so the box becomes 300x300 at x 50. fitCrop keeps the ratio when it
// shrinks the box.
QRectF aspectCrop(std::optional<double> ratio, QSizeF frame, double tilt) {
    double w = frame.width(), h = frame.height();
    if (ratio && *ratio > 0) {
        h = w / *ratio;
        if (h > frame.height()) {
            h = frame.height();
            w = h * *ratio;
        }
    }
    const QRectF box((frame.width() - w) / 2, (frame.height() - h) / 2, w, h);
    return fitCrop(box, frame, tilt);
}

namespace {

// The box a drag would give if the picture had no edges; dragCrop tests the result. Width and
// height are settled first, and the moving sides are then derived from the anchored ones.
QRectF movedBy(const QRectF& crop, CropHandle handle, QPointF d, std::optional<double> ratio,
               double minSide) {
    double l = crop.left(), t = crop.top(), r = crop.right(), b = crop.bottom();
    switch (handle) {
    case CropHandle::move:
        return crop.translated(d);
    case CropHandle::topLeft:
        l += d.x();
        t += d.y();
        break;
    case CropHandle::top:
        t += d.y();
        break;
    case CropHandle::topRight:
        r += d.x();
        t += d.y();
        break;
    case CropHandle::right:
        r += d.x();
        break;
    case CropHandle::bottomRight:
        r += d.x();
        b += d.y();
        break;
    case CropHandle::bottom:
        b += d.y();
        break;
    case CropHandle::bottomLeft:
        l += d.x();
        b += d.y();
        break;
    case CropHandle::left:
        l += d.x();
        break;
    }
    // Keep the anchored sides and at least the smallest size.
    const bool movesLeft = handle == CropHandle::topLeft || handle == CropHandle::left ||
                           handle == CropHandle::bottomLeft;
    const bool movesTop = handle == CropHandle::topLeft || handle == CropHandle::top ||
                          handle == CropHandle::topRight;
    double w = std::max(r - l, minSide), h = std::max(b - t, minSide);
    if (ratio && *ratio > 0) {
        const bool vertical = handle == CropHandle::top || handle == CropHandle::bottom;
        // With a ratio of 1.5, a corner dragged to 300x100 has w / h of 3, so the width leads and
        // the result is 300x200.
        const bool horizontal = handle == CropHandle::left || handle == CropHandle::right;
        // A side's handle keeps that side; a corner follows whichever side grew more.
        if (horizontal || (!vertical && w / h > *ratio))
            h = w / *ratio;
        else
            w = h * *ratio;
        // Raising one side to the minimum rescales the other by the ratio. If the height is still
        // too small, the second step widens the box again, so both sides end at `minSide` or more.
        if (w < minSide) {
            w = minSide;
            h = w / *ratio;
        }
        if (h < minSide) {
            h = minSide;
            w = h * *ratio;
        }
        // With a fixed ratio, a side's handle also changes the other dimension, which is spread
        // evenly about the old centre. The tests further down leave those two sides alone for this
        // reason.
        if (vertical) {
            const double cx = crop.center().x();
            l = cx - w / 2;
            r = cx + w / 2;
        }
        if (horizontal) {
            const double cy = crop.center().y();
            t = cy - h / 2;
            b = cy + h / 2;
        }
    }
    // Measured from the side that stays, so that when the minimum size or the ratio changes the
    // width, the dragged side gives way and not the anchored one.
    if (movesLeft)
        l = crop.right() - w;
    else if (!(ratio && (handle == CropHandle::top || handle == CropHandle::bottom)))
        r = l + w;
    if (movesTop)
        t = crop.bottom() - h;
    else if (!(ratio && (handle == CropHandle::left || handle == CropHandle::right)))
        b = t + h;
    return QRectF(QPointF(l, t), QPointF(r, b));
}

} // namespace

QRectF dragCrop(const QRectF& crop, CropHandle handle, QPointF delta, QSizeF frame, double tilt,
                std::optional<double> ratio, double minSide) {
    const QRectF full = movedBy(crop, handle, delta, ratio, minSide);
    if (cropFits(full, frame, tilt))
        return full;
    // Go as far along the drag as the picture allows.
    double lo = 0, hi = 1;
    // Halves the range 20 times, down to about a millionth of the drag. `lo` only takes fractions
    // that were tested and fit, so the returned box fits as well. It relies on the drag fitting up
    // to some point and not beyond it.
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        if (cropFits(movedBy(crop, handle, delta * mid, ratio, minSide), frame, tilt))
            lo = mid;
        else
            hi = mid;
    }
    // No tested fraction fitted. The old crop is returned as it is, because movedBy could reshape
    // it to the ratio or the minimum size even with no movement.
    if (lo <= 0)
        return crop;
    return movedBy(crop, handle, delta * lo, ratio, minSide);
}

ImageGeometry turned(const ImageGeometry& geometry, QSizeF source) {
    // The modulo keeps the count within 0 to 3. The tilt needs no change, as turns about the same
    // centre can be swapped in order.
    ImageGeometry next = geometry;
    // Turning the shown picture clockwise is a turn the other way under the mirror.
    next.turns = (geometry.turns + (geometry.flipped ? 3 : 1)) % 4;
    if (!geometry.crop.isEmpty()) {
        const QSizeF frame = turnedSize(source, geometry.turns);
        const QRectF c = geometry.crop;
        // The old bottom edge becomes the new left edge: in a 400x300 frame the crop at (10, 20)
        // of 100x50 moves to (300 - 20 - 50, 10) = (230, 10) and measures 50x100.
        next.crop = QRectF(frame.height() - c.top() - c.height(), c.left(), c.height(), c.width());
    }
    return next;
}

ImageGeometry flippedOver(const ImageGeometry& geometry, QSizeF source) {
    ImageGeometry next = geometry;
    next.flipped = !geometry.flipped;
    // The mirror is applied before the tilt, so flipping the picture as shown, tilt included,
    // reverses the tilt's direction. The crop is mirrored within the frame: at left 10 and 100
    // wide in a frame of 400, it moves to left 290.
    next.tilt = -geometry.tilt;
    if (!geometry.crop.isEmpty()) {
        const QSizeF frame = turnedSize(source, geometry.turns);
        const QRectF c = geometry.crop;
        next.crop = QRectF(frame.width() - c.left() - c.width(), c.top(), c.width(), c.height());
    }
    return next;
}

ImageGeometry tilted(const ImageGeometry& geometry, QSizeF source, double tilt,
                     const QRectF& cropBefore) {
    ImageGeometry next = geometry;
    next.tilt = std::clamp(tilt, -kTiltLimit, kTiltLimit);
    const QSizeF frame = turnedSize(source, geometry.turns);
    const QRectF start = cropBefore.isEmpty() ? QRectF(QPointF(0, 0), frame) : cropBefore;
    const QRectF fitted = fitCrop(start, frame, next.tilt);
    // A crop equal to the whole frame is stored as the empty one, so that an untouched crop has a
    // single form and such states compare equal.
    next.crop = (fitted == QRectF(QPointF(0, 0), frame)) ? QRectF() : fitted;
    return next;
}

std::optional<double> levelTilt(double currentTilt, QPointF a, QPointF b) {
    const QPointF d = b - a;
    if (std::hypot(d.x(), d.y()) < 8)
        return std::nullopt;
    double angle = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
    // Folds the angle into the range above -90 up to 90, so the direction in which the line was
    // drawn does not matter. From right to left with d = (-100, -10) the angle is -174.3 and
    // becomes 5.7, the same as for (100, 10).
    if (angle > 90)
        angle -= 180;
    if (angle <= -90)
        angle += 180;
    if (std::abs(angle) > kTiltLimit)
        return std::nullopt;
    // A positive angle slopes down to the right, which a tilt the other way removes: at a present
    // tilt of 3, a line at 5.7 gives -2.7.
    return std::clamp(currentTilt - angle, -kTiltLimit, kTiltLimit);
}

std::vector<ImageLayer> erase(const std::vector<ImageLayer>& layers, const QList<QPointF>& path,
                              double radius, bool* changed) {
    if (changed)
        *changed = false;
    if (path.isEmpty() || radius <= 0)
        return layers;
    const QRectF pathBounds = QPolygonF(path).boundingRect();
    std::vector<ImageLayer> out;
    out.reserve(layers.size());
    for (const ImageLayer& layer : layers) {
        const PaintStroke* stroke = std::get_if<PaintStroke>(&layer);
        // Words and strokes out of reach are copied in their place, so the stacking order of the
        // layers stays the same.
        if (!stroke || !reaches(*stroke, path, pathBounds, radius)) {
            out.push_back(layer);
            continue;
        }
        if (changed)
            *changed = true;
        PaintStroke rest = *stroke;
        // A path joins the last pass only if it starts exactly where that pass ended and has the
        // same radius, so each piece of a drag must begin with the previous piece's last position.
        // [p0, p1] followed by [p1, p2] becomes [p0, p1, p2], as mid(1) drops the shared point. If
        // the stroke was out of reach in between, the ends differ and a new pass begins.
        EraserPass* last = rest.erased.isEmpty() ? nullptr : &rest.erased.last();
        if (last && last->radius == radius && last->path.back() == path.front())
            last->path.append(path.mid(1));
        else
            rest.erased.append(EraserPass{path, radius});
        if (!coveredWhole(rest))
            out.push_back(std::move(rest));
    }
    return out;
}

QPainterPath eraserArea(const EraserPass& pass) {
    QPainterPath area;
    if (pass.path.isEmpty() || pass.radius <= 0)
        return area;
    // The discs and the swept line overlap one another; with the default odd-even rule those
    // overlaps would turn into holes.
    area.setFillRule(Qt::WindingFill);
    // Every position gets its disc, so a path that stands still still erases.
    for (const QPointF& p : pass.path)
        area.addEllipse(p, pass.radius, pass.radius);
    if (pass.path.size() > 1) {
        QPainterPath line(pass.path.front());
        for (qsizetype i = 1; i < pass.path.size(); ++i)
            line.lineTo(pass.path[i]);
        QPainterPathStroker stroker;
        stroker.setWidth(2 * pass.radius);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        area.addPath(stroker.createStroke(line));
    }
    return area;
}

// Seven percent of the shorter side, but at least 12: a 3000x4000 photo gives 210, while 100x100
// would give 7 and is raised to 12.
double textBaseSize(QSizeF source) {
    return std::max(12.0, std::min(source.width(), source.height()) * 0.07);
}

QRectF textBox(const TextLayer& layer, QSizeF source) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(textBaseSize(source) * layer.fontScale))));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Empty text is measured as a space, so a layer without words still has a box one line high.
    const QString text = layer.text.isEmpty() ? QStringLiteral(" ") : layer.text;
    QRectF words = metrics.boundingRect(QRectF(), int(layer.alignment), text);
    const double padX = font.pixelSize() * 0.35, padY = font.pixelSize() * 0.15;
    words.adjust(-padX, -padY, padX, padY);
    // Centred on the origin so that textOutline's scale and rotation act about the middle of the
    // words.
    words.moveCenter(QPointF(0, 0));
    return words;
}

// Only the position goes through sourceToFrame, not the box, which is why turning, flipping or
// tilting the picture moves the words without turning or mirroring them. The shift to the position
// comes last; done earlier, scale and rotation would swing the words around the frame's corner.
QPolygonF textOutline(const TextLayer& layer, const ImageGeometry& geometry, QSizeF source) {
    const QPointF at = sourceToFrame(geometry, source).map(layer.position);
    QTransform t = QTransform::fromScale(layer.scale, layer.scale);
    t *= QTransform().rotate(layer.rotation);
    t *= QTransform::fromTranslate(at.x(), at.y());
    return t.map(QPolygonF(textBox(layer, source)));
}

} // namespace orvane::platform
