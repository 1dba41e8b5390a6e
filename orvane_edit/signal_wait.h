#pragma once
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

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
template <typename Sender, typename... Args> class SignalWait {
    static_assert(sizeof...(Args) <= 1, "a signal with at most one argument");
    // What a signal without arguments leaves behind: only that it came.
    using Stored =
        std::conditional_t<sizeof...(Args) == 0, std::monostate,
                           std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args..., void>>>>;

public:
    SignalWait(Sender* sender, void (Sender::*signal)(Args...))
        : m_sender(sender), m_signal(signal) {}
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
            [this](Args... value) {
                m_value.emplace(std::forward<Args>(value)...);
                resume();
            },
            Qt::QueuedConnection);
        m_gone = QObject::connect(sender, &QObject::destroyed, [this] { resume(); });
    }

    // The argument, or nothing when the sender died; for a signal without one, whether it came.
    auto await_resume() {
        if constexpr (sizeof...(Args) == 0)
            return m_value.has_value();
        else
            return std::move(m_value);
    }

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
    void (Sender::*m_signal)(Args...);
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
    std::coroutine_handle<> m_waiter;
    std::optional<Stored> m_value;
};

template <typename Sender, typename Base, typename... Args>
requires std::is_base_of_v<Base, Sender> SignalWait<Base, Args...>
untilSignal(Sender* sender, void (Base::*signal)(Args...)) {
    return SignalWait<Base, Args...>(sender, signal);
}

} // namespace orvane::edit
