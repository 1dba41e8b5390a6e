/*
 * Shows the picture being edited and turns mouse, wheel and pinch input into edits of the editor's
 * state. Points live in three spaces: source pixels of the picture, the frame after turning and
 * tilting, and widget pixels; frameToWidget() and sourceToFrame() link them. A press copies the
 * part of the state it will change, moves alter that copy, and finishDrag() commits it as one
 * edit, so the state stays untouched during a drag. Painting has two levels: picture and layers go
 * into a cached pixmap, while handles, the crop box and the live stroke are drawn over it on each
 * paint.
 */
#include "platform/image_editor/view/image_canvas.h"

#include "platform/image_editor/image_render.h"
#include "platform/image_editor/view/image_editor.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace orvane::platform {
namespace {

constexpr double kMargin = 24;      // room around the picture for the crop handles
constexpr double kCornerReach = 26; // a press this close to a crop corner takes it
constexpr double kEdgeReach = 16;   // ... and this close to an edge
constexpr double kTurnHandle = 12;  // radius of the words' turn-and-scale handle
constexpr double kMinCropSide = 48; // screen pixels

// Light squares of kChecker pixels, the usual sign of transparency.
constexpr int kChecker = 8;
const QColor kCheckerLight(0xFF, 0xFF, 0xFF);
const QColor kCheckerDark(0xCC, 0xCC, 0xCC);

// The tile is two squares by two, 16 x 16 pixels, with the dark squares on one diagonal, so
// repeating it as a brush continues the pattern without a seam.
QBrush checkerboard() {
    QPixmap tile(2 * kChecker, 2 * kChecker);
    tile.fill(kCheckerLight);
    QPainter p(&tile);
    p.fillRect(0, 0, kChecker, kChecker, kCheckerDark);
    p.fillRect(kChecker, kChecker, kChecker, kChecker, kCheckerDark);
    return QBrush(tile);
}

// Degrees from -180 to 180. Widget y grows downwards, so positive angles run clockwise on screen:
// (0, 10), pointing down, gives 90.
double angleOf(QPointF v) {
    return std::atan2(v.y(), v.x()) * 180.0 / M_PI;
}

} // namespace

// Mouse tracking brings moves with no button held, which the eraser circle needs.
// WA_OpaquePaintEvent stops Qt from clearing the background, so paintEvent() must cover every
// pixel itself. The grabbed pinch arrives through event().
ImageCanvas::ImageCanvas(ImageEditor* editor) : QWidget(editor), m_editor(editor) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    grabGesture(Qt::PinchGesture);
}

// The part of the frame that is fitted to the widget. Cropping shows the whole turned picture, so
// that the box can be dragged outwards again; the other modes show just the crop.
QRectF ImageCanvas::viewRect() const {
    const ImageGeometry g = shownGeometry();
    if (m_editor->mode() == ImageEditorMode::cropRotate)
        return QRectF(QPointF(0, 0), turnedSize(m_editor->sourceSize(), g.turns));
    return effectiveCrop(g, m_editor->sourceSize());
}

// Widget pixels per frame unit. A 1048 x 648 widget leaves 1000 x 600 inside the margins; a 2000 x
// 1000 view then gives min(0.5, 0.6) = 0.5, and 1.0 at zoom 2. The result stays above zero even
// for a tiny widget or an empty view, so callers may divide by it.
double ImageCanvas::viewScale() const {
    const QRectF view = viewRect();
    if (view.isEmpty())
        return 1;
    const double w = std::max(1.0, width() - 2 * kMargin),
                 h = std::max(1.0, height() - 2 * kMargin);
    return std::min(w / view.width(), h / view.height()) * m_zoom;
}

// QTransform products apply from left to right: the view's centre goes to the origin, is scaled,
// then goes to the widget's centre. The pan is added after the scaling, so m_pan is in widget
// pixels.
QTransform ImageCanvas::frameToWidget() const {
    const QRectF view = viewRect();
    const double k = viewScale();
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_pan;
    return QTransform::fromTranslate(-view.center().x(), -view.center().y()) *
           QTransform::fromScale(k, k) * QTransform::fromTranslate(centre.x(), centre.y());
}

