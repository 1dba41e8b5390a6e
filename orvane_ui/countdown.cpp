/*
 * Keeps a countdown's remaining time apart from the ticker that drives it, so a hand-turned ticker
 * can replace the timer.
 */
#include "orvane_ui/countdown.h"

#include <QTimer>

namespace orvane::ui {

// The last tick leaves m_left as it was: from 1000 ms, three ticks leave 250, and the fourth
// returns true with "1s" still shown.
bool CountdownClock::tick() {
    const int next = m_left - tickMs;
    if (next > 0) {
        m_left = next;
        return false;
    }
    return true;
}

QString CountdownClock::accessibleText() const {
    const QString left = QString("%1 seconds left").arg(secondsShown());
    return m_paused ? "Paused, " + left : left;
}

namespace {
Ticker::Factory& factory() {
    static Ticker::Factory f;
    return f;
}
} // namespace

std::unique_ptr<Ticker> Ticker::make() {
    if (factory())
        return factory()();
    return std::make_unique<TimerTicker>();
}

// Affects only tickers made afterwards.
void Ticker::setFactory(Factory f) {
    factory() = std::move(f);
}

TimerTicker::TimerTicker() : m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, &Ticker::ticked);
}

void TimerTicker::start(int periodMs) {
    m_timer->start(periodMs);
}

void TimerTicker::stop() {
    m_timer->stop();
}

bool TimerTicker::isActive() const {
    return m_timer->isActive();
}

} // namespace orvane::ui
