/*
 * Turns an edit state into pixels by carrying three coordinate spaces through one chain of
 * transforms: source pixels, where strokes and words are kept, frame pixels after the geometry is
 * applied, and the target being painted. For a final image, the source size is read first, the
 * crop and limit then set how large a decode is needed, and the picture is painted before the
 * layers. The drawing functions keep no state of their own and save and restore the painter around
 * their changes. They replace its transform rather than add to it, so a caller's pan or zoom has
 * to be part of the transform passed in.
 */
#include "platform/image_editor/image_render.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::platform {

StrokeDrawing defaultStrokeDrawing(const PaintStroke& stroke, double scale) {
    StrokeDrawing drawing;
    bool lifted = true;
    // An empty point lifts the pen: A, B, none, C, D gives two separate lines, A to B and C to D.
    // Starting lifted makes the first point a move, not a line from the path's origin.
    for (const auto& p : stroke.points) {
        if (!p) {
            lifted = true;
            continue;
        }
        const QPointF at = *p * scale;
        if (lifted)
            drawing.outline.moveTo(at);
        else
            drawing.outline.lineTo(at);
        lifted = false;
    }
    QColor colour = stroke.colour;
    // Opacity multiplies the alpha the colour already has: 0.5 of a colour at 0.5 gives 0.25.
    // Outline and fill both use the result.
    colour.setAlphaF(float(colour.alphaF() * std::clamp(stroke.opacity, 0.0, 1.0)));
    drawing.pen = QPen(colour, stroke.width * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (stroke.fill)
        drawing.brush = colour;
    return drawing;
}

void paintPicture(QPainter& painter, const QImage& picture, QSizeF source,
                  const ImageGeometry& geometry, const QTransform& frameToTarget) {
    if (picture.isNull() || source.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture may be a reduced decode, so it is first stretched back to source size: 2000 px
    // standing for 4000 is scaled by 2. The product below applies from left to right.
    const QTransform pictureToSource =
        QTransform::fromScale(source.width() / picture.width(), source.height() / picture.height());
    painter.setTransform(pictureToSource * sourceToFrame(geometry, source) * frameToTarget);
    painter.drawImage(QPointF(0, 0), picture);
    painter.restore();
}

void paintStroke(QPainter& painter, const PaintStroke& stroke, const QTransform& sourceToTarget,
                 const ImageEditorConfig& config) {
    std::optional<StrokeDrawer> drawer;
    if (config.strokeDrawer)
        drawer = config.strokeDrawer(stroke.mode);
    // The component's own drawing is used when no host function is set, when it returns nothing
    // for this mode, or when it returns an empty drawer. The scale is 1.0 because the painter's
    // transform does the scaling.
    const StrokeDrawing drawing =
        drawer && *drawer ? (*drawer)(stroke, 1.0) : defaultStrokeDrawing(stroke, 1.0);
    if (stroke.erased.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(sourceToTarget);
        painter.setPen(drawing.pen);
        painter.setBrush(drawing.brush);
        painter.drawPath(drawing.outline);
        painter.restore();
        return;
    }
    // An erased stroke is drawn on its own transparent sheet, the eraser's areas are cleared
    // from it, and the sheet goes over what lies below: only this stroke loses those pixels,
    // never the picture or the layers under it.
    const double pad = drawing.pen.widthF() + 2;
    // The outline's bounds leave out the pen's thickness, so they are padded in source pixels
    // before mapping; otherwise the line's edges would be cut off.
    const QRectF reach =
        sourceToTarget.mapRect(drawing.outline.boundingRect().adjusted(-pad, -pad, pad, pad));
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QRectF device(0, 0, painter.device()->width() / dpr, painter.device()->height() / dpr);
    const QRect area = reach.intersected(device).toAlignedRect();
    if (area.isEmpty())
        return;
    // The sheet holds physical pixels: an area of 100x50 at a ratio of 2 needs 200x100. Setting
    // the ratio on it lets the drawing below keep using logical coordinates.
    QImage sheet((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull())
        return;
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(Qt::transparent);
    {
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        // The extra shift puts the area's top-left corner at the sheet's origin.
        p.setTransform(sourceToTarget * QTransform::fromTranslate(-area.left(), -area.top()));
        p.setPen(drawing.pen);
        p.setBrush(drawing.brush);
        p.drawPath(drawing.outline);
        // Clear mode removes whatever the shape covers, so the black brush only has to be there;
        // its colour never shows.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const EraserPass& pass : stroke.erased)
            p.drawPath(eraserArea(pass));
    }
    painter.save();
    // The sheet was drawn with the full transform already, so leaving it set would apply it twice.
    painter.resetTransform();
    painter.drawImage(QPointF(area.topLeft()), sheet);
    painter.restore();
}

// The geometry moves only the anchor point. Size and angle come from the layer itself, so words
// stay readable when the picture is flipped or turned.
void paintText(QPainter& painter, const TextLayer& layer, QSizeF source,
               const ImageGeometry& geometry, const QTransform& frameToTarget) {
    const QPointF at = sourceToFrame(geometry, source).map(layer.position);
    QTransform t = QTransform::fromScale(layer.scale, layer.scale);
    t *= QTransform().rotate(layer.rotation);
    t *= QTransform::fromTranslate(at.x(), at.y());
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setTransform(t * frameToTarget);
    QFont font;
    // At least one pixel, since Qt refuses a pixel size of zero or less.
    const int pixels = std::max(1, int(std::lround(textBaseSize(source) * layer.fontScale)));
    font.setPixelSize(pixels);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QRectF box = textBox(layer, source);
    if (layer.backgroundMode == TextBackgroundMode::boxAndColour &&
        layer.backgroundColour.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer.backgroundColour);
        painter.drawRoundedRect(box, pixels * 0.25, pixels * 0.25);
    }
    painter.setPen(layer.textColour);
    painter.drawText(box, int(layer.alignment | Qt::AlignVCenter), layer.text);
    painter.restore();
}

void paintLayers(QPainter& painter, const std::vector<ImageLayer>& layers, QSizeF source,
                 const ImageGeometry& geometry, const QTransform& frameToTarget,
                 const ImageEditorConfig& config) {
    const QTransform sourceToTarget = sourceToFrame(geometry, source) * frameToTarget;
    // Vector order is stacking order: later layers cover earlier ones.
    for (const ImageLayer& layer : layers) {
        if (const auto* stroke = std::get_if<PaintStroke>(&layer))
            paintStroke(painter, *stroke, sourceToTarget, config);
        else if (const auto* text = std::get_if<TextLayer>(&layer))
            paintText(painter, *text, source, geometry, frameToTarget);
    }
}

QSize finalSize(QSizeF crop, QSize limit) {
    if (crop.isEmpty())
        return {};
    // A 4000x3000 crop with a 2000x2000 limit gives min(1, 0.5, 0.67) = 0.5, so 2000x1500. The
    // clamp keeps a very thin crop at least one pixel wide or high, and needs a limit of at least
    // 1 on each side.
    const double k = std::min({1.0, limit.width() / crop.width(), limit.height() / crop.height()});
    return QSize(std::clamp(int(std::lround(crop.width() * k)), 1, limit.width()),
                 std::clamp(int(std::lround(crop.height() * k)), 1, limit.height()));
}

// For a 4000x3000 source and a 2000x2000 limit, the whole picture needs only a 2000x1500 decode,
// but a 1000x1000 crop is not reduced and needs all 4000x3000. Rounding up avoids falling short of
// a pixel.
QSize finalDecodeSize(QSizeF source, const ImageGeometry& geometry, QSize limit) {
    const QRectF crop = effectiveCrop(geometry, source);
    const QSize out = finalSize(crop.size(), limit);
    if (out.isEmpty())
        return {};
    // The picture is sampled at out/crop of its source pixels; a tilt needs no more than that.
    const double k = std::min(1.0, double(out.width()) / crop.width());
    return QSize(int(std::ceil(source.width() * k)), int(std::ceil(source.height() * k)));
}

QImage renderEdited(const QImage& picture, QSizeF source, const ImageEditState& state,
                    const ImageEditorConfig& config) {
    const QRectF crop = effectiveCrop(state.geometry, source);
    const QSize size = finalSize(crop.size(), config.maxOutputSize);
    if (size.isEmpty() || picture.isNull())
        return {};
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // A JPEG holds no transparency: what the picture leaves see-through is laid on white, as
    // the checkerboard on the editing surface promised, not on black.
    out.fill(Qt::white);
    QPainter painter(&out);
    // The crop's corner goes to the origin first, then each axis is scaled by itself. A 7800x5200
    // crop becomes 2000x1333 after rounding, and separate factors make it fill the image to the
    // last row.
    const QTransform frameToTarget =
        QTransform::fromTranslate(-crop.left(), -crop.top()) *
        QTransform::fromScale(size.width() / crop.width(), size.height() / crop.height());
    paintPicture(painter, picture, source, state.geometry, frameToTarget);
    paintLayers(painter, state.layers, source, state.geometry, frameToTarget, config);
    painter.end();
    return out;
}

RenderedPhoto renderPhoto(const QByteArray& bytes, const ImageEditState& state,
                          const ImageEditorConfig& config) {
    RenderedPhoto result;
    const std::optional<QSize> source = pictureSize(bytes);
    if (!source) {
        result.error = QStringLiteral("This file is not a picture that can be opened.");
        return result;
    }
    const DecodedPicture decoded = decodePicture(
        bytes, finalDecodeSize(QSizeF(*source), state.geometry, config.maxOutputSize));
    if (decoded.image.isNull()) {
        result.error = decoded.error;
        return result;
    }
    // The source size is passed, not the decoded image's, because crop, strokes and words are
    // measured in source pixels.
    const QImage image = renderEdited(decoded.image, QSizeF(decoded.sourceSize), state, config);
    if (image.isNull()) {
        result.error = QStringLiteral("The picture could not be drawn.");
        return result;
    }
    result.jpeg = encodeJpeg(image, config.jpegQuality, config.fullChroma, &result.error);
    // Set whatever the encoder returned, so success is told by `jpeg` not being empty, not by the
    // size.
    result.size = image.size();
    return result;
}

} // namespace orvane::platform