QPointF ImageCanvas::toFrame(QPointF widget) const {
    return frameToWidget().inverted().map(widget);
}

// Undoes the view first and the geometry second. Strokes and eraser paths are kept in source
// coordinates, so they do not depend on the zoom, pan or crop at the time they were drawn.
QPointF ImageCanvas::toSource(QPointF widget) const {
    return sourceToFrame(shownGeometry(), m_editor->sourceSize()).inverted().map(toFrame(widget));
}

// While a drag or pinch edits layers, painting and hit tests see the working copy. This returns a
// reference, so it must not be held across a change of the layers.
const std::vector<ImageLayer>& ImageCanvas::shownLayers() const {
    return m_workingActive ? m_working : m_editor->state().layers;
}

// The mapping functions read the geometry through here, so a crop being dragged is previewed
// before it is committed.
ImageGeometry ImageCanvas::shownGeometry() const {
    return m_geometryWorking ? *m_geometryWorking : m_editor->state().geometry;
}

// For changes to the picture, the layers or the view. A change to the overlays alone needs only
// update(), which reuses the cached pixmap.
void ImageCanvas::invalidate() {
    m_baseDirty = true;
    update();
}

void ImageCanvas::resetView() {
    m_zoom = 1;
    m_pan = {};
    invalidate();
}

void ImageCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_baseDirty = true;
}

// The pixmap has the widget's size in device pixels: 800 x 600 at ratio 2 becomes 1600 x 1200.
// Setting the ratio on it lets the painter go on using widget coordinates. It is allocated again
// only when that size changes.
void ImageCanvas::rebuildBase() {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_base.size() != pixels) {
        m_base = QPixmap(pixels);
        m_base.setDevicePixelRatio(dpr);
    }
    // A reused pixmap still holds the last rendering, and a new one has undefined content, so the
    // fill must come first. It also makes the base opaque, as the widget has promised.
    m_base.fill(QColor(0x0A, 0x0A, 0x0A));
    QPainter p(&m_base);
    const ImageGeometry g = shownGeometry();
    const QTransform view = frameToWidget();
    const bool cropping = m_editor->mode() == ImageEditorMode::cropRotate;
    // In crop mode the clip stays off, because paintCropBox() shows the cut-off parts dimmed.
    if (!cropping) {
        // Outside the crop there is nothing: the final image ends at its edge.
        p.setClipRect(view.mapRect(effectiveCrop(g, m_editor->sourceSize())));
    }
    if (m_editor->m_picture.hasAlphaChannel()) {
        // See-through parts show as a checkerboard, so they are not taken for the dark
        // surface behind; the saved photo has them white.
        const QSizeF source = m_editor->sourceSize();
        // A polygon and not a rectangle, since a tilted picture has slanted edges on screen. It is
        // already in widget coordinates, so the squares keep their size at any zoom.
        const QPolygonF shape =
            (sourceToFrame(g, source) * view).map(QPolygonF(QRectF(QPointF(0, 0), source)));
        QPainterPath area;
        area.addPolygon(shape);
        p.fillPath(area, checkerboard());
    }
    paintPicture(p, m_editor->m_picture, m_editor->sourceSize(), g, view);
    paintLayers(p, shownLayers(), m_editor->sourceSize(), g, view, m_editor->config());
    m_baseDirty = false;
}

void ImageCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_editor->m_picture.isNull()) {
        p.fillRect(rect(), QColor(0x0A, 0x0A, 0x0A));
        p.setPen(QColor(0xEE, 0xEE, 0xEE));
        const QString text = m_editor->error();
        if (!text.isEmpty()) {
            p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        } else {
            // A spinner while the picture is read.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 3, Qt::SolidLine, Qt::RoundCap));
            const QRectF ring(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
            // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise. This
            // one starts at the top and runs 270 degrees clockwise, leaving the upper left quarter
            // open.
            p.drawArc(ring, 90 * 16, -270 * 16);
        }
        return;
    }
    // The size test also catches a changed device pixel ratio, for instance on another screen,
    // where the widget may get no resize event.
    if (m_baseDirty || m_base.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        rebuildBase();
    p.drawPixmap(0, 0, m_base);
    const ImageGeometry g = shownGeometry();
    const QTransform view = frameToWidget();
    // The unfinished stroke is drawn over the cached base, so a move need not render all layers
    // again. It gets the same clip as the base, so it looks the same once committed; the clip is
    // then lifted for the overlays, which may reach outside the crop.
    if (m_drag == Drag::stroke) {
        p.setClipRect(view.mapRect(effectiveCrop(g, m_editor->sourceSize())));
        paintStroke(p, m_live, sourceToFrame(g, m_editor->sourceSize()) * view, m_editor->config());
        p.setClipping(false);
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (m_editor->mode() == ImageEditorMode::main && m_editor->selectedLayer()) {
        const int i = *m_editor->selectedLayer();
        const auto& layers = shownLayers();
        // The selection is only an index, so it is checked against the list, and against the kind
        // of layer, before std::get, which throws on a mismatch.
        if (i < int(layers.size()) && std::holds_alternative<TextLayer>(layers[size_t(i)])) {
            const QPolygonF outline = view.map(
                textOutline(std::get<TextLayer>(layers[size_t(i)]), g, m_editor->sourceSize()));
            p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(outline);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(m_editor->m_rotateScale ? QColor(0x42, 0xA5, 0xF5) : QColor(Qt::white));
            // Drawn with a radius of 8.4 pixels, while a press counts up to 16 pixels away, which
            // makes the handle easier to hit than it looks.
            p.drawEllipse(turnHandle(i), kTurnHandle * 0.7, kTurnHandle * 0.7);
        }
    }
    if (m_editor->mode() == ImageEditorMode::cropRotate)
        paintCropBox(p);
    if (m_drag == Drag::tiltLine) {
        p.setPen(QPen(QColor(0xFF, 0xD5, 0x4F), 2));
        p.drawLine(m_pressAt, m_lastAt);
    }
    if (m_editor->mode() == ImageEditorMode::paint && m_editor->paintMode() == PaintMode::eraser &&
        m_hover) {
        // The same radius that the eraser uses, there divided by the view scale, so the circle
        // shows its true reach at any zoom. A paint width of 10 gives 15 pixels; a width of 4
        // gives the minimum of 8.
        const double r = std::max(8.0, m_editor->m_paintWidth * 1.5);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(*m_hover, r, r);
    }
    // Reached only with a picture present, so the spinner does not count as the first frame. The
    // zero timer puts the signal after this paint event, and the QPointer covers an editor
    // destroyed before then.
    if (!m_drawn) {
        m_drawn = true;
        QTimer::singleShot(0, m_editor, [editor = QPointer(m_editor)] {
            if (editor)
                emit editor->firstFrameDrawn();
        });
    }
}

void ImageCanvas::paintCropBox(QPainter& p) const {
    const QRectF box =
        frameToWidget().mapRect(effectiveCrop(shownGeometry(), m_editor->sourceSize()));
    // A QPainterPath fills by the odd-even rule, so the inner rectangle becomes a hole and only
    // the surroundings are darkened.
    QPainterPath outside;
    outside.addRect(rect());
    outside.addRect(box);
    p.fillPath(outside, QColor(0, 0, 0, 150));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    for (int i = 1; i < 3; ++i) {
        const double x = box.left() + box.width() * i / 3, y = box.top() + box.height() * i / 3;
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap));
    const double l = std::min(20.0, box.width() / 3);
    for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        // The signs point both strokes of a corner mark into the box: right and down from the top
        // left, left and up from the bottom right. The exact comparison works because the corners
        // are made from these same edges.
        const double sx = c.x() == box.left() ? 1 : -1, sy = c.y() == box.top() ? 1 : -1;
        p.drawLine(c, c + QPointF(sx * l, 0));
        p.drawLine(c, c + QPointF(0, sy * l));
    }
}

