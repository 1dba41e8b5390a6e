#pragma once
#include "orvane_edit/crop_rules.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::ui {

// The crop's frame and corner handles laid over a preview that shows the picture letterboxed
// in its middle. It shows the rectangle it was last given and keeps none of its own: a dragged
// corner hands each new rectangle to `onChanged`, and the owner gives it back with setCrop().
// Presses away from the handles pass through to the preview below.
class CropOverlay : public QWidget {
    Q_OBJECT
public:
    CropOverlay(edit::CropRect crop, double aspect, std::function<void(edit::CropRect)> onChanged,
                QWidget* parent = nullptr);

    void setCrop(const edit::CropRect& crop);
    edit::CropRect crop() const { return m_crop; }
    void setAspect(double aspect);
    double aspect() const { return m_aspect; }
    void setOnChanged(std::function<void(edit::CropRect)> onChanged);

    // Where the picture is shown in this widget.
    QRectF pictureRect() const;
    // The corner being dragged, if any.
    std::optional<edit::CropGrip> draggedCorner() const { return m_corner; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    edit::CropRect m_crop;
    double m_aspect;
    std::function<void(edit::CropRect)> m_onChanged;
    std::optional<edit::CropGrip> m_corner;
    QPointF m_last;
};

} // namespace orvane::ui
