/*
 * Works out where a key press takes the play line, selection and window, and lists the shortcuts
 * as text. afterPlayKey changes a copy of the given view, so its caller must put the result into
 * effect. The list is for display and plays no part in handling keys.
 */
#include "orvane_audio_editor/core/audio_keys.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace orvane::audio {

ViewState afterPlayKey(const ViewState& view, TimeMs length, PlayKey key, bool extend) {
    ViewState next = view;
    // Keeps the upper bounds of the clamps below from being negative.
    length = std::max(length, TimeMs(0));
    const TimeMs span = std::max(view.window.length(), TimeMs(1));
    // At least 1 ms, since a tenth of a window under 10 ms divides down to zero and the key would
    // do nothing.
    const TimeMs step = std::max(span / 10, TimeMs(1));
    const SoundTime from = view.play;
    SoundTime to = from;
    switch (key) {
    case PlayKey::home:
        to = SoundTime(0);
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
    to = std::clamp<SoundTime>(to, SoundTime(0), length);
    next.play = to;

    // Without `extend` the old selection stays as it is.
    if (extend) {
        SoundTime anchor = from;
        if (view.selection) {
            // The end the play line is not at stays put; the other follows the play line.
            const SoundSpan s = *view.selection;
            // The end nearer the play line moves, and on a tie the start does. With 1000–3000
            // selected and the play line at 3000, a step of 200 to the right anchors at 1000 and
            // selects 1000–3200.
            anchor = abs(from - s.start) <= abs(from - s.end) ? s.end : s.start;
        }
        const SoundSpan selected{std::min(anchor, to), std::max(anchor, to)};
        next.selection = selected.length() >= kShortestSelection
                             ? std::optional<SoundSpan>(selected)
                             : std::nullopt;
    }

    // The window follows the play line out of view, one view at a time.
    const TimeMs windowLength = view.window.length();
    const TimeMs latest = std::max(length - windowLength, TimeMs(0));
    if (to < view.window.start) {
        const TimeMs start = std::clamp(roundedMs(to), TimeMs(0), latest);
        next.window = {start, start + windowLength};
    } else if (to > view.window.end) {
        // Leaving on the right puts the play line at the window's end: from 0–2000, a move to 2100
        // shows 100–2100. Leaving on the left puts it at the start.
        const TimeMs start = std::clamp(roundedMs(to) - windowLength, TimeMs(0), latest);
        next.window = {start, start + windowLength};
    }
    return next;
}

std::span<const ShortcutLine> soundShortcuts() {
    // Static, so the returned span stays valid. The count must match the lines: with too few, the
    // last entries would hold null pointers.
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
