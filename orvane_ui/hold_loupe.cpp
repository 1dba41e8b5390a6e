/*
 * Shows a magnified picture of the spot under a finger held on the wrapped child widget, and
 * offers the focused text field's context menu on release. Touches arrive through an
 * application-wide event filter: a press starts a timer, its timeout opens the lenses, moves
 * refresh the picture, and a release, a cancel or enough scrolling ends it all in stop().
 * m_tracked holds the finger's id from the press to stop(), while m_position has a value only
 * while the lenses show. LoupeLayer lies over the child and only reads this state to paint it.
 */
#include "orvane_ui/hold_loupe.h"

#include "orvane_ui/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace orvane::ui {
namespace {

const QColor rimColour(0xF2, 0xEA, 0xF2);

// The text field behind `w` (the widget with the keyboard focus), or nullptr.
QWidget* textField(QWidget* w) {
    if (!w)
        return nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<QPlainTextEdit*>(w))
        return w;
    // A spin box can hold the focus itself while its text sits in an inner line edit, so that
    // editor stands for it; findChild gives nullptr if there is none.
    if (qobject_cast<QAbstractSpinBox*>(w))
        return w->findChild<QLineEdit*>();
    return nullptr;
}

bool hasSelection(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->hasSelectedText();
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->textCursor().hasSelection();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->textCursor().hasSelection();
    return false;
}

bool isReadOnly(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->isReadOnly();
    // A widget of no known text type counts as read-only, so paste is not offered for it.
    return true;
}

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // mimeData() may be null, and the clipboard can announce text that turns out empty; neither
    // counts as something to paste.
    return data && data->hasText() && !data->text().isEmpty();
}

} // namespace

// Draws the two lenses and the hint; it never takes a pointer event.
class LoupeLayer : public QWidget {
public:
    explicit LoupeLayer(OrvaneHoldLoupe* loupe) : QWidget(loupe), m_loupe(loupe) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto at = m_loupe->m_position;
        if (!at)
            return;
        constexpr double size = OrvaneHoldLoupe::lensSize;
        const double w = width();
        // std::clamp must not get an upper bound below its lower one, which is why a layer
        // narrower than a lens takes the other branch. Otherwise the lens follows the finger until
        // it meets a side.
        const double left = w >= size ? std::clamp(at->x() - size / 2, 0.0, w - size)
                                      : (w - size) / 2; // centred, overflowing both sides
        const double upperTop = at->y() - OrvaneHoldLoupe::lensGap - size;
        const double lowerTop = at->y() + OrvaneHoldLoupe::lensGap;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        lens(p, QRectF(left, upperTop, size, size), *at);
        lens(p, QRectF(left, lowerTop, size, size), *at);

        const QString hint = m_loupe->m_hint;
        if (hint.isEmpty())
            return;
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        f.setUnderline(false);
        const QFontMetricsF m(f);
        const QSizeF box(std::ceil(m.horizontalAdvance(hint)) + 28, std::ceil(m.height()) + 12);
        // The label starts 42 px above the bottom of the upper lens, or of the lower one once the
        // upper lens sticks out at the top: with upperTop at -20 it moves down.
        const double top = (upperTop >= 0 ? upperTop : lowerTop) + size - 32 - 10;
        const QRectF label((w - box.width()) / 2, top, box.width(), box.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x20, 0x20, 0xE6));
        p.drawRoundedRect(label, 16, 16);
        p.setPen(Qt::white);
        p.setFont(f);
        p.drawText(label, Qt::AlignCenter, hint);
    }

private:
    void lens(QPainter& p, const QRectF& box, QPointF at) {
        // Shadow: 3 px down, blurred over 8 px.
        p.setPen(Qt::NoPen);
        // The ellipses are painted from the largest to the smallest and overlap, so their faint
        // alphas add up towards the middle. Alpha runs from 2 for i = 8 (102 * 1/9 / 4) to 22 for
        // i = 1 (102 * 8/9 / 4).
        for (int i = 8; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, int(0x66 * (1.0 - i / 9.0) / 4)));
            p.drawEllipse(box.translated(0, 3).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
        }
        QPainterPath circle;
        circle.addEllipse(box);
        p.save();
        p.setClipPath(circle);
        p.fillRect(box, Theme::scheme().surface); // where the window ends
        // The point under the finger sits at the lens's centre, magnified.
        p.translate(box.center());
        // Painter transforms apply to a point in reverse order of these calls: first minus the
        // finger's position, then the scaling, then the move to the lens's centre. Swapping them
        // would shift the picture away from the finger.
        p.scale(OrvaneHoldLoupe::magnification, OrvaneHoldLoupe::magnification);
        p.translate(-at);
        p.drawPixmap(m_loupe->m_grabAt, m_loupe->m_grab);
        p.restore();
        p.save();
        p.setClipPath(circle);
        p.fillRect(box, QColor(0, 0, 0, qRound(0.069 * 255)));
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rimColour, 2));
        // A 2 px pen straddles its path, so the ellipse is drawn 1 px inside for the rim to end
        // exactly at the lens's edge.
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }

    OrvaneHoldLoupe* m_loupe;
};

