#pragma once
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;

namespace orvane::ui {

class Navigator;

// A page that may refuse to close (unsaved work) answers here before Back closes it.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QCoro::Task<bool> mayLeave() { co_return true; }
};

using PageBuilder = std::function<QWidget*()>;

struct RouteSettings {
    QString name;
    QVariant arguments;
};

enum class RouteKind {
    page,   // a standard full page made from a builder: Forward can make it again
    other,  // any other kind of full page
    result, // a page whose opener waits for what it gives (an editor): never made again by
            // Forward, where nobody would take its result
};

// One page on a navigator's stack and the result it closes with.
class Route : public QObject {
    Q_OBJECT
public:
    Navigator* navigator() const { return m_navigator; }
    const PageBuilder& builder() const { return m_builder; }
    const RouteSettings& settings() const { return m_settings; }
    RouteKind kind() const { return m_kind; }
    QWidget* page() const { return m_page; }

signals:
    // After the page has left: its result, or nothing when it was left by Back.
    void finished(std::optional<QVariant> result);

private:
    friend class Navigator;
    Route(Navigator* navigator, PageBuilder builder, RouteSettings settings, RouteKind kind);
    QPointer<Navigator> m_navigator;
    PageBuilder m_builder;
    RouteSettings m_settings;
    RouteKind m_kind;
    QPointer<QWidget> m_page;
};

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(Route* /*route*/, Route* /*previous*/) {}
    virtual void didPop(Route* /*route*/, Route* /*previous*/) {}
};

// A stack of full pages; only the top one is shown. Pushing returns a task that completes
// with the page's result when it closes.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;
    static Navigator* of(const QWidget* context);

    QCoro::Task<std::optional<QVariant>> push(PageBuilder builder, RouteSettings settings = {},
                                              RouteKind kind = RouteKind::page);
    // The same without waiting for the result.
    Route* pushRoute(PageBuilder builder, RouteSettings settings = {},
                     RouteKind kind = RouteKind::page);
    // Closes the page that holds `context` (and anything above it) with `result`.
    void pop(const QWidget* context, std::optional<QVariant> result = std::nullopt);
    // Back: asks the page first; true when it closed.
    QCoro::Task<bool> maybePop(const QWidget* context);
    // Whether the page that holds `context` has a page below it.
    bool canPop(const QWidget* context) const;

    Route* routeOf(const QWidget* context) const;
    Route* topRoute() const;
    QWidget* topPage() const;
    int depth() const { return int(m_routes.size()); }

    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

signals:
    void changed();

private:
    void popTop(std::optional<QVariant> result);
    QStackedLayout* m_stack;
    std::vector<Route*> m_routes;
    std::vector<NavigatorObserver*> m_observers;
};

} // namespace orvane::ui
