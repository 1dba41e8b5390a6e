#pragma once
#include "orvane_ui/navigator.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QProgressBar;

namespace orvane::ui {
class OrvaneAppBar;
class OrvaneCard;
} // namespace orvane::ui

namespace orvane::app {

// A card's flow: pick a file, open its editor, save what comes back, report.
using Flow = std::function<QCoro::Task<>()>;

// The home screen: the four editors as four cards.
class EditorHome : public ui::Page {
    Q_OBJECT
public:
    struct State {
        bool busy = false;
    };

    explicit EditorHome(QWidget* parent = nullptr);
    const State& state() const { return m_state; }
    ui::OrvaneAppBar* appBar() const { return m_appBar; }
    const std::vector<ui::OrvaneCard*>& cards() const { return m_cards; }

    // Runs one flow at a time; a failure ends as "That did not work: " and its sentence.
    QCoro::Task<> run(Flow flow);
    // Shows `text` on the notification bar while the home screen is shown.
    void say(const QString& text);
    QCoro::Task<> openSettings();

protected:
    // A file dropped on the home screen opens in its editor, as its card's flow would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    State m_state;
    ui::OrvaneAppBar* m_appBar;
    QProgressBar* m_progress;
    std::vector<ui::OrvaneCard*> m_cards;
};

} // namespace orvane::app
