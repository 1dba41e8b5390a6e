#pragma once
// Awaiting coroutines from test code. Production code always co_awaits; tests may block
// in a nested event loop.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>

namespace orvane::testing {

template <typename T> auto await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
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
