/*
 * Describes slider questions as plain data and converts between slider positions and values. Each
 * factory below fills a NumberQuestion with its range, step count, starting value and a formatter,
 * which line() calls to write the value after the label. The factories taking hasSelection change
 * only the label's wording.
 */
#include "orvane_audio_editor/core/audio_questions.h"

#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/sound_loudness.h"

#include <algorithm>
#include <cmath>

namespace orvane::audio {

double NumberQuestion::valueAt(int index) const {
    return minimum + (maximum - minimum) * double(index) / double(divisions);
}

int NumberQuestion::indexOf(double value) const {
    // Rounds to the nearest step, then clamps, so a value outside the range lands on an end. For
    // speed, 1.27 gives 0.77 / 1.5 * 30 = 15.4, so position 15, which valueAt turns back into
    // 1.25. The minimum and maximum must differ.
    return std::clamp(int(std::lround((value - minimum) / (maximum - minimum) * divisions)), 0,
                      divisions);
}

QString NumberQuestion::line(double value) const {
    return label + QStringLiteral(": ") + format(value);
}

NumberQuestion putInSilenceQuestion() {
    // 19 steps over 9.5 seconds make each step half a second.
    return {"Put in silence", "Seconds of silence at the play line", 0.5, 10, 19, 1, [](double v) {
                return QString::number(v, 'f', 1) + " s";
            }};
}

NumberQuestion louderQuestion(bool hasSelection) {
    return {"Louder or quieter",
            QString("Change ") + (hasSelection ? "the selection" : "the whole sound") + " by",
            -20,
            20,
            40,
            6,
            [](double v) { return decibelLabel(v); }};
}

NumberQuestion speedQuestion(bool hasSelection) {
    return {"Speed",
            QString("Play ") + (hasSelection ? "the selection" : "the whole sound") +
                " at, the pitch kept",
            0.5,
            2,
            30,
            1.25,
            [](double v) { return QString::number(v, 'f', 2) + "×"; }};
}

NumberQuestion cleanUpQuestion(bool hasSelection) {
    return {"Clean up the voice",
            QString("Take the noise down in ") +
                (hasSelection ? "the selection" : "the whole sound") + " by",
            kWeakestCleanUp,
            kStrongestCleanUp,
            15,
            kDefaultCleanUp,
            [](double v) { return QString::number(std::lround(v)) + " dB"; }};
}

} // namespace orvane::audio
