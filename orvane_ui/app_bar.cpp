/*
 * Builds a page's top bar, its "More" menu and its confirm button. The constructor makes one entry
 * in m_widgets per item of m_items, and the two share their indexes from then on. fit() runs at
 * construction and again when the width changes: it asks fitActions which indexes to show, refills
 * the action layout and keeps the rest in m_overflow, from which showMenu() builds a fresh menu on
 * each click. The confirm button works apart from this and derives its look in refresh() from two
 * flags, busy and ready.
 */
#include "orvane_ui/app_bar.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/hints.h"
#include "orvane_ui/look.h"
#include "orvane_ui/nav_history.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace orvane::ui {
namespace {

QToolButton* makeIconButton(Icon icon, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(makeIcon(icon, Ink::onSurfaceVariant));
    b->setIconSize(QSize(24, 24));
    // 48 is also actionWidth, the width fit() counts for a bar action, so the two must change
    // together or the fitted sums no longer match the bar.
    b->setFixedSize(48, 48);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    return b;
}

// A row of the "More" menu: the action's icon in a tinted circle and its label, lit while it is
// the menu's active row, under the pointer or reached with the arrow keys.
class MenuRow : public QWidget {
public:
    using QWidget::QWidget;
    // The menu calls this on every row each time it reports an active row, so only a row whose
    // state differs is repainted.
    void setLit(bool lit) {
        if (lit != m_lit) {
            m_lit = lit;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_lit)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Theme::scheme().onSurface, 0.08));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 12, 12);
        paintFocusRing(p, QRectF(rect()).adjusted(4, 0, -4, 0), 12);
    }

private:
    bool m_lit = false;
};

// showMenu() casts each row's widget to MenuRow without a check, so this must keep returning one.
QWidget* menuRow(const BarAction& action, QWidget* parent) {
    auto* row = new MenuRow(parent);
    row->setAccessibleName(action.label);
    row->setFixedHeight(56);
    row->setMinimumWidth(200);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 16, 8);
    layout->setSpacing(16);
    layout->addWidget(new OrvaneIconCircle(action.icon, std::nullopt, 40));
    auto* label = new QLabel(action.label);
    Typography::style(label, TextRole::titleMedium, 600);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

std::vector<BarItem> OrvaneAppBar::withHints(std::vector<BarItem> actions,
                                             std::function<void()> showHints) {
    auto isHints = [](const BarItem& item) {
        const auto* a = std::get_if<BarAction>(&item);
        return a && a->label == "Show hints";
    };
    // A list that brings its own entry, recognised by its label text, is returned unchanged, and
    // showHints is dropped.
    if (std::any_of(actions.begin(), actions.end(), isHints))
        return actions;
    BarAction hints{Icon::help, "Show hints", std::move(showHints)};
    int lastBarAction = -1;
    for (int i = 0; i < int(actions.size()); ++i)
        if (std::holds_alternative<BarAction>(actions[i]))
            lastBarAction = i;
    // With two actions followed by a control, lastBarAction is 1, so the new entry goes in at
    // index 2 and the control moves to 3, still at the end.
    if (lastBarAction < 0)
        actions.push_back(std::move(hints));
    else
        actions.insert(actions.begin() + lastBarAction + 1, std::move(hints));
    return actions;
}

