#pragma once
#include "orvane_ui/modal.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QPropertyAnimation;

namespace orvane::ui {

// The panel of a sheet: rounded top corners, an optional drag handle, the content (which
// scrolls when the window is too short for it). Dragging it down far enough dismisses it.
class SheetPanel : public QWidget {
    Q_OBJECT
public:
    SheetPanel(QWidget* content, bool dragHandle, QWidget* parent = nullptr);
    bool hasDragHandle() const { return m_dragHandle; }
    QWidget* content() const { return m_content; }
    static constexpr int maxWidth = 640;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QWidget* m_content;
    bool m_dragHandle;
    std::optional<double> m_dragStart; // global y where a drag began
    int m_restingY = 0;
};

// The overlay entry of a sheet: the panel at the bottom of the dimmed window, sliding up
// when it opens.
class SheetEntry : public ModalEntry {
    Q_OBJECT
public:
    SheetEntry(QWidget* content, bool dragHandle);
    SheetPanel* sheet() const { return static_cast<SheetPanel*>(panel()); }
    // Where the panel rests when nobody drags it.
    QRect restingGeometry() const;
    void settle();

protected:
    void place() override;
    void opened() override;

private:
    QPropertyAnimation* m_slide = nullptr;
};

using SheetBuilder = std::function<QWidget*()>;

// Shows the builder's content as a modal sheet from the bottom and waits until it is closed:
// with the value a control inside gave to ModalEntry::closeWith, or with nothing (a tap
// outside, Escape, Back, dragging it down).
QCoro::Task<std::optional<std::any>> openSheet(const QWidget* context, SheetBuilder builder,
                                               bool dragHandle = false);

template <typename T>
QCoro::Task<std::optional<T>> orvaneSheet(const QWidget* context, SheetBuilder builder,
                                          bool dragHandle = false) {
    // Built first, then awaited: GCC 12 may destroy temporaries of a co_await twice.
    QCoro::Task<std::optional<std::any>> opened =
        openSheet(context, std::move(builder), dragHandle);
    const std::optional<std::any> value = co_await std::move(opened);
    co_return modalValue<T>(value);
}

} // namespace orvane::ui
