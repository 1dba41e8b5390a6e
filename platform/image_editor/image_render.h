#pragma once
// Drawing an edit: the picture through its geometry, then the strokes and words over it. The
// editing surface and the final image draw with the same code, so what is seen is what is
// saved.

#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/image_document.h"
#include "platform/image_editor/image_editor_config.h"

#include <QByteArray>
#include <QImage>
#include <QTransform>

class QPainter;

namespace orvane::platform {

// The component's own drawing of a stroke: a round-capped line, filled as well when asked.
StrokeDrawing defaultStrokeDrawing(const PaintStroke& stroke, double scale);

// Draws `picture` (an upright decode of a source of `source` size, at any scale) as
// `geometry` turns it, with `frameToTarget` mapping frame pixels to the painter's device.
void paintPicture(QPainter& painter, const QImage& picture, QSizeF source,
                  const ImageGeometry& geometry, const QTransform& frameToTarget);
void paintStroke(QPainter& painter, const PaintStroke& stroke, const QTransform& sourceToTarget,
                 const ImageEditorConfig& config);
void paintText(QPainter& painter, const TextLayer& layer, QSizeF source,
               const ImageGeometry& geometry, const QTransform& frameToTarget);
void paintLayers(QPainter& painter, const std::vector<ImageLayer>& layers, QSizeF source,
                 const ImageGeometry& geometry, const QTransform& frameToTarget,
                 const ImageEditorConfig& config);

// The final image's size: the crop, scaled down (never up) to fit `limit`.
QSize finalSize(QSizeF crop, QSize limit);
// The decode size the final image needs: the whole picture at the scale that gives the crop
// at `finalSize` pixels.
QSize finalDecodeSize(QSizeF source, const ImageGeometry& geometry, QSize limit);

// The edited picture at its final size.
QImage renderEdited(const QImage& picture, QSizeF source, const ImageEditState& state,
                    const ImageEditorConfig& config);

struct RenderedPhoto {
    QByteArray jpeg; // empty on failure
    QString error;   // a sentence for the user
    QSize size;
};

// Decodes `bytes` at the scale the result needs, draws the edit and encodes it as the
// configuration asks. Runs on any thread.
RenderedPhoto renderPhoto(const QByteArray& bytes, const ImageEditState& state,
                          const ImageEditorConfig& config);

} // namespace orvane::platform
