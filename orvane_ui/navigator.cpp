/*
 * Keeps full pages in a stack, where m_routes holds the order and the stacked layout shows the top
 * page. Pushing builds the page, shows it and tells the observers; popping undoes this, shows the
 * page below and then emits the route's finished signal, which resumes a waiting push. The bottom
 * page is not popped, so once something has been pushed a page remains.
 */
#include "orvane_ui/navigator.h"

#include "orvane_edit/signal_wait.h"

#include <QStackedLayout>

namespace orvane::ui {

Route::Route(Navigator* navigator, PageBuilder builder, RouteSettings settings, RouteKind kind)
    : QObject(navigator), m_navigator(navigator), m_builder(std::move(builder)),
      m_settings(std::move(settings)), m_kind(kind) {}

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() {
    m_observers.clear();
}

// The search starts at the context itself and stops at the nearest navigator, so with nested ones
// the inner wins.
Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<const Navigator*>(w))
            return const_cast<Navigator*>(nav);
    return nullptr;
}

Route* Navigator::pushRoute(PageBuilder builder, RouteSettings settings, RouteKind kind) {
    auto* route = new Route(this, std::move(builder), std::move(settings), kind);
    Route* previous = topRoute();
    // The builder must return a widget, as the result is used unchecked.
    route->m_page = route->m_builder();
    m_routes.push_back(route);
    m_stack->addWidget(route->m_page);
    m_stack->setCurrentWidget(route->m_page);
    route->m_page->setFocus();
    // Works on a copy, so an observer may add or remove observers while being told.
    const auto observers = m_observers;
    for (NavigatorObserver* o : observers)
        o->didPush(route, previous);
    emit changed();
    return route;
}

QCoro::Task<std::optional<QVariant>> Navigator::push(PageBuilder builder, RouteSettings settings,
                                                     RouteKind kind) {
    Route* route = pushRoute(std::move(builder), std::move(settings), kind);
    // A route deleted without being popped (the window closing under it) answers nothing.
    auto finished = edit::untilSignal(route, &Route::finished);
    std::optional<std::optional<QVariant>> result = co_await finished;
    co_return result ? std::move(*result) : std::nullopt;
}

Route* Navigator::routeOf(const QWidget* context) const {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        for (Route* r : m_routes)
            if (r->m_page == w)
                return r;
    }
    return nullptr;
}

Route* Navigator::topRoute() const {
    return m_routes.empty() ? nullptr : m_routes.back();
}

QWidget* Navigator::topPage() const {
    return m_routes.empty() ? nullptr : m_routes.back()->m_page.data();
}

bool Navigator::canPop(const QWidget* context) const {
    Route* route = routeOf(context);
    return route && route != m_routes.front();
}

// With pages A, B, C and D, popping B with result 5 finishes D and C with nothing, then B with 5,
// and shows A. The pages are not asked through mayLeave; that is maybePop's part.
void Navigator::pop(const QWidget* context, std::optional<QVariant> result) {
    Route* route = routeOf(context);
    if (!route || route == m_routes.front())
        return;
    while (topRoute() != route)
        popTop(std::nullopt);
    popTop(std::move(result));
}

QCoro::Task<bool> Navigator::maybePop(const QWidget* context) {
    // The page may take its time to answer, for instance by asking the user, and the navigator or
    // the route can be gone by then. Both guards are checked before either is used again.
    QPointer<Navigator> guard(this);
    Route* route = routeOf(context);
    if (!route || route == m_routes.front() || route != topRoute())
        co_return false;
    QPointer<Route> routeGuard(route);
    if (auto* page = qobject_cast<Page*>(route->m_page.data())) {
        const bool mayLeave = co_await page->mayLeave();
        if (!guard || !routeGuard || !mayLeave)
            co_return false;
    }
    pop(route->m_page, std::nullopt);
    co_return true;
}

// Needs a non-empty stack, which pop ensures. The route leaves the list first, so observers
// already see the new top. The page is deleted later because the call often comes from a handler
// inside it. finished comes after didPop, where NavHistory connects to it.
void Navigator::popTop(std::optional<QVariant> result) {
    Route* route = m_routes.back();
    m_routes.pop_back();
    Route* previous = topRoute();
    if (route->m_page) {
        m_stack->removeWidget(route->m_page);
        route->m_page->hide();
        route->m_page->deleteLater();
    }
    if (previous && previous->m_page) {
        m_stack->setCurrentWidget(previous->m_page);
        previous->m_page->setFocus();
    }
    const auto observers = m_observers;
    for (NavigatorObserver* o : observers)
        o->didPop(route, previous);
    emit changed();
    emit route->finished(std::move(result));
    // The waiting push resumes through a queued call to the route; deleting the route is
    // queued behind it, so a flush of deferred deletes (a nested wait) cannot drop the result.
    QMetaObject::invokeMethod(route, &QObject::deleteLater, Qt::QueuedConnection);
}

// Observers are held as bare pointers, so one must be removed before it is destroyed. One added
// twice is told twice, and a single removeObserver drops both.
void Navigator::addObserver(NavigatorObserver* observer) {
    m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) {
    std::erase(m_observers, observer);
}

} // namespace orvane::ui
