#include "orvane_ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace orvane::ui {
namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const bool valueControl = qobject_cast<QAbstractSlider*>(widget) ||
                                  qobject_cast<QAbstractSpinBox*>(widget) ||
                                  qobject_cast<QComboBox*>(widget);
        // Scroll bars are sliders too, and the wheel is theirs.
        if (!valueControl || widget->inherits("QScrollBar"))
            return false;
        if (type == QEvent::Polish) {
            // The wheel would otherwise hand them the focus on its way in.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Handed on as though the control were not there: each parent in turn, until one takes
        // it (the application passes a wheel on by itself only when it came from the system).
        auto* wheel = static_cast<QWheelEvent*>(event);
        for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            const QPointF at = widget->mapTo(parent, wheel->position());
            QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            passed.setAccepted(false);
            QApplication::sendEvent(parent, &passed);
            if (passed.isAccepted() || parent->isWindow())
                break;
        }
        return true;
    }
};

} // namespace

void installWheelGuard() {
    static WheelGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new WheelGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace orvane::ui
