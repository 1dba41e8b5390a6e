#pragma once
// What an edit of a photo is made of, free of widgets: the layers over the picture (strokes and
// words), the picture's geometry (quarter turns, flip, tilt, crop) and the rules that keep them
// sound. Every position is in pixels of the upright source picture, so a stroke stays on what it
// was drawn over whatever the geometry does afterwards.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>
#include <variant>
#include <vector>

namespace orvane::platform {

enum class PaintMode { freehand, highlighter, eraser, moveAndZoom };

// Where the eraser went over a stroke: the pointer's path and the circle's radius, in source
// pixels. What the circle covered along the whole path is taken out of the stroke.
struct EraserPass {
    QList<QPointF> path;
    double radius = 0;
    friend bool operator==(const EraserPass&, const EraserPass&) = default;
};

// One stroke as drawn: its points in order, where nothing marks a lift of the pen, the paint
// it was drawn with, and the eraser's passes over it.
struct PaintStroke {
    PaintMode mode = PaintMode::freehand; // freehand or highlighter
    QList<std::optional<QPointF>> points;
    QColor colour = Qt::white;
    double width = 8;   // source pixels
    double opacity = 1; // 0 to 1, on top of the colour's own
    bool fill = false;  // the shape it encloses is filled as well
    // Kept as areas rather than as cuts in the points: a cut can only take the line's whole
    // width, so a circle grazing a thick line or crossing it at a slant took away far more
    // than it covered.
    QList<EraserPass> erased;

    // How many connected runs of points the stroke has.
    int pieceCount() const;
    friend bool operator==(const PaintStroke&, const PaintStroke&) = default;
};

enum class TextBackgroundMode {
    boxAndColour, // a filled box behind the words
    colourOnly,   // the words alone
};

// Words over the picture: centred on `position`, upright on screen (turning the picture moves
// them with it but never tips them over), turned by `rotation` and grown by `scale`.
struct TextLayer {
    QString text;
    Qt::Alignment alignment = Qt::AlignHCenter;
    QColor textColour = Qt::white;
    QColor backgroundColour = Qt::transparent;
    TextBackgroundMode backgroundMode = TextBackgroundMode::colourOnly;
    double fontScale = 1;
    QPointF position;    // source pixels
    double rotation = 0; // degrees clockwise
    double scale = 1;

    friend bool operator==(const TextLayer&, const TextLayer&) = default;
};

using ImageLayer = std::variant<PaintStroke, TextLayer>;

// Turns, flip and tilt act on the picture as shown, in this order: quarter turns clockwise, a
// left-right mirror, then the free tilt. The result is laid on the "frame": the quarter-turned
// picture's own box, in source pixels. The crop is a rectangle of that frame.
struct ImageGeometry {
    int turns = 0;
    bool flipped = false;
    double tilt = 0; // degrees clockwise, kTiltLimit either way
    QRectF crop;     // frame pixels; empty means the whole frame

    friend bool operator==(const ImageGeometry&, const ImageGeometry&) = default;
};

inline constexpr double kTiltLimit = 45;

// One entry of the undo history: everything the user has done to the picture.
struct ImageEditState {
    std::vector<ImageLayer> layers;
    ImageGeometry geometry;
    friend bool operator==(const ImageEditState&, const ImageEditState&) = default;
};

// ---- Geometry ----

// The frame of a source picture of `source` size turned `turns` quarter turns.
QSizeF turnedSize(QSizeF source, int turns);
// The crop in frame pixels, the whole frame when none is set.
QRectF effectiveCrop(const ImageGeometry& geometry, QSizeF source);
// Source pixels to frame pixels.
QTransform sourceToFrame(const ImageGeometry& geometry, QSizeF source);

// Whether every corner of `crop` lies on the picture once it is tilted by `tilt` degrees.
bool cropFits(const QRectF& crop, QSizeF frame, double tilt);
// `crop` shrunk towards the frame's centre just enough to lie on the tilted picture.
QRectF fitCrop(const QRectF& crop, QSizeF frame, double tilt);
// The largest box of `ratio` (width over height; none: the whole frame) centred on the frame
// and lying on the tilted picture.
QRectF aspectCrop(std::optional<double> ratio, QSizeF frame, double tilt);

enum class CropHandle {
    move,
    topLeft,
    top,
    topRight,
    right,
    bottomRight,
    bottom,
    bottomLeft,
    left
};

// The crop after `handle` moved by `delta` frame pixels: the opposite side or corner stays, a
// fixed ratio is kept, and the box never leaves the tilted picture nor gets smaller than
// `minSide` frame pixels.
QRectF dragCrop(const QRectF& crop, CropHandle handle, QPointF delta, QSizeF frame, double tilt,
                std::optional<double> ratio, double minSide);

// The geometry after one quarter turn clockwise; the crop turns along.
ImageGeometry turned(const ImageGeometry& geometry, QSizeF source);
// The geometry mirrored left to right; the crop and the tilt mirror along.
ImageGeometry flippedOver(const ImageGeometry& geometry, QSizeF source);
// The geometry with `tilt` degrees (clamped), the crop refitted from `cropBefore` (the crop
// the tilting began with, so tilting back gives the room back).
ImageGeometry tilted(const ImageGeometry& geometry, QSizeF source, double tilt,
                     const QRectF& cropBefore);
// The tilt that makes the line from `a` to `b` (frame pixels, as shown) level, added to the
// present tilt and kept within kTiltLimit; nothing for a line too short or closer to upright.
std::optional<double> levelTilt(double currentTilt, QPointF a, QPointF b);

// ---- Strokes and the eraser ----

// The layers after an eraser circle of `radius` has been drawn along `path` (source pixels,
// the pointer's positions in order): every stroke the circle reaches loses exactly what the
// circle covered on its way from each position to the next, and a stroke covered whole goes.
// A pass that goes on from where the stroke's last pass ended lengthens it, so one drag is one
// pass however many pointer moves it took. Words are never erased. `changed` tells whether
// anything was touched.
std::vector<ImageLayer> erase(const std::vector<ImageLayer>& layers, const QList<QPointF>& path,
                              double radius, bool* changed = nullptr);
// The area an eraser pass covers: the circle swept along its path.
QPainterPath eraserArea(const EraserPass& pass);

// ---- Words ----

// The words' font size in source pixels before `scale`: grows with the picture so that words
// look the same size on a phone photo and a small picture.
double textBaseSize(QSizeF source);
// The words' box (with its margin) around the origin, before rotation and scale, in source
// pixels.
QRectF textBox(const TextLayer& layer, QSizeF source);
// The layer's outline in frame pixels, for hit testing and its selection frame.
QPolygonF textOutline(const TextLayer& layer, const ImageGeometry& geometry, QSizeF source);

} // namespace orvane::platform
