/*
 * Describes hand-drawn widgets to screen readers through Qt's accessibility interfaces. The
 * setters store role, expanded state and value as dynamic properties on the widget, and
 * KitAccessible reads state and value back each time it is asked. The factory makes a
 * KitAccessible only for a widget with a role property, so the other properties are of use only
 * once a role is set. Apart from that, an event filter on the whole application copies tooltips
 * into accessible names.
 */
#include "orvane_ui/accessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace orvane::ui {
namespace {

constexpr const char* roleKey = "orvaneAccessibleRole";
constexpr const char* expandedKey = "orvaneAccessibleExpanded";
constexpr const char* valueKey = "orvaneAccessibleValue";
constexpr const char* minimumKey = "orvaneAccessibleMinimum";
constexpr const char* maximumKey = "orvaneAccessibleMaximum";
constexpr const char* wordsKey = "orvaneAccessibleValueWords";

// A hand-drawn control as a screen reader sees it: its role, name and state from the widget,
// and its value when it holds one.
class KitAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The role is read once, here, unlike the other properties, so a later change of role needs a
    // new object; setAccessibleRole drops the old one for that.
    explicit KitAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Role(w->property(roleKey).toInt())) {}

    // The caller casts the void pointer back to QAccessibleValueInterface, so it must point at
    // that base; with two bases, a plain this could be another address.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && widget()->property(valueKey).isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant expanded = widget()->property(expandedKey);
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        // Words stored as an empty string are still valid, so they are returned as empty text in
        // place of the base class's answer.
        if (t == QAccessible::Value && widget()->property(wordsKey).isValid())
            return widget()->property(wordsKey).toString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        // QAccessible::Button is another name of the same role.
        if (role() == QAccessible::PushButton)
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // A press from a screen reader is the Space key on the focused control, which every
        // hand-drawn button of the kit takes as a click.
        if (name == pressAction() && widget()->isEnabled()) {
            widget()->setFocus(Qt::OtherFocusReason);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(widget(), &press);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return widget()->property(valueKey); }
    void setCurrentValue(const QVariant&) override {} // moved by its own keys, not from outside
    QVariant maximumValue() const override { return widget()->property(maximumKey); }
    QVariant minimumValue() const override { return widget()->property(minimumKey); }
    QVariant minimumStepSize() const override { return {}; }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(roleKey).isValid())
        return new KitAccessible(w);
    return nullptr;
}

void installFactory() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(kitFactory);
    }
}

constexpr const char* namedByHintKey = "orvaneNamedByHint";

class HintNames : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const QString hint = w->toolTip().trimmed();
            // A widget that has a name and no mark is left alone. "Play" names an unnamed button
            // and marks it, so a change to "Pause" renames it although its name is no longer
            // empty.
            if (w->accessibleName().isEmpty() || w->property(namedByHintKey).toBool()) {
                w->setAccessibleName(hint);
                w->setProperty(namedByHintKey, true);
            }
        }
        return false;
    }
};

} // namespace

void nameControlsByTheirHints() {
    static bool installed = false;
    // Without an application object nothing is marked as installed, so a later call can still
    // succeed.
    if (!installed && qApp) {
        installed = true;
        // Owned by the application, which outlives every widget it names.
        auto* names = new HintNames;
        names->setParent(qApp);
        qApp->installEventFilter(names);
    }
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    // Must come before the query below, which may create the interface through kitFactory and so
    // read the role from this property.
    widget->setProperty(roleKey, int(role));
    // The widget may already have been described as a plain widget (giving it a name does
    // that): that description is dropped for the new one.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(widget);
        known && known->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void setAccessibleExpanded(QWidget* widget, bool expanded) {
    if (widget->property(expandedKey) == QVariant(expanded))
        return;
    widget->setProperty(expandedKey, expanded);
    QAccessible::State changed;
    // These flags say which states changed, not their new values; those come from state(), so the
    // property is stored before the event is sent.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleValue(QWidget* widget, double value, double minimum, double maximum,
                        const QString& words) {
    // Compared before the properties are overwritten, or every call would look unchanged. New
    // words at the same value count as a change.
    const bool same = widget->property(valueKey) == QVariant(value) &&
                      widget->property(wordsKey) == QVariant(words);
    widget->setProperty(minimumKey, minimum);
    widget->setProperty(maximumKey, maximum);
    widget->setProperty(valueKey, value);
    widget->setProperty(wordsKey, words);
    if (!same && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace orvane::ui
