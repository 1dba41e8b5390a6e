#pragma once
// Awaiting coroutines from test code. Production code always co_awaits; tests may block
// in a nested event loop.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <exception>
#include <optional>

namespace orvane::testing {

template <typename T> auto await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Awaits a task that is expected to throw and gives the text of what it threw (nothing when
// it completed). Use this, not await(), for failures: QCoro's waitFor never returns when the
// awaited task throws.
template <typename T> std::optional<QString> awaitError(QCoro::Task<T>&& task) {
    auto catcher = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return std::nullopt;
    };
    return QCoro::waitFor(catcher(std::move(task)));
}

// Spins the event loop until `done()` holds or `timeoutMs` passes; returns done().
template <typename Pred> bool spinUntil(Pred done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return done();
}

} // namespace orvane::testing
