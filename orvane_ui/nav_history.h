#pragma once
#include "orvane_ui/navigator.h"

#include <QObject>
#include <QPointer>

class QToolButton;

namespace orvane::ui {

// The process-wide forward list: standard pages left by Back can be opened again afresh.
class NavHistory : public QObject, public NavigatorObserver {
    Q_OBJECT
public:
    static NavHistory& instance();

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;

    static bool canBack(const QWidget* context);
    static QCoro::Task<> back(const QWidget* context);
    bool canForward(const QWidget* context) const;
    void forward(const QWidget* context);

    int forwardCount() const { return int(m_ahead.size()); }
    void clear();

signals:
    // Always sent after the navigation step that caused it, never in its middle.
    void changed();

private:
    struct Ahead {
        QPointer<Navigator> navigator;
        PageBuilder builder;
        RouteSettings settings;
        quint64 id;
    };
    void notify();
    std::vector<Ahead> m_ahead;
    quint64 m_nextId = 1;
    bool m_notifyPending = false;
};

// Back and Forward, 40 by 40 px each, following NavHistory.
class NavButtons : public QWidget {
    Q_OBJECT
public:
    explicit NavButtons(QWidget* parent = nullptr);
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    void refresh();

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QToolButton* m_back;
    QToolButton* m_forward;
};

} // namespace orvane::ui
