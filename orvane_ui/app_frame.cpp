#include "orvane_ui/app_frame.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/nav_history.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvane::ui {

AppFrame::AppFrame(QWidget* parent)
    : QWidget(parent), m_navigator(new Navigator(this)), m_overlay(new Overlay(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_navigator->addObserver(&NavHistory::instance());
    TextSize::apply(this);
    connect(&Theme::instance(), &Theme::aboutToChange, this, &AppFrame::fadeOutOldLook);
    connect(&Theme::instance(), &Theme::changed, this, &AppFrame::restyle);
    // Ctrl+Q closes the window from any page, as in every desktop program, once the page on
    // top has agreed as it does to Back. Spelled out: the platform's standard Quit keys are
    // empty on some desktops.
    auto* quitting = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quitting->setContext(Qt::WindowShortcut);
    connect(quitting, &QShortcut::activated, this,
            [this] { orvane::edit::startOwned(this, "navigator", quit()); });
}

QCoro::Task<> AppFrame::quit() {
    // Ctrl+Q again while the page asks does not ask twice.
    if (m_quitting)
        co_return;
    QPointer<AppFrame> guard(this);
    if (auto* page = qobject_cast<Page*>(m_navigator->topPage())) {
        m_quitting = true;
        const bool mayLeave = co_await page->mayLeave();
        if (!guard)
            co_return;
        m_quitting = false;
        if (!mayLeave)
            co_return;
    }
    window()->close();
}

void AppFrame::fadeOutOldLook() {
    // The change of theme fades over 200 ms: the old look, grabbed before anything repaints,
    // lies on top and dissolves into the new one.
    if (isVisible()) {
        auto* old = new QLabel(this);
        old->setPixmap(grab());
        old->setGeometry(rect());
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fade = new QGraphicsOpacityEffect(old);
        old->setGraphicsEffect(fade);
        old->show();
        old->raise();
        auto* animation = new QPropertyAnimation(fade, "opacity", old);
        animation->setDuration(200);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QPropertyAnimation::finished, old, &QObject::deleteLater);
        animation->start();
    }
}

void AppFrame::restyle() {
    // Everything paints from the theme now in force; scroll bars carry their own style.
    for (auto* area : findChildren<QAbstractScrollArea*>())
        if (area->property("orvaneAlwaysScrollbar").toBool())
            AppScrollBehavior::decorate(area);
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
    update();
}

void AppFrame::keyPressEvent(QKeyEvent* e) {
    const bool back =
        e->key() == Qt::Key_Back || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier);
    if (back && m_navigator->depth() > 1) {
        orvane::edit::startOwned(this, "navigator", m_navigator->maybePop(m_navigator->topPage()));
        return;
    }
    // Forward as every browser and file manager has it: Alt+Right and the keyboard's own key.
    const bool forward = e->key() == Qt::Key_Forward ||
                         (e->key() == Qt::Key_Right && e->modifiers() == Qt::AltModifier);
    if (forward && NavHistory::instance().canForward(m_navigator->topPage())) {
        NavHistory::instance().forward(m_navigator->topPage());
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::BackButton && m_navigator->depth() > 1) {
        orvane::edit::startOwned(this, "navigator", m_navigator->maybePop(m_navigator->topPage()));
        return;
    }
    // The mouse's forward button, beside its back button.
    if (e->button() == Qt::ForwardButton &&
        NavHistory::instance().canForward(m_navigator->topPage())) {
        NavHistory::instance().forward(m_navigator->topPage());
        return;
    }
    QWidget::mousePressEvent(e);
}

void AppFrame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::scheme().surface);
}

} // namespace orvane::ui