OrvaneHoldLoupe::OrvaneHoldLoupe(QWidget* child, int holdTimeMs, QWidget* parent)
    : QWidget(parent), m_child(child), m_layer(new LoupeLayer(this)), m_holdMs(holdTimeMs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the loupe the child's parent, so the child is destroyed together with it.
    layout->addWidget(child);
    m_layer->raise();
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, &OrvaneHoldLoupe::held);
    // Touches are watched on their way to the window, before any widget sees them, and
    // passed on untouched.
    qApp->installEventFilter(this);
}

OrvaneHoldLoupe::~OrvaneHoldLoupe() {
    qApp->removeEventFilter(this);
}

QWidget* OrvaneHoldLoupe::layer() const {
    return m_layer;
}

void OrvaneHoldLoupe::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_layer->setGeometry(rect());
    m_layer->raise();
}

void OrvaneHoldLoupe::keyPressEvent(QKeyEvent* e) {
    // With nothing focused the window gets the keys; the program underneath answers them
    // (its back key), as it would without the loupe around it.
    QWidget* focus = QApplication::focusWidget();
    // sendEvent clears the spontaneous flag. A key the child ignores travels up to this widget
    // again, and the check then sends it to the base class instead of back to the child without
    // end.
    if ((!focus || focus == this) && e->spontaneous()) {
        QCoreApplication::sendEvent(m_child, e);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool OrvaneHoldLoupe::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sees the events of every object in the application, so the cheap test on the type
    // comes first. Each path returns false, which lets the touch go on to its receiver.
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
        type != QEvent::TouchCancel)
        return false;
    if (!watched->isWindowType() || watched != window()->windowHandle())
        return false;
    const auto* touch = static_cast<QTouchEvent*>(event);
    if (!touch->device() || touch->device()->type() != QInputDevice::DeviceType::TouchScreen)
        return false;
    if (type == QEvent::TouchCancel) {
        // A cancel ends the tracked touch as not released, so no menu follows.
        if (m_tracked)
            pointerUp(*m_tracked, false);
        return false;
    }
    for (const QEventPoint& point : touch->points()) {
        const QPointF at = mapFrom(window(), point.position());
        switch (point.state()) {
        case QEventPoint::Pressed:
            pointerDown(point.id(), at);
            break;
        case QEventPoint::Updated:
            pointerMove(point.id(), at);
            break;
        case QEventPoint::Released:
            pointerUp(point.id(), true);
            break;
        default:
            break;
        }
    }
    return false;
}

void OrvaneHoldLoupe::pointerDown(int id, QPointF at) {
    if (m_tracked)
        return; // one finger at a time
    m_tracked = id;
    m_last = at;
    m_hold.start(m_holdMs);
}

void OrvaneHoldLoupe::pointerMove(int id, QPointF at) {
    if (m_tracked != id)
        return;
    if (!m_position) {
        // A step longer than driftLimit before the lenses open drops the press, and later moves of
        // that finger are ignored because m_tracked is empty. Shorter steps carry m_last along, so
        // the lenses open where the finger is by then.
        const QPointF d = at - m_last;
        if (std::hypot(d.x(), d.y()) > driftLimit) {
            stop();
            return;
        }
        m_last = at;
        return;
    }
    setPosition(at);
    workOutHint();
}

void OrvaneHoldLoupe::pointerUp(int id, bool released) {
    if (m_tracked != id)
        return;
    // The hint and the position must be read before stop(), which clears both. The hint is empty
    // unless the lenses are open, so a short tap never brings up the menu.
    const bool offerMenu = released && !m_hint.isEmpty();
    const QPointF at = m_position.value_or(m_last);
    stop();
    // After the release has reached the field, so that its own handling comes first.
    if (offerMenu)
        QTimer::singleShot(200, this, [this, at] { openFieldMenu(at); });
}

void OrvaneHoldLoupe::held() {
    if (!m_tracked)
        return;
    m_scrolled = 0;
    // The first hint is worked out as if the clipboard were empty; it is read once control is back
    // in the event loop, and the hint is then worked out again.
    m_clipboardHasText = false;
    setPosition(m_last);
    watchScrolling(true);
    workOutHint();
    QTimer::singleShot(0, this, [this] {
        m_clipboardHasText = clipboardHasText();
        workOutHint();
    });
    // Looks once more a little later, to catch a selection or focus that changed after the lenses
    // opened. If they have closed by then, the hint just stays empty.
    QTimer::singleShot(150, this, &OrvaneHoldLoupe::workOutHint);
}

