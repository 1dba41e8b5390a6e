/*
 * Turns a time on the timeline into what the preview has to do: where a clock tick lands after
 * cuts, what is under the playhead and where in its file a player belongs. The functions keep no
 * state of their own. planSync alone writes to what it is given: it records running tracks in
 * `state.started` and returns the difference from that record, so steps that are dropped are not
 * offered again.
 */
#include "orvane_video_editor_advanced/core/timeline_playback.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

TickLanding tickAt(const std::vector<TrimSection>& kept, double playStart, qint64 elapsedMs,
                   double endTime) {
    TickLanding landing{playStart + double(elapsedMs) / 1000.0, playStart, false, false};
    // In order, so a jump that lands inside the next span goes on over that one too.
    for (const TrimSection& span : kept) {
        if (span.start <= landing.time && landing.time < span.end) {
            // The clock's zero moves by the length jumped, or the next tick would land in the cut
            // again. With playStart 0 and a cut from 5 to 8, the tick at 5000 ms lands on 8 with
            // playStart 3, and the one at 5040 ms on 8.04.
            landing.playStart += span.end - landing.time;
            landing.time = span.end;
            landing.jumped = true;
        }
    }
    if (landing.time >= endTime) {
        landing.time = endTime;
        landing.ended = true;
    }
    return landing;
}

bool isInside(const EditTrack& track, double time) {
    return track.start <= time && time < track.start + track.playLength();
}

double soundPosition(const EditTrack& sound, double time) {
    const double position = time - sound.start;
    // The negated test also sends a NaN length down the plain path and keeps fmod from dividing by
    // zero.
    if (!sound.extendedTo || !(sound.length > 0))
        return position;
    const double rest = std::fmod(position, sound.length);
    // fmod keeps the sign of its first argument, so a time before the start is wrapped up: -1 s in
    // a 4 s file reads as 3 s.
    return rest < 0 ? rest + sound.length : rest;
}

bool videoHolds(const EditTrack& video, double time) {
    return time - video.start >= video.length - holdBeforeEnd;
}

qint64 videoPositionMs(const EditTrack& video, double time) {
    // The inner max matters because std::clamp is undefined when its upper bound lies below its
    // lower one.
    const double position = std::clamp(time - video.start, 0.0, std::max(0.0, video.length));
    return std::llround(position * 1000);
}

std::vector<TrackPtr> overlaysAt(const EditProject& project, double time) {
    std::vector<TrackPtr> shown;
    for (const auto& overlay : project.overlays)
        if (overlay->start <= time && time < overlay->end())
            shown.push_back(overlay);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TrackPtr& a, const TrackPtr& b) { return a->layer < b->layer; });
    return shown;
}

double playFrom(const EditProject& project, double playhead) {
    return playhead >= project.endTime() - holdBeforeEnd ? project.origin() : playhead;
}

double seekTarget(const EditProject& project, double time) {
    if (!std::isfinite(time))
        return project.origin();
    return std::clamp(time, project.origin(), std::max(project.origin(), project.endTime()));
}

std::optional<qint64> realignMs(double expected, double running, double lead) {
    if (!std::isfinite(expected) || !std::isfinite(running) ||
        std::abs(running - expected) <= largestDrift)
        return std::nullopt;
    // With expected 10, running 9.9 and lead 0.2 the drift of 0.1 is too large, and the answer is
    // 10200 ms.
    return std::llround(std::max(0.0, expected + std::clamp(lead, 0.0, 1.0)) * 1000);
}

std::vector<SyncStep> planSync(MediaEditState& state) {
    std::vector<SyncStep> steps;
    const double t = state.playhead;
    const TrackPtr& video = state.project().video;
    if (video && state.videoReady) {
        const bool inside = isInside(*video, t);
        const bool wasStarted = state.started.contains(video->id);
        // A track already in `started` gets no second start step, so after a seek within it its id
        // must leave the set before the player is positioned anew.
        if (inside && !wasStarted) {
            state.started.insert(video->id);
            steps.push_back({SyncStep::Kind::startVideo, video, videoPositionMs(*video, t)});
        } else if (!inside && wasStarted) {
            state.started.erase(video->id);
            steps.push_back({SyncStep::Kind::pauseVideo, video});
        } else if (inside && videoHolds(*video, t)) {
            // Repeated on every call during the hold; the id stays in `started`, which keeps the
            // video from being started again.
            steps.push_back({SyncStep::Kind::pauseVideo, video});
        }
    }
    for (const auto& sound : state.project().audio) {
        const bool inside = isInside(*sound, t);
        const bool wasStarted = state.started.contains(sound->id);
        if (inside && !wasStarted) {
            state.started.insert(sound->id);
            // std::clamp lets a NaN through, so a volume that is not finite becomes 1 first.
            const double volume = std::isfinite(sound->volume) ? sound->volume : 1.0;
            steps.push_back({SyncStep::Kind::startSound, sound,
                             std::llround(soundPosition(*sound, t) * 1000),
                             sound->extendedTo.has_value(), std::clamp(volume, 0.0, 1.0)});
        } else if (!inside && wasStarted) {
            state.started.erase(sound->id);
            steps.push_back({SyncStep::Kind::pauseSound, sound});
        }
    }
    return steps;
}

} // namespace orvane::timeline
