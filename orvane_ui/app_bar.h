#pragma once
#include "orvane_ui/action_fit.h"
#include "orvane_ui/icons.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <variant>
#include <vector>

class QHBoxLayout;
class QToolButton;
class QMenu;

namespace orvane::ui {

class ElidedLabel;
class NavButtons;
class OrvaneBusyDot;
class OrvanePulse;

// An action that may move into the "More" menu when the bar is too narrow.
struct BarAction {
    Icon icon;
    QString label; // also its tooltip
    std::function<void()> callback;
};

// A space of fixed width among the actions.
struct FixedSpace {
    int width = 0;
};

// One entry of a bar's actions: a BarAction, any control that always stays (the confirm
// button, icon buttons), or a fixed space.
using BarItem = std::variant<BarAction, QWidget*, FixedSpace>;

// The top bar of every full page: back and forward buttons, the title, and the actions
// fitted to the width, with those that do not fit in a "More" menu.
class OrvaneAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 56;

    OrvaneAppBar(const QString& title, bool navButtons, std::vector<BarItem> actions,
                 QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    // The title's tooltip (what the page is, when the title names what it works on).
    void setTitleToolTip(const QString& tip);
    QString titleToolTip() const;
    // The actions with "Show hints" added after the last BarAction (or at the end).
    static std::vector<BarItem> withHints(std::vector<BarItem> actions,
                                          std::function<void()> showHints);

    // What the bar shows now, for tests and the hints: labels of shown BarActions (a
    // control counts as its accessible name, the menu as "More"), and the menu's rows.
    QStringList shownLabels() const;
    QStringList menuLabels() const;
    QToolButton* moreButton() const { return m_more; }
    NavButtons* navButtons() const { return m_nav; }

    QSize sizeHint() const override { return {600, height}; }
    QSize minimumSizeHint() const override { return {0, height}; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void fit();
    void showMenu();
    std::vector<BarItem> m_items;
    std::vector<QWidget*> m_widgets; // one per item (nullptr for an empty space)
    std::vector<int> m_overflow;
    NavButtons* m_nav = nullptr;
    ElidedLabel* m_title;
    QHBoxLayout* m_actions;
    QToolButton* m_more;
    double m_fittedWidth = -1;
};

// The confirm button at the right end of an editor's bar ("Done", "OK", "Save").
class OrvaneBarConfirm : public QWidget {
    Q_OBJECT
public:
    OrvaneBarConfirm(const QString& label, Icon icon, std::function<void()> callback,
                     QWidget* parent = nullptr);
    void setBusy(bool busy);
    void setReady(bool ready);
    bool isBusy() const { return m_busy; }
    bool isReady() const { return m_ready; }
    QPushButton* button() const { return m_button; }

private:
    void refresh();
    QPushButton* m_button;
    OrvaneBusyDot* m_dot;
    QString m_label;
    Icon m_icon;
    bool m_busy = false;
    bool m_ready = false;
    OrvanePulse* m_pulse = nullptr;
};

} // namespace orvane::ui
