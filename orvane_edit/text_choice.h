#pragma once
// Words to draw on a picture or a video, and the rules of the sheet that edits them; free
// of widgets.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

namespace orvane::edit {

// Black on light colours, white on dark ones (by relative luminance, above 0.5 is light).
QColor onColor(const QColor& colour);

// The words, their colour, whether they stand on a box of that colour, and their size
// (1 is normal).
struct TextChoice {
    QString text;
    QColor colour = Qt::white;
    bool boxed = false;
    double sizeFactor = 1.0;

    // The colour the words are drawn in: readable on the box when boxed, else the colour.
    QColor ink() const { return boxed ? onColor(colour) : colour; }
    friend bool operator==(const TextChoice&, const TextChoice&) = default;
};

struct TextSwatch {
    QRgb colour;
    const char* name; // what a screen reader says
};

// The colours offered for words, in the order shown.
inline constexpr std::array<TextSwatch, 9> textSwatches{{
    {0xFFFFFFFF, "White"},
    {0xFF000000, "Black"},
    {0xFFE53935, "Red"},
    {0xFFFB8C00, "Orange"},
    {0xFFFDD835, "Yellow"},
    {0xFF43A047, "Green"},
    {0xFF1E88E5, "Blue"},
    {0xFF8E24AA, "Purple"},
    {0xFFEC407A, "Pink"},
}};

// The state of the text entry sheet and what its buttons give.
struct TextEntryState {
    std::optional<TextChoice> start; // the text being changed, if any
    QString text;
    QColor colour = Qt::white;
    bool boxed = false;
    double sizeFactor = 1.0;

    static constexpr double minSize = 0.5;
    static constexpr double maxSize = 3.0;

    static TextEntryState from(const std::optional<TextChoice>& start);

    QString title() const { return start ? "Change the text" : "Add text"; }
    bool offersRemove() const { return start.has_value(); }
    QColor ink() const { return TextChoice{{}, colour, boxed, sizeFactor}.ink(); }
    // The preview's font size for a title size: big sizes are drawn smaller so the words
    // still fit the sheet, but the caller gets the size as chosen.
    double previewFontSize(double titleSize) const;

    // "OK": nothing for new text left empty (as if cancelled), else the trimmed choice.
    std::optional<TextChoice> done() const;
    // "Remove": empty words, which the caller takes as taking the text away.
    TextChoice removed() const { return {QString(), colour, false, 1.0}; }
};

} // namespace orvane::edit

Q_DECLARE_METATYPE(orvane::edit::TextChoice)
