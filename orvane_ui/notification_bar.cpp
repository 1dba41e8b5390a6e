/*
 * Shows a short message as a strip on a window's overlay, one at a time in the process, and takes
 * it away when its time runs out or a button is pressed. show() removes the banner before it,
 * builds a new one and gives it a dismiss callback that the countdown and the buttons share. The
 * record behind shown() names the current banner and its text, and both show() and the callback
 * keep it up to date. Within the banner, a ticker advances the clock, and the clock's end runs the
 * callback.
 */
#include "orvane_ui/notification_bar.h"

#include "orvane_ui/text_size.h"

#include "orvane_ui/elided_label.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcNotify, "orvane.ui.notify")

namespace orvane::ui {
namespace {

// The banner now shown in this process and its text.
struct Shown {
    // Turns null by itself when the banner is destroyed along with its window.
    QPointer<QWidget> entry;
    QString text;
};

Shown& shown() {
    static Shown s;
    return s;
}

} // namespace

// The time in milliseconds: 5 characters give 500, raised to 1000; 25 give 2500; 60 give 6000, cut
// to 4000.
int NotificationBar::timeFor(const QString& text) {
    return std::clamp(int(text.size()) * 100, 1000, 4000);
}

QWidget* NotificationBar::shownBanner() {
    return shown().entry;
}

// The stored text can outlive a banner that was destroyed without being dismissed, so the banner
// decides.
QString NotificationBar::shownText() {
    return shown().entry ? shown().text : QString();
}

void NotificationBar::show(const QWidget* context, const QString& text) {
    show(context, text, QString(), {});
}

void NotificationBar::show(const QWidget* context, const QString& text, const QString& actionLabel,
                           std::function<void()> action) {
    Overlay* overlay = Overlay::of(context);
    if (!overlay)
        return;
    Shown& now = shown();
    // Repeating the text on the same overlay leaves the present banner, its countdown and its
    // action as they are; on another window the banner is replaced by one there.
    if (now.entry && now.text == text && overlay->contains(now.entry))
        return;
    qCDebug(lcNotify).noquote() << "notice:" << text;
    // The old banner may belong to another window, so its own overlay is looked up.
    if (now.entry)
        Overlay::of(now.entry)->remove(now.entry);
    // The banner's constructor needs the callback before the banner exists. Copies of the callback
    // share this holder, which is filled in right after construction and reads null once the
    // banner is destroyed, so a late call does nothing.
    auto entry = std::make_shared<QPointer<QWidget>>();
    auto dismiss = [entry] {
        QWidget* banner = *entry;
        if (!banner)
            return;
        if (Overlay* o = Overlay::of(banner); o && o->contains(banner))
            o->remove(banner);
        // A banner that has been replaced must not wipe the record of its successor.
        if (shown().entry == banner) {
            shown().entry = nullptr;
            shown().text.clear();
        }
    };
    auto* banner = new OverlayBanner(text, dismiss, nullptr, actionLabel, action);
    *entry = banner;
    now.entry = banner;
    now.text = text;
    overlay->insert(banner, Overlay::Placement::topStrip);
}

Countdown::Countdown(int totalMs, std::function<void()> done, QWidget* parent)
    : QWidget(parent), m_clock(totalMs), m_done(std::move(done)), m_ticker(Ticker::make()),
      m_pause(new QToolButton(this)), m_seconds(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_pause->setAutoRaise(true);
    m_pause->setFixedSize(32, 32);
    m_pause->setIconSize(QSize(20, 20));
    row->addWidget(m_pause);
    // Digits of the UI font are already of equal width; the label keeps room for "00s" so
    // the strip does not shift as the seconds count down.
    Typography::style(m_seconds, TextRole::labelLarge);
    m_seconds->setMinimumWidth(m_seconds->fontMetrics().horizontalAdvance("00s"));
    followTheme(m_seconds, [this] {
        m_seconds->setStyleSheet(
            QString("color: %1;").arg(inkColour(Ink::onInverseSurface).name()));
    });
    row->addWidget(m_seconds);
    connect(m_pause, &QToolButton::clicked, this, &Countdown::togglePause);
    connect(m_ticker.get(), &Ticker::ticked, this, &Countdown::onTick);
    connect(&TextSize::current(), &TextSize::changed, this, &Countdown::refresh);
    // Already running when the widget is first shown, which is why showEvent() checks isActive()
    // before starting it.
    m_ticker->start(CountdownClock::tickMs);
    refresh();
}

void Countdown::onTick() {
    // Ticks are ignored only while the widget is both hidden and without a parent, that is, before
    // a banner has taken it in.
    if (!isVisible() && !parentWidget())
        return;
    if (m_clock.tick()) {
        // Stopped first, because m_done takes the whole banner down; nothing is left to refresh
        // after it.
        m_ticker->stop();
        if (m_done)
            m_done();
        return;
    }
    refresh();
}

void Countdown::togglePause() {
    m_clock.setPaused(!m_clock.paused());
    if (m_clock.paused())
        m_ticker->stop();
    else
        m_ticker->start(CountdownClock::tickMs);
    refresh();
}

// Leaves the clock's paused flag alone, so that showEvent() can tell a hidden countdown from one
// the user paused.
void Countdown::hideEvent(QHideEvent*) {
    m_ticker->stop();
}

// A window minimised and restored shows the banner again: it goes on counting from where it
// stood, unless the user paused it.
void Countdown::showEvent(QShowEvent*) {
    if (!m_clock.paused() && !m_ticker->isActive())
        m_ticker->start(CountdownClock::tickMs);
}

void Countdown::refresh() {
    m_seconds->setText(m_clock.text());
    // Room for "00s" at the font of the moment, which follows the text size.
    m_seconds->setMinimumWidth(m_seconds->fontMetrics().horizontalAdvance("00s"));
    setAccessibleName(m_clock.accessibleText());
    m_pause->setIcon(
        makeIcon(m_clock.paused() ? Icon::play : Icon::pause, Ink::onInverseSurface, 20));
    m_pause->setToolTip(m_clock.paused() ? "Resume the countdown" : "Pause the countdown");
    m_pause->setAccessibleName(m_pause->toolTip());
}

OverlayBanner::OverlayBanner(const QString& text, std::function<void()> dismiss, QWidget* parent,
                             const QString& actionLabel, std::function<void()> action)
    : QWidget(parent), m_text(text) {
    setAccessibleName(text);
    setAccessibleDescription("live");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(8);
    auto* message = new QLabel(text);
    message->setWordWrap(true);
    Typography::style(message, TextRole::bodyMedium);
    followTheme(message, [message] {
        message->setStyleSheet(QString("color: %1;").arg(inkColour(Ink::onInverseSurface).name()));
    });
    row->addWidget(message, 1);
    m_countdown = new Countdown(NotificationBar::timeFor(text), dismiss);
    row->addWidget(m_countdown);
    auto buttonLook = [](QPushButton* button) {
        followTheme(button, [button] {
            const QColor ink = inkColour(Ink::onInverseSurface);
            button->setStyleSheet(
                QString("QPushButton { color: %1; background: transparent; border: none;"
                        " border-radius: 18px; padding: 8px 12px; font-weight: 600; }"
                        "QPushButton:hover { background: %2; }"
                        "QPushButton:focus { border: 2px solid %1; }")
                    .arg(ink.name(), withAlpha(ink, 0.12).name(QColor::HexArgb)));
        });
    };
    // Both a callback and a label are needed; otherwise actionButton() stays null.
    if (action && !actionLabel.isEmpty()) {
        m_action = new QPushButton(actionLabel);
        m_action->setCursor(Qt::PointingHandCursor);
        buttonLook(m_action);
        // The action runs while the banner is still up. If it shows a new message, that replaces
        // this banner, and dismiss() then finds this one no longer in the overlay or the record
        // and leaves the new one standing.
        connect(m_action, &QPushButton::clicked, this, [action, dismiss] {
            action();
            dismiss();
        });
        row->addWidget(m_action);
    }
    m_dismiss = new QPushButton("Dismiss");
    m_dismiss->setCursor(Qt::PointingHandCursor);
    buttonLook(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, [dismiss] { dismiss(); });
    row->addWidget(m_dismiss);
}

// The shadow is drawn over the fill inside the strip's own height, with alphas 30, 23, 16 and 9
// from the bottom row upwards.
void OverlayBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::scheme().inverseSurface.isValid() ? Theme::scheme().inverseSurface
                                                                : Theme::scheme().onSurface);
    // Elevation: a soft line of shadow under the strip.
    for (int i = 0; i < 4; ++i)
        p.fillRect(0, height() - 1 - i, width(), 1, QColor(0, 0, 0, 30 - i * 7));
}

} // namespace orvane::ui
