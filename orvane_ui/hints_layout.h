#pragma once
// Placing the callouts of the screen hints. No widgets here: the pass works on rectangles and
// fonts only, so it can be tested and timed without a window.
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvane::ui::hints {

// A control to explain: its tooltip text and its box, in the coordinates of the hints' view.
struct Hint {
    QString label;
    QRectF target;
};

enum class Side { above, below, left, right };

// One hint after layout. No callout means no room was found: the hint becomes a numbered
// badge and a line of the leftovers box.
struct Placed {
    std::optional<QRectF> callout;
    QRectF target;
    Side side = Side::above;
};

struct Layout {
    std::vector<Placed> placed; // in hint order
    std::optional<QRectF> leftoversBox;
    QFont calloutFont;
    QFont listFont;
    double calloutWidthLimit = 0; // callouts are drawn with the lines measured within this

    // Indexes of the hints without a callout, in hint order; badge k shows the number k + 1.
    std::vector<int> leftovers() const;
};

// Callout text: centred, at most three lines, the last one cut with "…".
inline constexpr int calloutMaxLines = 3;
inline constexpr double calloutPadX = 12;
inline constexpr double calloutPadY = 6;
inline constexpr int leftoverLines = 8; // lines of the leftovers box before "and N more"

// The lines `text` breaks into within `width`, at most `maxLines`, the last one elided.
QStringList calloutLines(const QString& text, const QFont& font, double width,
                         int maxLines = calloutMaxLines);
// The size of a callout for `text` when it may be at most `widthLimit` wide.
QSizeF measure(const QString& text, const QFont& font, double widthLimit);

// One layout pass over a view of `size` with the safe-area `insets`.
Layout layout(const std::vector<Hint>& hints, QSizeF size, QMarginsF insets,
              const QFont& calloutFont, const QFont& listFont);
// Tries the text at 100, 90, 80 and 70 % and keeps the first pass with the fewest leftovers.
Layout layoutAll(const std::vector<Hint>& hints, QSizeF size, QMarginsF insets,
                 const QFont& calloutFont, const QFont& listFont);

// Adds `hint` unless one with the same text sits less than 4 px away (one control drawn by
// two nested widgets that both carry its tooltip).
void addDistinct(std::vector<Hint>& hints, Hint hint);
// Reading order: rows from the top (centres more than 8 px apart), left to right within a row.
void sortForReading(std::vector<Hint>& hints);

} // namespace orvane::ui::hints