// Searches from the last layer back, so where words overlap the later layer wins. Only text layers
// can be hit, and mousePressEvent() relies on that when it reads the result with
// std::get<TextLayer>. The test uses the turned outline, not its bounding rectangle.
std::optional<int> ImageCanvas::layerAt(QPointF widget) const {
    const auto& layers = shownLayers();
    const QTransform view = frameToWidget();
    for (int i = int(layers.size()) - 1; i >= 0; --i) {
        if (const auto* text = std::get_if<TextLayer>(&layers[size_t(i)])) {
            const QPolygonF outline =
                view.map(textOutline(*text, shownGeometry(), m_editor->sourceSize()));
            if (outline.containsPoint(widget, Qt::OddEvenFill))
                return i;
        }
    }
    return std::nullopt;
}

// The index must name an existing text layer: it is not checked here, and std::get throws for
// other kinds.
QPointF ImageCanvas::turnHandle(int layer) const {
    const auto& text = std::get<TextLayer>(shownLayers()[size_t(layer)]);
    const QPolygonF outline =
        frameToWidget().map(textOutline(text, shownGeometry(), m_editor->sourceSize()));
    return outline.value(2); // the bottom-right corner, wherever it has turned to
}

// Corners come first because their reach overlaps the edges: on the top edge, 20 pixels from the
// corner, a press takes the corner, and at 40 pixels the edge. Edges also take presses up to 16
// pixels outside the box. What is left inside moves the whole box, and beyond that there is no
// handle.
std::optional<CropHandle> ImageCanvas::cropHandleAt(QPointF at) const {
    const QRectF box =
        frameToWidget().mapRect(effectiveCrop(shownGeometry(), m_editor->sourceSize()));
    const std::pair<QPointF, CropHandle> corners[] = {{box.topLeft(), CropHandle::topLeft},
                                                      {box.topRight(), CropHandle::topRight},
                                                      {box.bottomRight(), CropHandle::bottomRight},
                                                      {box.bottomLeft(), CropHandle::bottomLeft}};
    for (const auto& [c, handle] : corners)
        if (QLineF(c, at).length() <= kCornerReach)
            return handle;
    const bool inX = at.x() > box.left() && at.x() < box.right();
    const bool inY = at.y() > box.top() && at.y() < box.bottom();
    if (inX && std::abs(at.y() - box.top()) <= kEdgeReach)
        return CropHandle::top;
    if (inX && std::abs(at.y() - box.bottom()) <= kEdgeReach)
        return CropHandle::bottom;
    if (inY && std::abs(at.x() - box.left()) <= kEdgeReach)
        return CropHandle::left;
    if (inY && std::abs(at.x() - box.right()) <= kEdgeReach)
        return CropHandle::right;
    if (box.contains(at))
        return CropHandle::move;
    return std::nullopt;
}

