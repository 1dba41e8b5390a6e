#pragma once
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvane::edit {

namespace detail {
template <typename Wait> struct Awaiter {
    Wait& wait;
    bool await_ready() const noexcept { return wait.await_ready(); }
    void await_suspend(std::coroutine_handle<> waiter) { wait.await_suspend(waiter); }
    auto await_resume() { return wait.await_resume(); }
};
} // namespace detail

// auto wait = untilSignal(sender, &Sender::signal); co_await wait; waits for the signal's next
// emission and completes with its argument, or with nothing when the sender is destroyed first. A
// flow that waits on a page, a dialog or a job therefore never hangs, and its coroutine frame is
// never left suspended for ever, when that object goes away instead of answering.
//
// The signal is taken through a queued call, like QCoro's own signal wait, so the waiter never
// resumes inside the emitter; the destruction is taken at once, since nothing queued to a dead
// object is ever delivered. A waiter resumed by a destruction must not touch the dead object
// (hold it in a QPointer and check it).
template <typename Sender, typename Arg> class SignalWait {
public:
    using Value = std::remove_cvref_t<Arg>;

    SignalWait(Sender* sender, void (Sender::*signal)(Arg)) : m_sender(sender), m_signal(signal) {}
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    SignalWait& operator=(SignalWait&&) = delete;
    ~SignalWait() { disconnect(); }

    // Awaited by name (GCC copies an awaited lvalue unless it hands out an awaiter of its own).
    auto operator co_await() & noexcept { return detail::Awaiter<SignalWait>{*this}; }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        m_waiter = waiter;
        Sender* sender = m_sender.data();
        m_fired = QObject::connect(
            sender, m_signal, sender,
            [this](Arg value) {
                m_value.emplace(std::forward<Arg>(value));
                resume();
            },
            Qt::QueuedConnection);
        m_gone = QObject::connect(sender, &QObject::destroyed, [this] { resume(); });
    }

    std::optional<Value> await_resume() { return std::move(m_value); }

private:
    void disconnect() {
        QObject::disconnect(m_fired);
        QObject::disconnect(m_gone);
    }
    void resume() {
        disconnect();
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    QPointer<Sender> m_sender;
    void (Sender::*m_signal)(Arg);
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
    std::coroutine_handle<> m_waiter;
    std::optional<Value> m_value;
};

// The same for a signal without arguments: true when it came, false when the sender died.
template <typename Sender> class SignalWait<Sender, void> {
public:
    SignalWait(Sender* sender, void (Sender::*signal)()) : m_sender(sender), m_signal(signal) {}
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    SignalWait& operator=(SignalWait&&) = delete;
    ~SignalWait() { disconnect(); }

    // Awaited by name (GCC copies an awaited lvalue unless it hands out an awaiter of its own).
    auto operator co_await() & noexcept { return detail::Awaiter<SignalWait>{*this}; }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        m_waiter = waiter;
        Sender* sender = m_sender.data();
        m_fired = QObject::connect(
            sender, m_signal, sender,
            [this] {
                m_came = true;
                resume();
            },
            Qt::QueuedConnection);
        m_gone = QObject::connect(sender, &QObject::destroyed, [this] { resume(); });
    }

    bool await_resume() const noexcept { return m_came; }

private:
    void disconnect() {
        QObject::disconnect(m_fired);
        QObject::disconnect(m_gone);
    }
    void resume() {
        disconnect();
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    QPointer<Sender> m_sender;
    void (Sender::*m_signal)();
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
    std::coroutine_handle<> m_waiter;
    bool m_came = false;
};

template <typename Sender, typename Base, typename Arg>
requires std::is_base_of_v<Base, Sender> SignalWait<Base, Arg>
untilSignal(Sender* sender, void (Base::*signal)(Arg)) {
    return SignalWait<Base, Arg>(sender, signal);
}

template <typename Sender, typename Base>
requires std::is_base_of_v<Base, Sender> SignalWait<Base, void>
untilSignal(Sender* sender, void (Base::*signal)()) {
    return SignalWait<Base, void>(sender, signal);
}

} // namespace orvane::edit
