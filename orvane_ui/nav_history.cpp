/*
 * Remembers pages that were popped so that they can be pushed again, and drives a pair of buttons
 * from that list. Popping a page appends an entry, forward() takes the newest entry off and pushes
 * it on the navigator it came from, and opening a result route or popping something other than a
 * page empties the list. Changes go through notify(), which puts the signal off to the event loop;
 * the buttons then ask again what is possible.
 */
#include "orvane_ui/nav_history.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/theme.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

namespace orvane::ui {

NavHistory& NavHistory::instance() {
    static NavHistory history;
    return history;
}

void NavHistory::notify() {
    // Calls made before the timer fires are merged into one changed().
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before the signal, so that a slot which alters the list can schedule the next one.
        m_notifyPending = false;
        emit changed();
    });
}

// Pushing a plain page leaves the list alone, which lets forward() reopen one entry and keep the
// older ones.
void NavHistory::didPush(Route* route, Route*) {
    // A newly opened editor starts a new path: what lay ahead belonged to the old one.
    if (route->kind() == RouteKind::result && !m_ahead.empty()) {
        m_ahead.clear();
        notify();
    }
}

void NavHistory::didPop(Route* route, Route*) {
    Navigator* navigator = route->navigator();
    if (route->kind() == RouteKind::page && navigator) {
        // The id finds this entry again when the route finishes, by which time its position may
        // have changed.
        const quint64 id = m_nextId++;
        m_ahead.push_back({navigator, route->builder(), route->settings(), id});
        notify();
        // A page that closed with a value (an editor that saved) is not offered again.
        connect(route, &Route::finished, this, [this, id](const std::optional<QVariant>& result) {
            if (!result)
                return;
            // forward() or clear() may have taken the entry already, so only a real drop in size
            // is announced.
            const auto before = m_ahead.size();
            std::erase_if(m_ahead, [id](const Ahead& a) { return a.id == id; });
            if (m_ahead.size() != before)
                notify();
        });
        return;
    }
    if (!m_ahead.empty()) {
        m_ahead.clear();
        notify();
    }
}

bool NavHistory::canBack(const QWidget* context) {
    Navigator* nav = Navigator::of(context);
    return nav && nav->canPop(context);
}

QCoro::Task<> NavHistory::back(const QWidget* context) {
    QPointer<Navigator> nav = Navigator::of(context);
    if (nav && nav->canPop(context))
        co_await nav->maybePop(context);
}

bool NavHistory::canForward(const QWidget*) const {
    return !m_ahead.empty() && m_ahead.back().navigator;
}

void NavHistory::forward(const QWidget* context) {
    if (!canForward(context))
        return;
    // Copied because pop_back() destroys the element. Entries come back newest first: leaving C,
    // then B, gives the list C, B, and Forward opens B and keeps C.
    Ahead entry = m_ahead.back();
    m_ahead.pop_back();
    entry.navigator->pushRoute(entry.builder, entry.settings, RouteKind::page);
    notify();
}

void NavHistory::clear() {
    m_ahead.clear();
    notify();
}

NavButtons::NavButtons(QWidget* parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_forward(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QToolButton* b : {m_back, m_forward}) {
        b->setFixedSize(40, 40);
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        row->addWidget(b);
    }
    m_back->setToolTip("Back");
    m_back->setAccessibleName("Back");
    m_forward->setToolTip("Forward");
    m_forward->setAccessibleName("Forward");
    connect(m_back, &QToolButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "navigator", NavHistory::back(this)); });
    connect(m_forward, &QToolButton::clicked, this,
            [this] { NavHistory::instance().forward(this); });
    connect(&NavHistory::instance(), &NavHistory::changed, this, &NavButtons::refresh);
    refresh();
}

void NavButtons::refresh() {
    m_back->setIcon(makeIcon(Icon::back, Ink::onSurface));
    m_forward->setIcon(makeIcon(Icon::forward, Ink::onSurface));
    m_back->setEnabled(NavHistory::canBack(this));
    m_forward->setEnabled(NavHistory::instance().canForward(this));
}

void NavButtons::showEvent(QShowEvent*) {
    refresh();
}

// canBack() depends on the navigator that holds this widget, so a new parent can change the
// answer.
void NavButtons::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ParentChange)
        refresh();
    QWidget::changeEvent(e);
}

} // namespace orvane::ui
