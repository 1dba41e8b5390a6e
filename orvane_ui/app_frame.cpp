#include "orvane_ui/app_frame.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/hints.h"
#include "orvane_ui/nav_history.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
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
    connect(&Theme::instance(), &Theme::restyled, this, &AppFrame::restyle);
    // Ctrl+Q closes the window from any page, as in every desktop program, once the page on
    // top has agreed as it does to Back. Spelled out: the platform's standard Quit keys are
    // empty on some desktops.
    auto* quitting = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quitting->setContext(Qt::WindowShortcut);
    connect(quitting, &QShortcut::activated, this,
            [this] { orvane::edit::startOwned(this, "navigator", quit()); });
    // Back and Forward as every browser and file manager has them, whatever has the focus: as
    // shortcuts of the window they come before the control's own use of the arrows (radio
    // buttons, sliders and fold headers move or turn on them and would swallow Alt+Left).
    const std::pair<QKeySequence, bool> history[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), false},
        {QKeySequence(Qt::Key_Back), false},
        {QKeySequence(Qt::ALT | Qt::Key_Right), true},
        {QKeySequence(Qt::Key_Forward), true},
    };
    for (const auto& [keys, ahead] : history) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, ahead = ahead] { ahead ? goForward() : goBack(); });
    }
    // The mouse's side buttons over any control of the window: the control under the pointer
    // (a waveform, a list) may take every button it is given.
    qApp->installEventFilter(this);
}

void AppFrame::keyPressEvent(QKeyEvent* e) {
    // F1, the desktop's help key, shows the hints of the page on top, as its bar's "Show
    // hints" does. Taken here, where keys no control used arrive, so that an editor whose F1
    // lists its keys (its own shortcut, matched first) keeps it.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        showHints();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppFrame::showHints() {
    QWidget* page = m_navigator->topPage();
    if (!page || OrvaneHints::shownOver(this))
        return;
    auto* bar = page->findChild<OrvaneAppBar*>();
    QWidget* context = bar && bar->isVisible() ? static_cast<QWidget*>(bar) : page;
    orvane::edit::startOwned(this, "navigator", OrvaneHints::show(context));
}

void AppFrame::goBack() {
    if (m_navigator->depth() > 1)
        orvane::edit::startOwned(this, "navigator", m_navigator->maybePop(m_navigator->topPage()));
}

void AppFrame::goForward() {
    if (NavHistory::instance().canForward(m_navigator->topPage()))
        NavHistory::instance().forward(m_navigator->topPage());
}

bool AppFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    const auto button = static_cast<QMouseEvent*>(event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    button == Qt::BackButton ? goBack() : goForward();
    return true;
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
        old->setObjectName("orvaneOldLook");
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

void AppFrame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::scheme().surface);
}

} // namespace orvane::ui
