#include "orvane_ui/app_frame.h"

#include "orvane_ui/nav_history.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane::ui {

AppFrame::AppFrame(QWidget* parent)
    : QWidget(parent), m_navigator(new Navigator(this)), m_overlay(new Overlay(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_navigator->addObserver(&NavHistory::instance());
    TextSize::apply(this);
    connect(&Theme::instance(), &Theme::changed, this, &AppFrame::restyle);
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
        m_navigator->maybePop(m_navigator->topPage());
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::BackButton && m_navigator->depth() > 1) {
        m_navigator->maybePop(m_navigator->topPage());
        return;
    }
    QWidget::mousePressEvent(e);
}

void AppFrame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::scheme().surface);
}

} // namespace orvane::ui
