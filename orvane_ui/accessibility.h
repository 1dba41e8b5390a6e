#pragma once
#include <QAccessible>
#include <QString>

class QWidget;

namespace orvane::ui {

// What a screen reader is told of a control drawn by hand (a card, a fold header, a waveform):
// the role it plays, and for those that hold a position, the value with its words ("1.5 s of
// 10 s"). Qt's own controls say this of themselves.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// A fold header's state: expandable, and whether it is open now.
void setAccessibleExpanded(QWidget* widget, bool expanded);
// The position a control shows, between its ends, and its words; a change is announced.
void setAccessibleValue(QWidget* widget, double value, double minimum, double maximum,
                        const QString& words);

// From now on a control with a hint (its tooltip) and no name of its own is read out by its
// hint, and follows it when the hint changes ("Play" to "Pause"): the hints already say what
// each control does, in the words of the screen.
void nameControlsByTheirHints();

} // namespace orvane::ui
