#pragma once
#include "orvane_audio_editor/core/waveform_model.h"

#include <QList>
#include <QString>

namespace orvane::audio {

// Labelled marks stand at least this far apart, so "0:00.00" never runs into the next.
inline constexpr double kRulerSpacingPx = 84;

// One mark of the time ruler above the waveform.
struct RulerMark {
    TimeMs at{0};
    double x = 0;
    QString label; // empty for the small marks between labelled ones
    bool operator==(const RulerMark&) const = default;
};

// The step between labelled marks while `window` spans `width` pixels: the smallest of
// 1, 2, 5 ms … 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1 h whose marks stand `spacing` apart.
TimeMs rulerStep(TimeSpan window, double width, double spacing = kRulerSpacingPx);
// The label of a mark at t when marks are `step` apart: "1:05" for whole seconds, "0:01.5",
// "0:01.25" or "0:01.125" as finely as the step needs, "1:02:05" past an hour.
QString rulerLabel(TimeMs t, TimeMs step);
// The marks of the window, labelled ones every step with small ones between.
QList<RulerMark> rulerMarks(TimeSpan window, double width, double spacing = kRulerSpacingPx);

} // namespace orvane::audio
