/*
 * Keeps widgets laid over a window's pages, as children of that window, in place and on top. The
 * constructor leaves a pointer to the overlay in a window property, where of() finds it by walking
 * up from a widget inside, and sets an event filter on the window. After insert() has placed an
 * entry, the filter places it again on resize and layout requests and raises it when the window
 * gains a child.
 */
#include "orvane_ui/overlay.h"

#include "orvane_ui/app_bar.h"

#include <QEvent>

namespace orvane::ui {

constexpr const char* overlayProperty = "orvaneOverlay";

Overlay::Overlay(QWidget* window) : QObject(window), m_window(window) {
    window->setProperty(overlayProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    window->installEventFilter(this);
}

Overlay* Overlay::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* o = qobject_cast<Overlay*>(w->property(overlayProperty).value<QObject*>()))
            return o;
    }
    return nullptr;
}

// setParent() hides the entry, hence the show(), which comes after placing so that it appears at
// its final size. setParent() also sets off ChildAdded, which raises the older entries before this
// one is listed; the last raiseAll() puts it back above them.
void Overlay::insert(QWidget* entry, Placement placement) {
    entry->setParent(m_window);
    m_entries.push_back({entry, placement});
    place(entry, placement);
    entry->show();
    raiseAll();
}

// Also sweeps out entries whose widget is already gone. Deletion waits for the event loop because
// the call may come from a button inside the entry, as the banner's Dismiss does.
void Overlay::remove(QWidget* entry) {
    std::erase_if(m_entries, [entry](const Entry& e) { return e.widget == entry || !e.widget; });
    if (entry) {
        entry->hide();
        entry->deleteLater();
    }
}

bool Overlay::contains(const QWidget* entry) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [entry](const Entry& e) { return e.widget && e.widget == entry; });
}

std::vector<QWidget*> Overlay::entries() const {
    std::vector<QWidget*> out;
    for (const Entry& e : m_entries)
        if (e.widget)
            out.push_back(e.widget);
    return out;
}

// A strip whose heightForWidth() is zero or less takes its height from the size hint.
void Overlay::place(QWidget* entry, Placement placement) {
    switch (placement) {
    case Placement::fill:
        entry->setGeometry(m_window->rect());
        break;
    case Placement::topStrip:
        // Under the app bar of the page shown, never over its actions (Undo, Redo, Done): a
        // click meant for them must not land on the banner.
        entry->setGeometry(0, barBottom(), m_window->width(),
                           entry->heightForWidth(m_window->width()) > 0
                               ? entry->heightForWidth(m_window->width())
                               : entry->sizeHint().height());
        break;
    }
}

int Overlay::barBottom() const {
    int bottom = 0;
    for (const auto* bar : m_window->findChildren<OrvaneAppBar*>())
        if (bar->isVisible()) {
            // Only bars that touch the window's top count. QRect::bottom() is the last row inside,
            // hence the 1: a 50 px bar at y 0 has bottom 49 and gives 50.
            const QRect box(bar->mapTo(m_window, QPoint()), bar->size());
            if (box.top() <= 0)
                bottom = qMax(bottom, box.bottom() + 1);
        }
    return bottom;
}

// Raising in insertion order leaves the newest entry on top.
void Overlay::raiseAll() {
    for (const Entry& e : m_entries)
        if (e.widget)
            e.widget->raise();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            for (const Entry& e : m_entries)
                if (e.widget)
                    place(e.widget, e.placement);
        } else if (event->type() == QEvent::ChildAdded) {
            // Pages added later must not cover the overlay.
            raiseAll();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::ui
