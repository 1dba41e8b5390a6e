#pragma once
// The sound editor's tools as data: the buttons of its cards, its keys and `orvane_cli sound`
// all read this one table, so a tool's name, texts and filter exist once.

#include "orvane_audio_editor/core/audio_steps.h"

#include <QString>
#include <optional>
#include <span>

namespace orvane::audio {

enum class ToolId {
    cut,
    copy,
    paste,
    deleteSpan,
    keepSelection,
    silence,
    putInSilence,
    addSound,
    split,
    selectionAsNew,
    fadeIn,
    fadeOut,
    normalize,
    loudness,
    louder,
    evenOut,
    reduceNoise,
    reduceNoiseStrong,
    learnNoise,
    cleanUpVoice,
    removeRumble,
    removeHiss,
    clearerVoice,
    bassTreble,
    speed,
    echo,
    room,
    reverse,
    removePauses,
    makeMono,
};

enum class ToolCard { edit, effects };

// What running the tool takes.
enum class ToolKind {
    selectionStep, // one step on the selection: delete, keep, silence
    fade,          // a fade over its range
    fixedEffect,   // `filter` over the selection, or the whole sound without one
    asksValue,     // a value from the user first (louder, bass and treble, speed, silence)
    special,       // its own operation: clipboard, other files, new sounds, the channel layout,
                   // a measurement first (loudness, the noise)
};

struct SoundTool {
    ToolId id;
    const char* name;  // as `orvane_cli sound` takes it
    const char* label; // the button's text
    const char* busy;  // shown while it runs
    char16_t glyph;    // Material icon code point
    ToolCard card;
    ToolKind kind;
    bool needsSelection = false;
    bool keepsAsNew = false;        // only where the caller can keep a new sound
    const char* filter = nullptr;   // fixed effects only
    const char* shortcut = nullptr; // a QKeySequence text, for tools with a key
};

// Every tool, in the order its card shows them.
std::span<const SoundTool> soundTools();
const SoundTool& soundTool(ToolId id);
// By its command-line name; nothing for an unknown name.
const SoundTool* soundToolNamed(const QString& name);

// The step of a selection step for the span a..b, where the play line goes, and what stays
// selected afterwards.
struct ToolStep {
    SoundPieces pieces;
    std::optional<SoundTime> moveTo;
    bool keepSelection = false;
};
ToolStep selectionStep(ToolId id, SoundTime a, SoundTime b);

} // namespace orvane::audio
