/*
 * Holds the editor's tools as one constant table and answers questions about it. Callers list the
 * whole table, look a row up by id, or look it up by its command-line name, and all three give
 * views into the same static storage, so nothing has to be freed or kept alive. For the tools
 * whose kind is selectionStep, a separate function turns the id and a span into the pieces to
 * build, the new place of the play line and whether the selection stays.
 */
#include "orvane_audio_editor/core/audio_tools.h"

#include <array>
#include <stdexcept>

namespace orvane::audio {

namespace {

using enum ToolId;
using enum ToolCard;
using enum ToolKind;

// Rows are filled by position, so a row with a shortcut but no filter needs the nullptr between
// them, and a flag left out is false. The size is written by hand: one row too many does not
// compile, but one too few leaves a zeroed entry with the id `cut` and null texts. Only
// fixedEffect rows carry a filter. In normalize, aresample follows loudnorm because that filter
// can raise the rate to 192 kHz.
const std::array<SoundTool, 30> kTools{{
    {cut, "cut", "Cut", "Cutting…", 0xe14e, edit, special, true, false, nullptr, "Ctrl+X"},
    {copy, "copy", "Copy", "Copying…", 0xe14d, edit, special, true, false, nullptr, "Ctrl+C"},
    {paste, "paste", "Paste", "Pasting…", 0xe14f, edit, special, false, false, nullptr, "Ctrl+V"},
    {deleteSpan, "delete", "Delete", "Deleting…", 0xe872, edit, selectionStep, true, false, nullptr,
     "Del"},
    {keepSelection, "keep", "Keep only the selection", "Trimming…", 0xe3be, edit, selectionStep,
     true},
    {silence, "silence", "Silence", "Silencing…", 0xe04f, edit, selectionStep, true},
    {putInSilence, "insert-silence", "Put in silence", "Putting in silence…", 0xe256, edit,
     asksValue},
    {addSound, "add-sound", "Add a sound", "Adding the sound…", 0xe030, edit, special},
    {split, "split", "Split at the play line", "Splitting…", 0xe0b6, edit, special, false, true},
    {selectionAsNew, "selection-as-new", "Selection as a new sound", "Saving the selection…",
     0xe02e, edit, special, true, true},
    {fadeIn, "fade-in", "Fade in", "Fading in…", 0xe8e5, effects, fade},
    {fadeOut, "fade-out", "Fade out", "Fading out…", 0xe8e3, effects, fade},
    {normalize, "normalize", "Normalize", "Normalizing…", 0xe01d, effects, fixedEffect, false,
     false, "loudnorm=I=-16:TP=-1.5:LRA=11,aresample=44100"},
    // Measures first, then asks for a target: its filter is made of the measurement.
    {loudness, "loudness", "Loudness", "Setting the loudness…", 0xe1b8, effects, special},
    {louder, "gain", "Louder or quieter", "Making it louder…", 0xe050, effects, asksValue},
    {evenOut, "even-out", "Even out loudness", "Evening out…", 0xe258, effects, fixedEffect, false,
     false, "acompressor=threshold=0.1:ratio=4:attack=5:release=200:makeup=2"},
    {reduceNoise, "reduce-noise", "Reduce noise", "Taking out noise…", 0xe023, effects, fixedEffect,
     false, false, "afftdn=nr=12:nf=-40"},
    {reduceNoiseStrong, "reduce-noise-strong", "Reduce noise (strong)", "Taking out noise…", 0xe04e,
     effects, fixedEffect, false, false, "afftdn=nr=24:nf=-30"},
    // The profile of the selected noise, then that noise taken out of the range by its bands.
    {learnNoise, "learn-noise", "Learn the noise", "Learning the noise…", 0xe029, effects, special,
     true},
    {cleanUpVoice, "clean-up-voice", "Clean up the voice", "Cleaning up the voice…", 0xe31d,
     effects, special},
    {removeRumble, "remove-rumble", "Remove rumble", "Taking out rumble…", 0xe62d, effects,
     fixedEffect, false, false, "highpass=f=80"},
    {removeHiss, "remove-hiss", "Remove hiss", "Taking out hiss…", 0xe3a5, effects, fixedEffect,
     false, false, "lowpass=f=7000"},
    {clearerVoice, "clearer-voice", "Clearer voice", "Making the voice clearer…", 0xe91f, effects,
     fixedEffect, false, false, "highpass=f=100,equalizer=f=3000:t=q:w=1:g=4"},
    {bassTreble, "bass-treble", "Bass and treble", "Changing bass and treble…", 0xe429, effects,
     asksValue},
    {speed, "speed", "Speed", "Changing the speed…", 0xe9e4, effects, asksValue},
    {echo, "echo", "Echo", "Adding echo…", 0xe049, effects, fixedEffect, false, false,
     "aecho=0.8:0.85:250:0.35"},
    {room, "room", "Room", "Adding a room…", 0xeb4f, effects, fixedEffect, false, false,
     "aecho=0.8:0.9:40|70|110:0.3|0.25|0.2"},
    {reverse, "reverse", "Reverse", "Reversing…", 0xe8d4, effects, fixedEffect, false, false,
     "areverse"},
    {removePauses, "remove-pauses", "Remove pauses", "Taking out pauses…", 0xe14e, effects,
     fixedEffect, false, false,
     "silenceremove=start_periods=1:start_threshold=-45dB:stop_periods=-1:stop_duration=0.5:"
     "stop_threshold=-45dB"},
    // Its mix depends on the sound's channels: SoundEffects::monoMix.
    {makeMono, "mono", "Make mono", "Making it mono…", 0xe32d, effects, special},
}};

} // namespace

// The edit rows come before the effects rows, so picking out one card's tools keeps their order.
std::span<const SoundTool> soundTools() {
    return kTools;
}

// A linear search, so rows need not follow the order of ToolId. An id without a row is a
// programming error and throws.
const SoundTool& soundTool(ToolId id) {
    for (const SoundTool& t : kTools)
        if (t.id == id)
            return t;
    throw std::logic_error("a sound tool missing from the table");
}

// The match is exact, case included. Comparing as Latin-1 works because the names are plain ASCII;
// the busy texts, with their ellipsis, could not be compared this way.
const SoundTool* soundToolNamed(const QString& name) {
    for (const SoundTool& t : kTools)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

// The cases must match the rows of kind selectionStep: a new row of that kind throws here until it
// gets a case. The SoundSteps:: prefix is needed because the bare names mean the enumerators.
ToolStep selectionStep(ToolId id, SoundTime a, SoundTime b) {
    switch (id) {
    // With 2 s to 5 s selected, delete puts the play line at 2 s, where the two sides now meet.
    // Keep puts it at 0, where the old 2 s has moved. Silence shifts nothing, so the play line and
    // the selection stay.
    case deleteSpan:
        return {SoundSteps::deleteSpan(a, b), a, false};
    case keepSelection:
        return {SoundSteps::keep(a, b), SoundTime(0), false};
    case silence:
        return {SoundSteps::silence(a, b), std::nullopt, true};
    default:
        throw std::logic_error("not a step on the selection");
    }
}

} // namespace orvane::audio
