#pragma once
#include "orvane_audio_editor/core/audio_edit_rules.h"

#include <span>

namespace orvane::audio {

// The keys that move the play line: to the ends, by a tenth of the view, or by a whole view.
enum class PlayKey { home, end, left, right, pageLeft, pageRight };

// The views after one such key. The play line moves, clamped to the sound, and the window
// follows it when it leaves the view (keeping its length). With `extend` the selection runs
// from where it was anchored to the new play line: the far end of the selection when the play
// line was at one of its ends, else the play line's old place; a selection shorter than the
// shortest one is dropped.
ViewState afterPlayKey(const ViewState& view, TimeMs length, PlayKey key, bool extend);

// One line of the shortcut sheet: the keys as the user presses them, and what they do.
struct ShortcutLine {
    const char* keys;
    const char* does;
};
// Every shortcut of the sound editor, in the sheet's order (the tools' own keys included).
std::span<const ShortcutLine> soundShortcuts();

} // namespace orvane::audio
