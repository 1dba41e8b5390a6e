#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"

#include <optional>
#include <vector>

// How the timeline view helps a hand: edges that snap while dragged, a view that keeps the
// playhead in sight, and the J/K/L shuttle's speeds. The canvas and the page read these.
namespace orvane::timeline {

// An edge comes to a snap target within this many pixels, whatever the zoom.
inline constexpr double snapReach = 8;

// The times a dragged edge may snap to: the playhead, each track's start and end and each cut
// span's ends. What moves with the drag is left out: `moving` (and, for the main video, its
// linked sounds) and `movingCut`.
std::vector<double> snapTargets(const MediaEditState& state, const EditTrack* moving,
                                const TrimSection* movingCut);

// Where a drag lands once snapped.
struct Snapped {
    double shift = 0; // seconds to add to every edge
    double at = 0;    // the target met: the line shown there
};

// The nearest meeting of any of `edges` with any of `targets` within `snapReach` pixels at
// `pixelsPerSecond`; nothing when none is that close.
std::optional<Snapped> snapEdges(const std::vector<double>& edges,
                                 const std::vector<double>& targets, double pixelsPerSecond);

// While playing, where the view scrolls to keep the playhead at `playheadX` (content pixels)
// in a viewport `width` wide now at `scroll`: once the playhead passes the right edge (or is
// left of the left one) the view turns a page, leaving it a little in from the left, as a
// reader turns one; nothing while it is in view.
std::optional<int> followScroll(double playheadX, int scroll, int width);

// The scroll that brings [left, right] (content pixels) into a viewport `width` wide at
// `scroll`, moving as little as it can; a span wider than the view shows its left end.
int scrollToShow(double left, double right, int scroll, int width);

// The J/K/L shuttle: J plays back, K pauses, L plays forward; J or L again in the same
// direction doubles the speed, up to `fastestShuttle`.
enum class ShuttleKey { back, pause, forward };
inline constexpr double fastestShuttle = 8;
double shuttleRate(double rate, ShuttleKey key);

// Where a tick lands playing backwards at `rate` (negative) for `elapsedMs` since `playStart`:
// a kept cut is jumped over back to its start, and the origin ends it.
TickLanding shuttleBackAt(const std::vector<TrimSection>& kept, double playStart, qint64 elapsedMs,
                          double rate, double origin);

} // namespace orvane::timeline