void OrvaneHoldLoupe::stop() {
    m_hold.stop();
    m_tracked.reset();
    m_last = {};
    watchScrolling(false);
    // The hint goes before the position, so that whoever answers loupeChanged() finds both already
    // cleared.
    m_hint.clear();
    setPosition(std::nullopt);
}

void OrvaneHoldLoupe::setPosition(std::optional<QPointF> at) {
    m_position = at;
    if (at) {
        // Only the square the lenses magnify is grabbed, each time the finger moves.
        const double side = lensSize / magnification;
        const QPointF inChild = m_child->mapFrom(this, *at);
        // The square is widened to whole pixels plus one on each side, then cut to the child. Near
        // the child's border the picture is therefore smaller than the lens, and m_grabAt keeps it
        // in its true place.
        const QRect source = QRectF(inChild.x() - side / 2, inChild.y() - side / 2, side, side)
                                 .toAlignedRect()
                                 .adjusted(-1, -1, 1, 1) &
                             m_child->rect();
        // Grabbing the child rather than this widget keeps the lenses themselves, which are drawn
        // by a sibling, out of the picture.
        m_grab = source.isEmpty() ? QPixmap() : m_child->grab(source);
        m_grabAt = QPointF(m_child->mapTo(this, source.topLeft()));
    } else {
        m_grab = QPixmap();
    }
    m_layer->update();
    emit loupeChanged();
}

void OrvaneHoldLoupe::workOutHint() {
    QString next;
    QWidget* field = m_position ? textField(QApplication::focusWidget()) : nullptr;
    if (field && field->isVisible() && isAncestorOf(field)) {
        const QRectF box(QPointF(field->mapTo(this, QPoint(0, 0))), QSizeF(field->size()));
        if (box.contains(*m_position)) {
            // With a selection, an editable field and text on the clipboard the hint offers both
            // actions; a read-only field with a selection offers copy alone, and without a
            // selection it offers nothing.
            const bool canPaste = !isReadOnly(field) && m_clipboardHasText;
            if (hasSelection(field))
                next = canPaste ? "Release to copy/paste" : "Release to copy";
            else if (canPaste)
                next = "Release to paste";
        }
    }
    if (next == m_hint)
        return;
    m_hint = next;
    m_layer->update();
    emit loupeChanged();
}

void OrvaneHoldLoupe::watchScrolling(bool on) {
    for (const auto& c : m_scrollWatch)
        disconnect(c);
    m_scrollWatch.clear();
    if (!on)
        return;
    for (QScrollBar* bar : m_child->findChildren<QScrollBar*>()) {
        // Each bar keeps its own last value, shared with its slot, since the signal reports only
        // the new one.
        auto last = std::make_shared<int>(bar->value());
        m_scrollWatch.push_back(
            connect(bar, &QScrollBar::valueChanged, this, [this, bar, last](int value) {
                const int distance = std::abs(value - *last);
                *last = value;
                if (distance == 0 || !m_position)
                    return;
                // Distances add up whatever their direction and bar: in a window 1200 high the
                // limit is 200, so 120 down and 90 back up closes the lenses.
                m_scrolled += distance;
                // A sixth of the window's height; a window without one counts the area.
                const int height = window()->height();
                const double limit = (height > 0 ? height : bar->parentWidget()->height()) / 6.0;
                // stop() also disconnects this very slot, so nothing may follow it here.
                if (m_scrolled > limit)
                    stop();
            }));
    }
}

void OrvaneHoldLoupe::openFieldMenu(QPointF at) {
    // The focus is looked up afresh, as it may have moved during the delay since the release.
    QWidget* field = textField(QApplication::focusWidget());
    if (!field || !isAncestorOf(field))
        return;
    QWidget* target = field;
    // A scroll area's context menu events are addressed to its viewport, in the viewport's
    // coordinates.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        target = area->viewport();
    QPoint local = target->mapFrom(this, at.toPoint());
    // The finger may have been over the field's frame, outside the target: x = 230 in a target 200
    // wide becomes 199. The inner max keeps the bounds in order for a target of no width.
    local.setX(std::clamp(local.x(), 0, std::max(0, target->width() - 1)));
    local.setY(std::clamp(local.y(), 0, std::max(0, target->height() - 1)));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QCoreApplication::sendEvent(target, &menu);
}

} // namespace orvane::ui
