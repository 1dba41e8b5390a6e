/*
 * Shows content in a panel that rests on the bottom edge of a window, slides in and can be dragged
 * down to dismiss. openSheet() builds the content, wraps it in a SheetEntry and awaits the result
 * of ModalEntry::run. SheetPanel paints itself and follows the mouse, and on release asks its
 * parent SheetEntry to dismiss or settle. restingGeometry() is the one source of the panel's place
 * for settling, resizing and sliding.
 */
#include "orvane_ui/sheets.h"

#include "orvane_ui/scrollbars.h"
#include "orvane_ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

constexpr int cornerRadius = 24;
constexpr int handleArea = 36; // the handle with room above and below it

} // namespace

SheetPanel::SheetPanel(QWidget* content, bool dragHandle, QWidget* parent)
    : QWidget(parent), m_content(content), m_dragHandle(dragHandle) {
    setMaximumWidth(maxWidth);
    // Sheets are pop-ups: their scroll areas show no bar.
    NoScrollbars::mark(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, dragHandle ? handleArea : 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FitScrollArea(content), 1);
}

void SheetPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = Theme::scheme();
    QPainterPath shape;
    const QRectF r = rect();
    // The shape reaches 24 px below the widget and is then cut to its rectangle, so the lower
    // corners stay square and only the upper ones look round.
    shape.addRoundedRect(r.adjusted(0, 0, 0, cornerRadius), cornerRadius, cornerRadius);
    p.fillPath(shape.intersected([&] {
        QPainterPath clip;
        clip.addRect(r);
        return clip;
    }()),
               s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    if (s.dark) {
        // Dark sheets are nearly the colour of the dimmed page: a faint rim shows the edge.
        p.setPen(QPen(withAlpha(s.outlineVariant, 0.6), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, cornerRadius), cornerRadius, cornerRadius);
    }
    if (m_dragHandle) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurfaceVariant, 0.4));
        // A pill of 32 by 4 px, 16 px from the top, which leaves 16 px below it within the 36 px
        // handle area.
        p.drawRoundedRect(QRectF(width() / 2.0 - 16, 16, 32, 4), 2, 2);
    }
}

void SheetPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // Global coordinates, because the panel moves under the pointer and local ones would shift
        // with it.
        m_dragStart = e->globalPosition().y();
        m_restingY = y();
    }
    // Accepting keeps a press on the panel from going on to the entry behind it.
    e->accept();
}

void SheetPanel::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragStart)
        return;
    // Clamped at zero, so the sheet cannot be pulled above the place where the drag began.
    const int dy = std::max(0, int(e->globalPosition().y() - *m_dragStart));
    move(x(), m_restingY + dy);
}

void SheetPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_dragStart)
        return;
    const double dy = e->globalPosition().y() - *m_dragStart;
    m_dragStart.reset();
    auto* entry = qobject_cast<SheetEntry*>(parentWidget());
    if (!entry)
        return;
    // Dragged down by a third of its height (or 120 px on tall sheets): put it away.
    if (dy > std::min(height() / 3.0, 120.0))
        entry->dismiss();
    else
        entry->settle();
}

SheetEntry::SheetEntry(QWidget* content, bool dragHandle)
    : ModalEntry(new SheetPanel(content, dragHandle), true, 0.32) {}

// In an entry of 1000 by 700, a panel that wants 500 px of height gets x 180, y 200, 640 by 500.
// One that wants 900 is cut to 700, and its content scrolls.
QRect SheetEntry::restingGeometry() const {
    QWidget* p = panel();
    const int w = std::min(width(), p->maximumWidth());
    const int wanted = p->hasHeightForWidth() ? p->heightForWidth(w) : p->sizeHint().height();
    const int h = std::min(wanted, height());
    return {(width() - w) / 2, height() - h, w, h};
}

void SheetEntry::settle() {
    // A slide still running would move the panel away again on its next step.
    if (m_slide)
        m_slide->stop();
    panel()->setGeometry(restingGeometry());
}

void SheetEntry::place() {
    if (m_slide && m_slide->state() == QAbstractAnimation::Running) {
        // Keep sliding, towards the new resting place.
        m_slide->setEndValue(restingGeometry().topLeft());
        panel()->resize(restingGeometry().size());
        return;
    }
    settle();
}

// Without animations m_slide stays null, which settle() and place() allow for.
void SheetEntry::opened() {
    if (!animationsEnabled())
        return;
    const QRect rest = restingGeometry();
    m_slide = new QPropertyAnimation(panel(), "pos", this);
    m_slide->setDuration(250);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(QPoint(rest.x(), height()));
    m_slide->setEndValue(rest.topLeft());
    // Moved below the edge at once, so the panel does not flash at its resting place before the
    // first step.
    panel()->move(rest.x(), height());
    m_slide->start();
}

QCoro::Task<std::optional<std::any>> openSheet(const QWidget* context, SheetBuilder builder,
                                               bool dragHandle) {
    QWidget* content = builder();
    // Named before it is awaited, for the compiler reason given at orvaneSheet().
    QCoro::Task<std::optional<std::any>> shown =
        ModalEntry::run(context, new SheetEntry(content, dragHandle));
    co_return co_await std::move(shown);
}

} // namespace orvane::ui
