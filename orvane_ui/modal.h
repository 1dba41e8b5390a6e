#pragma once
#include "orvane_ui/color_scheme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::ui {

struct ModalOutcome;

// One modal piece on a window's overlay layer (a dialog or a sheet): it covers the window
// with a dimming scrim, keeps the keyboard focus inside itself while it is open (Tab
// cycles, Escape and Back dismiss, the pages' shortcuts stay quiet) and is closed once, with
// a value or with nothing.
class ModalEntry : public QWidget {
    Q_OBJECT
public:
    ~ModalEntry() override;

    // The modal that holds `inside`, or nullptr.
    static ModalEntry* of(const QWidget* inside);
    // Closes the modal that holds `inside` with `value`; false when `inside` is in none.
    static bool closeWith(const QWidget* inside, std::any value);
    // Marks the control that takes the focus when its modal opens (else the first one).
    static void autofocus(QWidget* control);
    // Marks the button that Enter presses while the focus is on a control that leaves Enter
    // alone (a slider, a number field), as a desktop dialog's default button does. A focused
    // button still answers Enter itself.
    static void markDefault(QWidget* button);

    // Shows `entry` on the overlay of the window that holds `context` and completes with the
    // value it was closed with, or nothing when it was dismissed (or there is no window).
    static QCoro::Task<std::optional<std::any>> run(const QWidget* context, ModalEntry* entry);

    void close(std::any value);
    void dismiss();
    bool isClosed() const { return m_closed; }
    // The dialog or sheet itself; a tap anywhere else dismisses when that is allowed.
    QWidget* panel() const { return m_panel; }

    // Motion makes screenshots and tests wait; both switch it off.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

signals:
    // After it has closed (the value is already delivered).
    void closed();

protected:
    ModalEntry(QWidget* panel, bool dismissOnTapOutside, double scrimOpacity);
    // Puts the panel in its place for the present size of the entry.
    virtual void place() = 0;
    virtual void opened() {}

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFocus();
    QWidget* m_panel;
    bool m_dismissOnTapOutside;
    double m_scrimOpacity;
    bool m_closed = false;
    QPointer<QWidget> m_previousFocus;
    std::shared_ptr<ModalOutcome> m_outcome;
};

// A frameless scroll area as tall as its content wants, which scrolls only once its holder
// gives it less room than that.
class FitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FitScrollArea(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Gives `widget` the text colour `role` picks from the scheme now and after every change of
// theme.
void followColour(QWidget* widget, std::function<QColor(const ColorScheme&)> role);

// Converts the value a modal was closed with; a value of another type counts as nothing.
template <typename T> std::optional<T> modalValue(const std::optional<std::any>& value) {
    if (!value)
        return std::nullopt;
    if (const T* v = std::any_cast<T>(&*value))
        return *v;
    return std::nullopt;
}

} // namespace orvane::ui
