#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace orvane::ui {

// The one overlay layer of a window: dialogs, sheets, the notification banner and the
// hints sit above the pages as children of the window, kept on top and sized with it.
class Overlay : public QObject {
    Q_OBJECT
public:
    enum class Placement {
        fill,     // covers the whole window (dialogs, sheets, hints)
        topStrip, // full width at the top, its own height (the notification banner)
    };

    explicit Overlay(QWidget* window);
    // The overlay of the window that holds `context`, or nullptr when it has none.
    static Overlay* of(const QWidget* context);

    // Shows `entry` above everything inserted before it (or at the very top with atTop).
    void insert(QWidget* entry, Placement placement);
    void remove(QWidget* entry); // deletes it later
    bool contains(const QWidget* entry) const;
    QWidget* window() const { return m_window; }
    std::vector<QWidget*> entries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* entry, Placement placement);
    // The lower edge of the app bar at the top of the window, 0 without one.
    int barBottom() const;
    void raiseAll();
    struct Entry {
        QPointer<QWidget> widget;
        Placement placement;
    };
    QWidget* m_window;
    std::vector<Entry> m_entries;
};

} // namespace orvane::ui
