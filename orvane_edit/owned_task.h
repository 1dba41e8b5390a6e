#pragma once
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane::edit {

// The category of the lines of tasks started with no category of their own ("orvane.tasks").
Q_DECLARE_LOGGING_CATEGORY(lcTasks)

namespace detail {
// Logs what a task threw: "PREFIX: WHAT" in the category, one line.
void logFailure(const QLoggingCategory& category, const char* prefix, const char* what);
QCoro::Task<> runOwned(QPointer<QObject> owner, const QLoggingCategory& category,
                       const char* prefix, QCoro::Task<> task, std::function<void()> then);
} // namespace detail

// The one way to start a task that nobody awaits (a refresh in the background, a page's first
// load from its constructor): a task that is dropped keeps its exception to itself, so here a
// failure becomes a log line "PREFIX: WHAT" in the category of the operation's own lines. When
// the task ends, `then` is called only if `owner` is still there; the task itself still
// checks its own guard after each wait, as every page coroutine does. `category` and `prefix`
// must outlive the task (a logging category and a string literal do).
inline void startOwned(QObject* owner, const QLoggingCategory& category, const char* prefix,
                       QCoro::Task<> task, std::function<void()> then = {}) {
    // Runs on its own once this handle goes: it catches everything, so nothing is left in it
    // to read.
    QCoro::Task<> running = detail::runOwned(QPointer<QObject>(owner), category, prefix,
                                             std::move(task), std::move(then));
}

// As above, its line in lcTasks: for owners whose library keeps no log category of its own.
inline void startOwned(QObject* owner, const char* prefix, QCoro::Task<> task,
                       std::function<void()> then = {}) {
    startOwned(owner, lcTasks(), prefix, std::move(task), std::move(then));
}

// As above, for a task with a value: `then` receives it while `owner` is there.
template <typename T>
void startOwned(QObject* owner, const QLoggingCategory& category, const char* prefix,
                QCoro::Task<T> task, std::function<void(T)> then = {}) {
    auto value = std::make_shared<std::optional<T>>();
    auto keep = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> into) -> QCoro::Task<> {
        into->emplace(co_await std::move(t));
    };
    std::function<void()> deliver;
    if (then)
        deliver = [value, then = std::move(then)] { then(std::move(**value)); };
    startOwned(owner, category, prefix, keep(std::move(task), value), std::move(deliver));
}

template <typename T>
void startOwned(QObject* owner, const char* prefix, QCoro::Task<T> task,
                std::function<void(T)> then = {}) {
    startOwned<T>(owner, lcTasks(), prefix, std::move(task), std::move(then));
}

} // namespace orvane::edit
