#pragma once
#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace orvane::ui {

// The scrollbar every scrollable area gets: always visible, thin, with a draggable thumb.
// Vertical bars are 8 px (the content keeps 10 px at its right), horizontal ones 4 px along
// the bottom (the content keeps 6 px).
struct AlwaysScrollbar {
    static void attach(QAbstractScrollArea* area);
    static void detach(QAbstractScrollArea* area);
};

// Marks `widget` and everything inside it as barless.
struct NoScrollbars {
    static void mark(QWidget* widget);
};

// Gives every scroll area of the application the AlwaysScrollbar, except barless ones:
// those inside pop-ups that are not dialogs (menus, sheets, the hints overlay) or inside a
// widget marked with NoScrollbars.
class AppScrollBehavior : public QObject {
    Q_OBJECT
public:
    static void install();
    static bool isBarless(const QWidget* area);
    static void decorate(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace orvane::ui
