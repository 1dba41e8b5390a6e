#pragma once
#include "orvane_ui/countdown.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvane::ui {

class ElidedLabel;

// The one place where every screen reports short results and failures: a strip at the top
// of the window that counts down and goes away by itself.
class NotificationBar {
public:
    // Shows `text` on the window that holds `context`; returns at once.
    static void show(const QWidget* context, const QString& text);
    // The same with one button before "Dismiss" (for example "Show in folder"); pressing it
    // runs `action` and closes the banner.
    static void show(const QWidget* context, const QString& text, const QString& actionLabel,
                     std::function<void()> action);
    // How long a text stays: 100 ms per character, 1 to 4 seconds.
    static int timeFor(const QString& text);

    // The banner now shown, if any (tests, hints).
    static QWidget* shownBanner();
    static QString shownText();
};

// The countdown of a banner: whole seconds left, and a pause / resume button.
class Countdown : public QWidget {
    Q_OBJECT
public:
    Countdown(int totalMs, std::function<void()> done, QWidget* parent = nullptr);
    const CountdownClock& clock() const { return m_clock; }
    QToolButton* pauseButton() const { return m_pause; }
    void togglePause();

protected:
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void onTick();
    void refresh();
    CountdownClock m_clock;
    std::function<void()> m_done;
    std::unique_ptr<Ticker> m_ticker;
    QToolButton* m_pause;
    QLabel* m_seconds;
};

// The strip itself: message, countdown, "Dismiss".
class OverlayBanner : public QWidget {
    Q_OBJECT
public:
    OverlayBanner(const QString& text, std::function<void()> dismiss, QWidget* parent = nullptr,
                  const QString& actionLabel = {}, std::function<void()> action = {});
    QString text() const { return m_text; }
    Countdown* countdown() const { return m_countdown; }
    QPushButton* dismissButton() const { return m_dismiss; }
    // The banner's own action, when it was given one.
    QPushButton* actionButton() const { return m_action; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    Countdown* m_countdown;
    QPushButton* m_dismiss;
    QPushButton* m_action = nullptr;
};

} // namespace orvane::ui
