/*
 * Chooses how far apart a time ruler's labels stand at a given zoom, and places and words its
 * marks. One table lookup decides the step for both public entry points, so they agree when given
 * the same window, width and spacing. The step also sets how many decimals a label shows.
 */
#include "orvane_audio_editor/core/time_ruler.h"

#include <array>
#include <cmath>

namespace orvane::audio {
namespace {

struct Step {
    qint64 ms;
    int parts; // small marks split a step into this many
};
// Must stay in ascending order, because the search takes the first step that fits. Each step
// divides evenly by its parts, so every labelled time is also a small mark.
constexpr std::array<Step, 24> kSteps{{
    {1, 1},      {2, 2},      {5, 5},       {10, 5},      {20, 2},      {50, 5},
    {100, 5},    {200, 2},    {500, 5},     {1000, 5},    {2000, 2},    {5000, 5},
    {10000, 5},  {15000, 3},  {30000, 3},   {60000, 4},   {120000, 2},  {300000, 5},
    {600000, 5}, {900000, 3}, {1800000, 3}, {3600000, 4}, {7200000, 2}, {18000000, 5},
}};

// Over 400 px, 10000 ms is 25 ms per pixel; with a spacing of 100, the 2000 step covers only 80
// px, so 5000 (200 px) is chosen. If nothing is wide enough, the largest step is used.
const Step& stepFor(TimeSpan window, double width, double spacing) {
    const double msPerPx =
        double(std::max(window.length().count(), TimeMs::rep(1))) / std::max(width, 1.0);
    for (const Step& s : kSteps)
        if (double(s.ms) / msPerPx >= spacing)
            return s;
    return kSteps.back();
}

} // namespace

TimeMs rulerStep(TimeSpan window, double width, double spacing) {
    return TimeMs(stepFor(window, width, spacing).ms);
}

QString rulerLabel(TimeMs t, TimeMs step) {
    const qint64 ms = std::max<qint64>(t.count(), 0);
    const qint64 seconds = ms / 1000;
    QString text =
        seconds >= 3600
            ? QStringLiteral("%1:%2:%3")
                  .arg(seconds / 3600)
                  .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(seconds % 60, 2, 10, QLatin1Char('0'))
            : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const int decimals = step.count() % 1000 == 0  ? 0
                         : step.count() % 100 == 0 ? 1
                         : step.count() % 10 == 0  ? 2
                                                   : 3;
    if (decimals > 0) {
        // At a step of 10 ms, 1230 gives 230 / 10 = 23, shown as 0:01.23; finer digits are cut,
        // not rounded.
        const qint64 unit = decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
        text += u'.' + QStringLiteral("%1").arg(ms % 1000 / unit, decimals, 10, QLatin1Char('0'));
    }
    return text;
}

QList<RulerMark> rulerMarks(TimeSpan window, double width, double spacing) {
    QList<RulerMark> marks;
    const Step& step = stepFor(window, width, spacing);
    const qint64 small = std::max<qint64>(step.ms / step.parts, 1);
    const double length = double(std::max(window.length().count(), TimeMs::rep(1)));
    // Rounds a start of zero or more up to a multiple of the small step, so marks keep their times
    // as the view scrolls: 1235 with small marks every 2 ms begins at 1236.
    const qint64 from = (window.start.count() + small - 1) / small * small;
    for (qint64 t = from; t <= window.end.count(); t += small) {
        RulerMark mark;
        mark.at = TimeMs(t);
        mark.x = double(t - window.start.count()) / length * width;
        if (t % step.ms == 0)
            mark.label = rulerLabel(mark.at, TimeMs(step.ms));
        marks << mark;
    }
    return marks;
}

} // namespace orvane::audio
