#include "orvane_video_editor_advanced/core/timeline_view_rules.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

std::vector<double> snapTargets(const MediaEditState& state, const EditTrack* moving,
                                const TrimSection* movingCut) {
    const EditProject& project = state.project();
    std::vector<double> targets{state.playhead};
    // The main video's linked sounds move with it, so their edges would always "meet".
    const bool movingVideo = moving && moving == project.video.get();
    for (const TrackPtr& track : project.tracks()) {
        if (track.get() == moving || (movingVideo && track->linked))
            continue;
        targets.push_back(track->start);
        targets.push_back(track->start + track->playLength());
    }
    for (const SectionPtr& cut : project.cuts) {
        if (cut.get() == movingCut)
            continue;
        targets.push_back(cut->start);
        targets.push_back(cut->end);
    }
    return targets;
}

std::optional<Snapped> snapEdges(const std::vector<double>& edges,
                                 const std::vector<double>& targets, double pixelsPerSecond) {
    if (!(pixelsPerSecond > 0))
        return std::nullopt;
    const double reach = snapReach / pixelsPerSecond;
    std::optional<Snapped> best;
    for (double edge : edges)
        for (double target : targets) {
            const double shift = target - edge;
            if (std::abs(shift) <= reach && (!best || std::abs(shift) < std::abs(best->shift)))
                best = Snapped{shift, target};
        }
    return best;
}

std::optional<int> followScroll(double playheadX, int scroll, int width) {
    if (width <= 0 || !std::isfinite(playheadX))
        return std::nullopt;
    if (playheadX >= scroll && playheadX < scroll + width)
        return std::nullopt;
    // A tenth of the view stays behind the playhead, so what was just heard is still in sight.
    return std::max(0, int(std::floor(playheadX - width / 10.0)));
}

int scrollToShow(double left, double right, int scroll, int width) {
    if (right - left >= width || left < scroll)
        return std::max(0, int(std::floor(left)));
    if (right > scroll + width)
        return std::max(0, int(std::ceil(right - width)));
    return scroll;
}

double shuttleRate(double rate, ShuttleKey key) {
    switch (key) {
    case ShuttleKey::pause:
        return 0;
    case ShuttleKey::forward:
        return rate > 0 ? std::min(rate * 2, fastestShuttle) : 1;
    case ShuttleKey::back:
        return rate < 0 ? std::max(rate * 2, -fastestShuttle) : -1;
    }
    return 0;
}

TickLanding shuttleBackAt(const std::vector<TrimSection>& kept, double playStart, qint64 elapsedMs,
                          double rate, double origin) {
    TickLanding landing{playStart + rate * double(elapsedMs) / 1000.0, playStart, false, false};
    // Backwards a cut is left at its start, a millisecond before it so its first frame (cut
    // away) is not the one shown; latest first, so a jump into the span before goes on over it.
    constexpr double beforeCut = 0.001;
    for (auto span = kept.rbegin(); span != kept.rend(); ++span) {
        if (span->start <= landing.time && landing.time < span->end) {
            const double to = span->start - beforeCut;
            landing.playStart += to - landing.time;
            landing.time = to;
            landing.jumped = true;
        }
    }
    if (landing.time <= origin) {
        landing.time = origin;
        landing.ended = true;
    }
    return landing;
}

} // namespace orvane::timeline
