#pragma once
#include "orvane_ui/icons.h"
#include "orvane_ui/modal.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace orvane::ui {

// Buttons in the app's looks ("filled", "outlined", "text").
QPushButton* filledButton(const QString& label, QWidget* parent = nullptr);
QPushButton* outlinedButton(const QString& label, QWidget* parent = nullptr);
QPushButton* textButton(const QString& label, QWidget* parent = nullptr);

// The action buttons of a dialog: one or two side by side in equal shares, three or more
// stacked at full width, in list order. Buttons get the dialog looks of their variant.
class OrvaneDialogActions : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneDialogActions(std::vector<QWidget*> actions, QWidget* parent = nullptr);
    const std::vector<QWidget*>& actions() const { return m_actions; }
    bool stacked() const { return m_actions.size() >= 3; }

private:
    std::vector<QWidget*> m_actions;
};

struct DialogIcon {
    Icon icon;
    std::optional<QColor> colour; // the theme's primary colour when absent
};

// The one frame of every dialog: icon, title, content that scrolls when it does not fit,
// and the actions; at most 460 px wide, on a rounded dialog panel.
class OrvaneDialogFrame : public QWidget {
    Q_OBJECT
public:
    OrvaneDialogFrame(std::optional<DialogIcon> icon, QWidget* title, QWidget* content,
                      std::vector<QWidget*> actions, QWidget* parent = nullptr);
    // The same with a plain title text (none when empty).
    OrvaneDialogFrame(std::optional<DialogIcon> icon, const QString& title, QWidget* content,
                      std::vector<QWidget*> actions, QWidget* parent = nullptr);

    static constexpr int maxWidth = 460;
    // A message in the content's look.
    static QLabel* message(const QString& text, bool centred = false);

    QWidget* titleWidget() const { return m_title; }
    QWidget* content() const { return m_content; }
    OrvaneDialogActions* actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_title = nullptr;
    QWidget* m_content = nullptr;
    OrvaneDialogActions* m_actions = nullptr;
};

// The overlay entry that shows a dialog centred over the dimmed window.
class DialogEntry : public ModalEntry {
    Q_OBJECT
public:
    explicit DialogEntry(QWidget* dialog);
    static constexpr int windowMargin = 24;

protected:
    void place() override;
};

using DialogBuilder = std::function<QWidget*()>;

// Shows the builder's dialog and waits until it is closed: with the value a control inside
// gave to ModalEntry::closeWith, or with nothing (Escape, Back, a tap outside).
QCoro::Task<std::optional<std::any>> openDialog(const QWidget* context, DialogBuilder builder);

// (Coroutines here never co_await an expression holding temporaries with destructors:
// GCC 12 may destroy those twice. Arguments are built first, then the task is awaited.)
template <typename T>
QCoro::Task<std::optional<T>> orvaneDialog(const QWidget* context, DialogBuilder builder) {
    QCoro::Task<std::optional<std::any>> opened = openDialog(context, std::move(builder));
    const std::optional<std::any> value = co_await std::move(opened);
    co_return modalValue<T>(value);
}

// An OrvaneDialogFrame with the title, content and actions; the actions close it with
// ModalEntry::closeWith(action, value).
template <typename T>
QCoro::Task<std::optional<T>> orvaneDialog(const QWidget* context, QString title, QWidget* content,
                                           std::vector<QWidget*> actions) {
    DialogBuilder builder = [title = std::move(title), content,
                             actions = std::move(actions)]() -> QWidget* {
        return new OrvaneDialogFrame(std::nullopt, title, content, actions);
    };
    QCoro::Task<std::optional<std::any>> opened = openDialog(context, std::move(builder));
    const std::optional<std::any> value = co_await std::move(opened);
    co_return modalValue<T>(value);
}

// "Cancel" or "OK": true only for "OK".
QCoro::Task<bool> orvaneConfirm(const QWidget* context, QString title, QString message);

} // namespace orvane::ui