// Chooses the drag from the editor's mode and saves what the moves will be measured from. Where
// nothing is taken hold of, m_drag stays none and the release commits nothing.
void ImageCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_editor->m_picture.isNull() || m_editor->isBusy())
        return;
    const QPointF at = event->position();
    m_pressAt = m_lastAt = at;
    const double k = viewScale();
    switch (m_editor->mode()) {
    case ImageEditorMode::paint:
        switch (m_editor->paintMode()) {
        case PaintMode::freehand:
        case PaintMode::highlighter:
            m_drag = Drag::stroke;
            m_live = PaintStroke{};
            m_live.mode = m_editor->paintMode();
            m_live.colour = m_editor->m_paintColour;
            // The chosen width is in screen pixels and is divided by the scale, so the line keeps
            // its apparent thickness: 6 pixels at scale 0.5 are stored as 12.
            m_live.width = m_editor->m_paintWidth / k;
            m_live.opacity = m_editor->m_paintOpacity;
            m_live.fill = m_editor->m_fill;
            m_live.points.append(toSource(at));
            update();
            break;
        case PaintMode::eraser:
            m_drag = Drag::erase;
            m_working = m_editor->state().layers;
            m_workingActive = true;
            // A path of a single point, so a click without any movement erases too.
            m_eraserPath = {toSource(at)};
            {
                bool changed = false;
                m_working = erase(m_working, m_eraserPath,
                                  std::max(8.0, m_editor->m_paintWidth * 1.5) / k, &changed);
                if (changed)
                    invalidate();
            }
            break;
        case PaintMode::moveAndZoom:
            m_drag = Drag::pan;
            break;
        }
        break;
    case ImageEditorMode::cropRotate:
        m_geometryWorking = m_editor->state().geometry;
        if (m_editor->tiltLineMode()) {
            m_drag = Drag::tiltLine;
        } else if (const auto handle = cropHandleAt(at)) {
            m_drag = Drag::crop;
            m_cropHandle = *handle;
            // The box as it was at the press; moves are measured from it and not from each other,
            // so rounding cannot add up. The stored crop may be empty, which finishDrag() uses for
            // the whole frame, so the effective one is taken.
            m_cropStart = effectiveCrop(*m_geometryWorking, m_editor->sourceSize());
        } else {
            // Without a handle there is no drag whose end would drop this copy, and
            // shownGeometry() would go on preferring it to the editor's state.
            m_geometryWorking.reset();
        }
        break;
    case ImageEditorMode::main:
    case ImageEditorMode::text: {
        const std::optional<int> selected = m_editor->selectedLayer();
        // Tested before layerAt(), because part of the handle lies outside the outline, and
        // another layer may cover the rest.
        const bool onHandle =
            selected && QLineF(turnHandle(*selected), at).length() <= kTurnHandle + 4;
        const std::optional<int> hit = onHandle ? selected : layerAt(at);
        if (hit) {
            m_editor->select(hit);
            m_working = m_editor->state().layers;
            m_workingActive = true;
            m_layerStart = std::get<TextLayer>(m_working[size_t(*hit)]);
            m_drag = (onHandle || m_editor->m_rotateScale) ? Drag::turnLayer : Drag::moveLayer;
        } else if (selected && m_editor->m_rotateScale) {
            m_working = m_editor->state().layers;
            m_workingActive = true;
            m_layerStart = std::get<TextLayer>(m_working[size_t(*selected)]);
            m_drag = Drag::turnLayer;
        } else {
            m_editor->select(std::nullopt);
        }
        update();
        break;
    }
    }
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    m_hover = at;
    const double k = viewScale();
    switch (m_drag) {
    case Drag::none:
        if (m_editor->mode() == ImageEditorMode::paint &&
            m_editor->paintMode() == PaintMode::eraser)
            update();
        return;
    case Drag::stroke: {
        // Returning here leaves m_lastAt alone, so a slow movement adds up until it is a full
        // pixel away and then gives a point.
        if (QLineF(at, m_lastAt).length() < 1.0)
            return;
        // Only the new piece of the line needs painting.
        const double pad = m_editor->m_paintWidth + 2;
        update(QRectF(m_lastAt, at).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
        m_live.points.append(toSource(at));
        // A new point can change the whole filled area, not just the strip near the pointer.
        if (m_live.fill)
            update();
        break;
    }
    case Drag::erase: {
        // The circle sweeps from the last position to this one, however far the pointer
        // jumped between two moves.
        const QList<QPointF> segment{m_eraserPath.back(), toSource(at)};
        m_eraserPath.append(segment.back());
        bool changed = false;
        m_working =
            erase(m_working, segment, std::max(8.0, m_editor->m_paintWidth * 1.5) / k, &changed);
        // The base is rendered again only if something was erased; the circle has to be repainted
        // either way.
        if (changed)
            m_baseDirty = true;
        update();
        break;
    }
    case Drag::pan:
        m_pan += at - m_lastAt;
        invalidate();
        break;
    case Drag::moveLayer:
    case Drag::turnLayer: {
        const int i = *m_editor->selectedLayer();
        auto& layer = std::get<TextLayer>(m_working[size_t(i)]);
        const QTransform toFrameT = sourceToFrame(shownGeometry(), m_editor->sourceSize());
        if (m_drag == Drag::moveLayer) {
            // The offset since the press is applied in the frame and then taken back to the
            // source, so the words follow the pointer on a turned picture too. At scale 0.5, 30
            // pixels on screen are 60 frame units.
            const QPointF framePos = toFrameT.map(m_layerStart.position) + (at - m_pressAt) / k;
            layer.position = toFrameT.inverted().map(framePos);
        } else {
            // Measured around the layer's position on screen and always from the values at the
            // press. A pointer going from 50 to 100 pixels away doubles the scale; going from 10
            // to 55 degrees adds 45 to the rotation.
            const QPointF centre = frameToWidget().map(toFrameT.map(m_layerStart.position));
            const QPointF v0 = m_pressAt - centre, v = at - centre;
            const double l0 = std::hypot(v0.x(), v0.y()), l = std::hypot(v.x(), v.y());
            // Close to the centre the length ratio and the angle jump wildly, so the layer keeps
            // its last values there.
            if (l0 > 4 && l > 4) {
                layer.scale = std::clamp(m_layerStart.scale * l / l0, 0.1, 20.0);
                layer.rotation = m_layerStart.rotation + angleOf(v) - angleOf(v0);
            }
        }
        invalidate();
        break;
    }
    case Drag::crop: {
        const QSizeF frame = turnedSize(m_editor->sourceSize(), m_geometryWorking->turns);
        std::optional<double> ratio = m_editor->aspectRatio();
        // Offset and minimum side are converted to frame units: at scale 0.5 the 48 pixels become
        // 96. The scale holds still during the drag, because the view in this mode does not depend
        // on the crop.
        const QRectF next = dragCrop(m_cropStart, m_cropHandle, (at - m_pressAt) / k, frame,
                                     m_geometryWorking->tilt, ratio, kMinCropSide / k);
        m_geometryWorking->crop = next;
        // Enough without invalidate(), as the base is not clipped to the crop in this mode and the
        // box is an overlay.
        update();
        break;
    }
    case Drag::tiltLine:
        update();
        break;
    }
    m_lastAt = at;
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A quick flick may bring its last position only with the release: the line and the
    // eraser go on to it.
    if ((m_drag == Drag::stroke || m_drag == Drag::erase) && event->position() != m_lastAt)
        mouseMoveEvent(event);
    finishDrag();
}

