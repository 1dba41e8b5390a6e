#pragma once
#include "platform/image_editor/image_document.h"

#include <QPixmap>
#include <QWidget>

namespace orvane::platform {

class ImageEditor;

// The editing surface: the picture and its layers as edited, drawn once into a cached pixmap
// so that a stroke in progress only paints itself over it; the crop box in the crop tool, the
// selected words' frame, and every drag on the picture.
class ImageCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ImageCanvas(ImageEditor* editor);

    // Frame pixels to this widget's pixels.
    QTransform frameToWidget() const;
    // Widget pixels per frame pixel.
    double viewScale() const;
    // The picture or the edit changed: draw the cache anew.
    void invalidate();
    void resetView();
    bool hasDrawnPicture() const { return m_drawn; }
    // The layers as shown now, including a drag in progress.
    const std::vector<ImageLayer>& shownLayers() const;
    ImageGeometry shownGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { none, stroke, erase, moveLayer, turnLayer, crop, tiltLine, pan };

    QRectF viewRect() const;
    QPointF toFrame(QPointF widget) const;
    QPointF toSource(QPointF widget) const;
    void rebuildBase();
    void paintCropBox(QPainter& painter) const;
    std::optional<int> layerAt(QPointF widget) const;
    std::optional<CropHandle> cropHandleAt(QPointF widget) const;
    QPointF turnHandle(int layer) const;
    void finishDrag();
    void zoomAt(QPointF widget, double factor);

    ImageEditor* m_editor;
    QPixmap m_base;
    bool m_baseDirty = true;
    bool m_drawn = false;
    double m_zoom = 1;
    QPointF m_pan;

    Drag m_drag = Drag::none;
    QPointF m_pressAt;
    QPointF m_lastAt;
    std::optional<QPointF> m_hover;
    PaintStroke m_live;
    QList<QPointF> m_eraserPath;
    std::vector<ImageLayer> m_working;
    bool m_workingActive = false;
    TextLayer m_layerStart;
    CropHandle m_cropHandle = CropHandle::move;
    QRectF m_cropStart;
    std::optional<ImageGeometry> m_geometryWorking;
};

} // namespace orvane::platform