OrvaneAppBar::OrvaneAppBar(const QString& title, bool navButtons, std::vector<BarItem> actions,
                           QWidget* parent)
    : QWidget(parent), m_title(new ElidedLabel(title)), m_actions(new QHBoxLayout),
      m_more(makeIconButton(Icon::moreVert, "More", this)) {
    setFixedHeight(height);
    setAutoFillBackground(false);
    m_items = withHints(std::move(actions), [this] {
        orvane::edit::startOwned(this, "navigator", OrvaneHints::show(this));
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The leading part: back and forward, or a 16 px space; then the title.
    if (navButtons) {
        m_nav = new NavButtons(this);
        row->addWidget(m_nav);
    } else {
        row->addSpacing(16);
    }
    Typography::style(m_title, TextRole::titleSmall);
    m_title->setContentsMargins(0, 0, 0, 0);
    auto* titleBox = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBox);
    titleLayout->setContentsMargins(4, 0, 8, 0);
    titleLayout->addWidget(m_title);
    titleBox->setAccessibleName(title);
    // Ignoring the title's preferred width keeps a long title from widening the bar; it gets what
    // the actions leave.
    titleBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleBox->setVisible(!title.isEmpty());
    row->addWidget(titleBox, 1);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(0);
    row->addLayout(m_actions);

    for (const BarItem& item : m_items) {
        QWidget* w = nullptr;
        if (const auto* a = std::get_if<BarAction>(&item)) {
            auto* b = makeIconButton(a->icon, a->label, this);
            connect(b, &QToolButton::clicked, this, [cb = a->callback] {
                if (cb)
                    cb();
            });
            w = b;
        } else if (auto* const* control = std::get_if<QWidget*>(&item)) {
            // The bar becomes the control's parent and so deletes it along with itself; the
            // pointer must not be null.
            w = *control;
            w->setParent(this);
        } else if (const auto* space = std::get_if<FixedSpace>(&item); space->width > 0) {
            w = new QWidget(this);
            w->setFixedWidth(space->width);
        }
        // A space without a positive width pushes a null pointer, so that the indexes still match
        // m_items; code that walks the list has to check for it.
        m_widgets.push_back(w);
    }
    m_more->setAccessibleName("More");
    connect(m_more, &QToolButton::clicked, this, &OrvaneAppBar::showMenu);
    fit();
}

void OrvaneAppBar::setTitle(const QString& title) {
    m_title->setText(title);
    // The parent is the box the constructor's layout put the label in; hiding it for an empty
    // title also takes its margins out of the row.
    m_title->parentWidget()->setAccessibleName(title);
    m_title->parentWidget()->setVisible(!title.isEmpty());
}

void OrvaneAppBar::setTitleToolTip(const QString& tip) {
    m_title->setToolTip(tip);
}

QString OrvaneAppBar::titleToolTip() const {
    return m_title->toolTip();
}

QString OrvaneAppBar::title() const {
    return m_title->text();
}

void OrvaneAppBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fit();
}

void OrvaneAppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::scheme().surface);
}

void OrvaneAppBar::fit() {
    // A bar not yet laid out is as wide as the screen would make it.
    double available = width();
    if (!isVisible() && available <= 0)
        available = 1280;
    // The items stay as they are after construction, so the same width gives the same result.
    // m_fittedWidth starts at -1, which lets the first call through.
    if (available == m_fittedWidth)
        return;
    m_fittedWidth = available;

    std::vector<FitItem> items;
    for (const BarItem& item : m_items) {
        if (std::holds_alternative<BarAction>(item))
            items.push_back({true, actionWidth});
        else if (const auto* space = std::get_if<FixedSpace>(&item))
            items.push_back({false, double(space->width)});
        else
            items.push_back({false, actionWidth});
    }
    // Take six actions and then a control in a 400 px bar with navigation buttons: the room is 400
    // - 96 - 8 = 296, less than the 336 needed. Taking off 48 for "More" and 48 for the control
    // leaves 200, which holds four actions; two overflow and menuAt is 4, just before the control.
    const FitResult fitted = fitActions(items, actionRoom(available, m_nav != nullptr));
    m_overflow = fitted.overflow;

    // Deleting a layout item leaves its widget alive as a child of the bar, so the same widgets
    // can be hidden and added again.
    while (m_actions->count() > 0)
        delete m_actions->takeAt(0);
    for (QWidget* w : m_widgets)
        if (w)
            w->hide();
    m_more->hide();
    // Runs one step past the last index, because "More" stands after every shown item when the
    // overflowing actions end the list.
    for (int k = 0; k <= int(fitted.shown.size()); ++k) {
        if (fitted.menuAt && *fitted.menuAt == k) {
            m_actions->addWidget(m_more);
            m_more->show();
        }
        if (k == int(fitted.shown.size()))
            break;
        if (QWidget* w = m_widgets[fitted.shown[k]]) {
            m_actions->addWidget(w);
            w->show();
        }
    }
}

QStringList OrvaneAppBar::shownLabels() const {
    QStringList out;
    for (int i = 0; i < m_actions->count(); ++i) {
        QWidget* w = m_actions->itemAt(i)->widget();
        if (!w)
            continue;
        out << (w == m_more ? QString("More") : w->accessibleName());
    }
    return out;
}

