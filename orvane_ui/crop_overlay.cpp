/*
 * Draws the crop frame and turns drags on its corners into new crop rectangles. A left press on a
 * handle stores the corner and the pointer position; each later move turns the step since the last
 * event into a proposed rectangle and passes it to the callback. After construction m_crop changes
 * only in setCrop(), so the owner has to hand the proposal back, or the next step starts from the
 * old rectangle.
 */
#include "orvane_ui/crop_overlay.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane::ui {
namespace {

Qt::CursorShape cursorFor(std::optional<edit::CropGrip> corner) {
    if (!corner)
        return Qt::ArrowCursor;
    return *corner == edit::CropGrip::topLeft || *corner == edit::CropGrip::bottomRight
               ? Qt::SizeFDiagCursor
               : Qt::SizeBDiagCursor;
}

} // namespace

CropOverlay::CropOverlay(edit::CropRect crop, double aspect,
                         std::function<void(edit::CropRect)> onChanged, QWidget* parent)
    : QWidget(parent), m_crop(crop), m_aspect(aspect), m_onChanged(std::move(onChanged)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // on hovering over a handle.
    setMouseTracking(true);
}

void CropOverlay::setCrop(const edit::CropRect& crop) {
    if (crop == m_crop)
        return;
    m_crop = crop;
    update();
}

void CropOverlay::setAspect(double aspect) {
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    update();
}

void CropOverlay::setOnChanged(std::function<void(edit::CropRect)> onChanged) {
    m_onChanged = std::move(onChanged);
}

QRectF CropOverlay::pictureRect() const {
    return edit::cropLetterbox(QSizeF(size()), m_aspect);
}

void CropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    edit::paintCropOverlay(painter, QSizeF(size()), m_aspect, m_crop);
}

void CropOverlay::mousePressEvent(QMouseEvent* event) {
    const auto corner =
        event->button() == Qt::LeftButton
            ? edit::cropHandleAt(QSizeF(size()), m_aspect, m_crop, event->position())
            : std::nullopt;
    if (!corner) {
        event->ignore();
        return;
    }
    m_corner = corner;
    m_last = event->position();
    event->accept();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!m_corner) {
        setCursor(
            cursorFor(edit::cropHandleAt(QSizeF(size()), m_aspect, m_crop, event->position())));
        event->ignore();
        return;
    }
    // Steps are relative: a pointer going from x 100 to 104 and then 109 gives 4 and then 5, each
    // applied to the m_crop of that moment.
    const QPointF delta = event->position() - m_last;
    m_last = event->position();
    const edit::CropRect next =
        edit::dragCropHandle(m_crop, *m_corner, delta, pictureRect().size());
    if (next != m_crop && m_onChanged)
        m_onChanged(next);
}

void CropOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button during a drag leaves the drag running.
    if (!m_corner || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_corner.reset();
}

} // namespace orvane::ui