// Ends mouse drags and pinches alike. m_drag is cleared first, so the canvas is already idle when
// the editor is called. Only the part that the drag worked on is replaced in the copied state.
void ImageCanvas::finishDrag() {
    const Drag drag = std::exchange(m_drag, Drag::none);
    ImageEditState next = m_editor->state();
    switch (drag) {
    case Drag::none:
    case Drag::pan:
        return;
    case Drag::stroke:
        next.layers.push_back(m_live);
        m_live = {};
        break;
    case Drag::erase:
    case Drag::moveLayer:
    case Drag::turnLayer:
        next.layers = m_working;
        break;
    case Drag::crop:
        next.geometry = *m_geometryWorking;
        // A box covering the whole frame is stored as an empty rectangle, the form for no crop.
        if (next.geometry.crop ==
            QRectF(QPointF(0, 0), turnedSize(m_editor->sourceSize(), next.geometry.turns)))
            next.geometry.crop = QRectF();
        m_editor->m_tiltCropStart = next.geometry.crop;
        break;
    case Drag::tiltLine: {
        const QTransform inv = frameToWidget().inverted();
        const std::optional<double> tilt =
            levelTilt(next.geometry.tilt, inv.map(m_pressAt), inv.map(m_lastAt));
        m_geometryWorking.reset();
        m_workingActive = false;
        // Both ends of the line were mapped to the frame above. If they yield no tilt, the
        // geometry stays as it is. This path ends with setTilt() and skips the commit below.
        if (tilt)
            m_editor->setTilt(*tilt);
        update();
        return;
    }
    }
    // The working copies go before the commit, so that shownLayers() and shownGeometry() read the
    // editor's state again. Their content is already in next.
    m_workingActive = false;
    m_working.clear();
    m_geometryWorking.reset();
    m_editor->commit(std::move(next));
    invalidate();
}

void ImageCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_editor->mode() != ImageEditorMode::main)
        return;
    if (const auto hit = layerAt(event->position())) {
        // The task is not awaited: QCoro starts a coroutine at once, and dropping the Task does
        // not cancel it, so editing goes on after this handler returns.
        QCoro::Task<> editing = m_editor->editText(*hit);
        Q_UNUSED(editing);
    }
}

// The frame point under the cursor is noted before the zoom changes, and the pan then makes up for
// its shift. With the widget's centre at x = 400, no pan and scale 1, a cursor at 500 is 100 from
// the centre; doubling moves that point to 600, so the pan becomes -100.
void ImageCanvas::zoomAt(QPointF widget, double factor) {
    const QPointF frame = toFrame(widget);
    m_zoom = std::clamp(m_zoom * factor, 1.0, 8.0);
    // Keep the point under the cursor where it is.
    m_pan += widget - frameToWidget().map(frame);
    // At zoom 1 the view fits the widget, so it is centred again. clamp() returns exactly 1.0 at
    // the limit, which makes the comparison reliable.
    if (m_zoom == 1.0)
        m_pan = {};
    m_editor->showDetail(viewScale());
    invalidate();
}

void ImageCanvas::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120 units. Touchpads send fractions, which pow() handles; a purely
    // sideways scroll gives 0 and is ignored.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const std::optional<int> selected = m_editor->selectedLayer();
    if (m_editor->mode() == ImageEditorMode::main && selected &&
        !(event->modifiers() & Qt::ControlModifier)) {
        ImageEditState next = m_editor->state();
        auto& layer = std::get<TextLayer>(next.layers[size_t(*selected)]);
        // Scaling by a power makes opposite turns cancel out: two notches up give 1.21 times the
        // size and two down undo it, unless a limit was reached. Each wheel event is a commit of
        // its own.
        layer.scale = std::clamp(layer.scale * std::pow(1.1, steps), 0.1, 20.0);
        m_editor->commit(std::move(next));
        return;
    }
    if (m_editor->mode() == ImageEditorMode::paint || (event->modifiers() & Qt::ControlModifier))
        zoomAt(event->position(), std::pow(1.15, steps));
}

bool ImageCanvas::event(QEvent* event) {
    if (event->type() != QEvent::Gesture)
        return QWidget::event(event);
    auto* gestures = static_cast<QGestureEvent*>(event);
    auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture));
    if (!pinch)
        return QWidget::event(event);
    gestures->accept(pinch);
    const std::optional<int> selected = m_editor->selectedLayer();
    if (m_editor->mode() == ImageEditorMode::main && selected) {
        // Two fingers turn and scale the selected words.
        if (pinch->state() == Qt::GestureStarted) {
            // A mouse drag already under way is dropped, so that it does not change the layer
            // along with the fingers.
            m_drag = Drag::none;
            m_working = m_editor->state().layers;
            m_workingActive = true;
            m_layerStart = std::get<TextLayer>(m_working[size_t(*selected)]);
        }
        // Without a start seen here, as when the words were selected during the pinch,
        // m_layerStart does not belong to this gesture.
        if (!m_workingActive)
            return true;
        auto& layer = std::get<TextLayer>(m_working[size_t(*selected)]);
        // The total factor and angle count from the start of the pinch, so they are applied to the
        // saved layer and not to the last result.
        layer.scale = std::clamp(m_layerStart.scale * pinch->totalScaleFactor(), 0.1, 20.0);
        layer.rotation = m_layerStart.rotation + pinch->totalRotationAngle();
        invalidate();
        if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
            m_drag = Drag::moveLayer; // commits the working layers
            finishDrag();
        }
        return true;
    }
    if (m_editor->mode() == ImageEditorMode::paint)
        zoomAt(mapFromGlobal(pinch->centerPoint().toPoint()), pinch->scaleFactor());
    return true;
}

} // namespace orvane::platform