QStringList OrvaneAppBar::menuLabels() const {
    QStringList out;
    // fitActions puts only bar actions into the overflow, so std::get finds the type it asks for.
    for (int index : m_overflow)
        out << std::get<BarAction>(m_items[index]).label;
    return out;
}

void OrvaneAppBar::showMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int position = 0; position < int(m_overflow.size()); ++position) {
        const BarAction& action = std::get<BarAction>(m_items[m_overflow[position]]);
        auto* item = new QWidgetAction(menu);
        item->setDefaultWidget(menuRow(action, menu));
        item->setData(position);
        // The lambda holds its own copy of the callback, as it runs after this method has
        // returned: popup() does not wait for a choice.
        connect(item, &QAction::triggered, this, [cb = action.callback] {
            if (cb)
                cb();
        });
        menu->addAction(item);
    }
    // Every row is visited, so the row just left goes dark in the same pass that lights the new
    // one.
    connect(menu, &QMenu::hovered, menu, [menu](QAction* active) {
        for (QAction* a : menu->actions())
            if (auto* item = qobject_cast<QWidgetAction*>(a))
                static_cast<MenuRow*>(item->defaultWidget())->setLit(a == active);
    });
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

OrvaneBarConfirm::OrvaneBarConfirm(const QString& label, Icon icon, std::function<void()> callback,
                                   QWidget* parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_dot(new OrvaneBusyDot), m_label(label),
      m_icon(icon) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0); // 8 px to its right
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    setAccessibleName(label);
    m_button->setAccessibleName(label);
    m_button->setMinimumHeight(40);
    auto* inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_dot, 0, Qt::AlignCenter);
    m_dot->hide();
    connect(m_button, &QPushButton::clicked, this, [this, callback] {
        if (!m_busy && callback)
            callback();
    });
    // refresh() writes the theme's colours into a stylesheet as text, so it has to run again when
    // the theme changes.
    followTheme(this, [this] { refresh(); });
}

void OrvaneBarConfirm::setBusy(bool busy) {
    m_busy = busy;
    refresh();
}

void OrvaneBarConfirm::setReady(bool ready) {
    m_ready = ready;
    refresh();
}

void OrvaneBarConfirm::refresh() {
    const ColorScheme& s = Theme::scheme();
    const QColor fg = m_ready ? QColor(Qt::white) : s.onPrimary;
    m_button->setEnabled(!m_busy);
    m_button->setText(m_busy ? QString() : m_label);
    m_button->setIcon(m_busy ? QIcon()
                             : makeIcon(m_icon, m_ready ? Ink::white : Ink::onPrimary, 18));
    m_button->setIconSize(QSize(18, 18));
    m_dot->setVisible(m_busy);
    // Busy clears the text and the icon, which would otherwise give the button its width; the
    // minimum keeps room around the dot.
    m_button->setMinimumWidth(m_busy ? 64 : 0);
    const QString bg = m_ready ? "#2E7D32" : s.primary.name();
    // Busy keeps the button's colours under the spinning dot; a button the page has disabled
    // (nothing to confirm yet) takes the theme's disabled look, fill and label alike.
    const QString disabledBg = m_busy ? bg : over(withAlpha(s.onSurface, 0.12), s.surface).name();
    // name() drops the alpha by default, so the fill above is blended onto the surface first,
    // while the label keeps its alpha through HexArgb.
    const QString disabledFg =
        m_busy ? fg.name() : withAlpha(s.onSurface, 0.38).name(QColor::HexArgb);
    m_button->setStyleSheet(
        QString("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                " min-height: 40px; padding: %3; font-weight: %4; }"
                "QPushButton:focus { border: 2px solid %7; }"
                "QPushButton:disabled { background: %5; color: %6; }")
            .arg(bg, fg.name(), m_ready ? "8px 16px" : "0 16px", m_ready ? "700" : "600",
                 disabledBg, disabledFg, s.onSurface.name()));
    Typography::style(m_button, TextRole::titleMedium, m_ready ? 700 : 600);
    // refresh() can run many times while ready is set, so a pulse that exists is kept and no
    // second one is started.
    if (m_ready && !m_pulse)
        m_pulse = new OrvanePulse(m_button, 1200);
    else if (!m_ready && m_pulse) {
        delete m_pulse;
        m_pulse = nullptr;
        m_button->setGraphicsEffect(nullptr);
    }
}

} // namespace orvane::ui
