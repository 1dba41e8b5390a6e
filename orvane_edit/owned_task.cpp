/*
 * Runs a task to its end on behalf of startOwned, turning whatever it throws into one log line and
 * calling `then` only after success.
 */
#include "orvane_edit/owned_task.h"

#include <exception>

namespace orvane::edit {
Q_LOGGING_CATEGORY(lcTasks, "orvane.tasks")
}

namespace orvane::edit::detail {

void logFailure(const QLoggingCategory& category, const char* prefix, const char* what) {
    qCDebug(category).noquote() << QString::fromUtf8(prefix) + QStringLiteral(": ") +
                                       QString::fromUtf8(what);
}

QCoro::Task<> runOwned(QPointer<QObject> owner, const QLoggingCategory& category,
                       const char* prefix, QCoro::Task<> task, std::function<void()> then) {
    // Noted before the wait: afterwards a null pointer alone can't tell an owner that died from
    // one never given, and without an owner `then` still runs.
    const bool hadOwner = !owner.isNull();
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logFailure(category, prefix, e.what());
        co_return;
    } catch (...) {
        logFailure(category, prefix, "an unknown failure");
        co_return;
    }
    if (then && (owner || !hadOwner))
        then();
}

} // namespace orvane::edit::detail
