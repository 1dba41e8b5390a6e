#include "orvane_audio_editor/core/audio_keys.h"

#include <algorithm>
#include <array>

namespace orvane::audio {

ViewState afterPlayKey(const ViewState& view, int lengthMs, PlayKey key, bool extend) {
    ViewState next = view;
    const int length = std::max(lengthMs, 0);
    const int span = std::max(view.window.length(), 1);
    const int step = std::max(span / 10, 1);
    const int from = view.playMs;
    int to = from;
    switch (key) {
    case PlayKey::home:
        to = 0;
        break;
    case PlayKey::end:
        to = length;
        break;
    case PlayKey::left:
        to = from - step;
        break;
    case PlayKey::right:
        to = from + step;
        break;
    case PlayKey::pageLeft:
        to = from - span;
        break;
    case PlayKey::pageRight:
        to = from + span;
        break;
    }
    to = std::clamp(to, 0, length);
    next.playMs = to;

    if (extend) {
        int anchor = from;
        if (view.selection) {
            // The end the play line is not at stays put; the other follows the play line.
            const TimeSpan s = *view.selection;
            anchor = std::abs(from - s.start) <= std::abs(from - s.end) ? s.end : s.start;
        }
        const TimeSpan selected{std::min(anchor, to), std::max(anchor, to)};
        next.selection = selected.length() >= kShortestSelectionMs
                             ? std::optional<TimeSpan>(selected)
                             : std::nullopt;
    }

    // The window follows the play line out of view, one view at a time.
    const int windowLength = view.window.length();
    const int latest = std::max(length - windowLength, 0);
    if (to < view.window.start)
        next.window = {std::clamp(to, 0, latest), std::clamp(to, 0, latest) + windowLength};
    else if (to > view.window.end)
        next.window = {std::clamp(to - windowLength, 0, latest),
                       std::clamp(to - windowLength, 0, latest) + windowLength};
    return next;
}

std::span<const ShortcutLine> soundShortcuts() {
    static const std::array<ShortcutLine, 20> lines{{
        {"Space", "Play or pause"},
        {"Home / End", "Play line to the start / the end"},
        {"Left / Right", "Play line back / on by a tenth of the view"},
        {"Ctrl+Left / Ctrl+Right", "Play line back / on by a whole view"},
        {"Shift+Left / Shift+Right", "Make the selection shorter or longer"},
        {"Shift+Home / Shift+End", "Select to the start / the end"},
        {"Ctrl+A", "Select all"},
        {"Ctrl++ / Ctrl+-", "Zoom in / out"},
        {"Ctrl+0", "Show the whole sound"},
        {"Ctrl+X", "Cut"},
        {"Ctrl+C", "Copy"},
        {"Ctrl+V", "Paste"},
        {"Delete", "Delete the selection"},
        {"Ctrl+Z", "Undo"},
        {"Ctrl+Shift+Z / Ctrl+Y", "Redo"},
        {"Ctrl+S", "Done: save the sound"},
        {"F1 / ?", "This list of keys"},
        {"Escape", "Close this list"},
        {"Wheel", "Zoom at the pointer"},
        {"Drag a file here", "Add it as \"Add a sound\" would"},
    }};
    return lines;
}

} // namespace orvane::audio
