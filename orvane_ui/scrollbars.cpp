/*
 * Gives scroll areas their bars, or takes them away, at the moment they are shown. install() puts
 * one event filter on the application; for a scroll area or item view the filter calls decorate(),
 * which lets isBarless() choose between attach() and detach(). What has been decided is kept in
 * dynamic properties on the widgets themselves, so there is no list to maintain when they are
 * destroyed.
 */
#include "orvane_ui/scrollbars.h"

#include "orvane_ui/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>

namespace orvane::ui {
namespace {

constexpr const char* noScrollbarsProperty = "orvaneNoScrollbars";
constexpr const char* attachedProperty = "orvaneAlwaysScrollbar";
// Tells bars that detach() turned off from bars the area's owner turned off.
constexpr const char* barlessProperty = "orvaneBarless";

// Each arg() call fills the lowest markers still left, so the calls must follow the order of the
// numbers. A vertical bar is 8 px wide with a radius of 4, a horizontal one 4 px high with a
// radius of 2.
QString barStyle(bool vertical) {
    const ColorScheme& s = Theme::scheme();
    const QString thumb = withAlpha(s.onSurface, 0.45).name(QColor::HexArgb);
    const QString track = withAlpha(s.onSurface, 0.06).name(QColor::HexArgb);
    const int thickness = vertical ? 8 : 4;
    const char* axis = vertical ? "vertical" : "horizontal";
    return QString("QScrollBar:%1 { %2: %3px; background: %4; border: none; border-radius: %5px;"
                   " margin: %6; }"
                   "QScrollBar::handle:%1 { background: %7; border-radius: %5px; min-%8: 24px; }"
                   "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { width: 0; height: 0; "
                   "border: none; }"
                   "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }")
        .arg(axis, vertical ? "width" : "height")
        .arg(thickness)
        .arg(track)
        .arg(thickness / 2)
        .arg(vertical ? "2px 0" : "0 2px")
        .arg(thumb, vertical ? "height" : "width");
}

} // namespace

void AlwaysScrollbar::attach(QAbstractScrollArea* area) {
    // Shown whenever there is something to scroll, and then never faded out; an area whose
    // content fits has nothing to show.
    const bool wasDetached = area->property(barlessProperty).toBool();
    // Cleared only after it was read: without wasDetached, the policies set by detach() would look
    // like the owner's choice and the bars would stay off.
    area->setProperty(barlessProperty, false);
    if (wasDetached || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->verticalScrollBar()->setStyleSheet(barStyle(true));
    area->horizontalScrollBar()->setStyleSheet(barStyle(false));
    // Read out by what they move, the area's name when it has one.
    const QString what =
        area->accessibleName().isEmpty() ? QString() : " " + area->accessibleName();
    area->verticalScrollBar()->setAccessibleName("Scroll up and down" + what);
    area->horizontalScrollBar()->setAccessibleName("Scroll across" + what);
    // A horizontal bar only where the area scrolls sideways at all.
    if (wasDetached || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setProperty(attachedProperty, true);
}

void AlwaysScrollbar::detach(QAbstractScrollArea* area) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setProperty(barlessProperty, true);
    area->setProperty(attachedProperty, false);
}

// Only sets the mark; areas inside follow it the next time decorate() runs on them.
void NoScrollbars::mark(QWidget* widget) {
    widget->setProperty(noScrollbarsProperty, true);
}

// Walks up to the nearest window and no further, so a dialog does not inherit the mark of the
// widget it was opened from. The mark is tested before the window check, so one set on the window
// itself counts too.
bool AppScrollBehavior::isBarless(const QWidget* area) {
    for (const QWidget* w = area; w; w = w->parentWidget()) {
        if (w->property(noScrollbarsProperty).toBool())
            return true;
        if (w->isWindow())
            return (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
    }
    return false;
}

void AppScrollBehavior::decorate(QAbstractScrollArea* area) {
    if (isBarless(area))
        AlwaysScrollbar::detach(area);
    else
        AlwaysScrollbar::attach(area);
}

// The static's initialiser runs once, so repeated calls add no second filter. The application
// object must exist by then; it becomes the filter's owner.
void AppScrollBehavior::install() {
    static AppScrollBehavior* behavior = [] {
        auto* b = new AppScrollBehavior;
        b->setParent(qApp);
        qApp->installEventFilter(b);
        return b;
    }();
    Q_UNUSED(behavior);
}

// By the time of Show an area normally sits in its final parent chain, which isBarless() depends
// on. The event is passed on, and a later Show decorates the area again, picking up a new mark or
// parent.
bool AppScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) {
            // Text fields are scroll areas too, but they keep their own bars.
            if (area->inherits("QScrollArea") || area->inherits("QAbstractItemView"))
                decorate(area);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::ui
