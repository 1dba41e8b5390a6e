/*
 * Turns a text choice into editable sheet state and back, and picks black or white ink by
 * linear-light luminance.
 */
#include "orvane_edit/text_choice.h"

#include <algorithm>
#include <cmath>

namespace orvane::edit {
namespace {

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

QColor onColor(const QColor& colour) {
    // Channels are linearised first, so mid grey (0.5) counts as about 0.21 and gets white; alpha
    // plays no part.
    const double luminance = 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
                             0.0722 * linear(colour.blueF());
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

TextEntryState TextEntryState::from(const std::optional<TextChoice>& start) {
    TextEntryState state;
    state.start = start;
    if (start) {
        state.text = start->text;
        state.colour = start->colour;
        state.boxed = start->boxed;
        state.sizeFactor = start->sizeFactor;
    }
    return state;
}

double TextEntryState::previewFontSize(double titleSize) const {
    // At title size 20, factor 3.0 previews at 32 and 0.5 at 14, so tiny sizes are drawn larger.
    return titleSize * std::clamp(sizeFactor, 0.7, 1.6);
}

std::optional<TextChoice> TextEntryState::done() const {
    const QString words = text.trimmed();
    // Blanks alone count as empty; an existing text cleared this way returns empty words, as
    // removed() does.
    if (words.isEmpty() && !start)
        return std::nullopt;
    return TextChoice{words, colour, boxed, sizeFactor};
}

} // namespace orvane::edit
