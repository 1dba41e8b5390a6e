#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace orvane::ui {

// The time left of a countdown that ticks every 250 ms and can be paused.
class CountdownClock {
public:
    static constexpr int tickMs = 250;
    explicit CountdownClock(int totalMs) : m_left(totalMs) {}

    // One tick; true when the time is up (the tick that would bring it to zero or below).
    bool tick();
    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    int leftMs() const { return m_left; }
    int secondsShown() const { return (m_left + 999) / 1000; }
    QString text() const { return QString("%1s").arg(secondsShown()); }
    QString accessibleText() const;

private:
    int m_left;
    bool m_paused = false;
};

// What drives a countdown: a repeating timer in the program, a hand-turned one in tests.
class Ticker : public QObject {
    Q_OBJECT
public:
    virtual void start(int periodMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    using Factory = std::function<std::unique_ptr<Ticker>()>;
    static std::unique_ptr<Ticker> make();
    // Replaces how tickers are made (tests); an empty factory restores the timer.
    static void setFactory(Factory factory);

signals:
    void ticked();
};

class TimerTicker : public Ticker {
public:
    TimerTicker();
    void start(int periodMs) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer* m_timer;
};

} // namespace orvane::ui
