#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvane::timeline {

// The preview's timer period.
inline constexpr int tickMs = 40;

// Where one tick of the preview lands.
struct TickLanding {
    double time = 0;      // the new playhead
    double playStart = 0; // the clock's zero, moved on by every cut jumped over
    bool jumped = false;  // a cut was jumped over: every player starts afresh
    bool ended = false;   // the end was reached: playback stops at the end
};

// The tick at `elapsedMs` since the clock was zeroed at `playStart`. `kept` are the project's
// kept cuts (sorted, disjoint); adjoining ones are jumped in the same tick.
TickLanding tickAt(const std::vector<TrimSection>& kept, double playStart, qint64 elapsedMs,
                   double endTime);

// Whether the playhead is over the track: start <= t < start + play length.
bool isInside(const EditTrack& track, double time);
// Where in its file a sound plays at `time`; an extended sound repeats its file.
double soundPosition(const EditTrack& sound, double time);
// The main video's own file has ended while the track goes on: its picture holds.
bool videoHolds(const EditTrack& video, double time);
// The main video's position in its file at `time`, kept within 0 and its length.
qint64 videoPositionMs(const EditTrack& video, double time);
// The photo overlays shown at `time`, lowest layer first.
std::vector<TrackPtr> overlaysAt(const EditProject& project, double time);

// Where playback starts: from the playhead, or from the origin once the end is reached.
double playFrom(const EditProject& project, double playhead);
// A seek's target, kept within the project.
double seekTarget(const EditProject& project, double time);

// A running player further than this from where the playhead puts it is sought again: one
// frame at 25 frames a second.
inline constexpr double largestDrift = 0.04;
// The longest the playhead waits for the main video to run before it goes on without it.
inline constexpr int videoWaitMs = 2000;

// Where to seek a running player that is at `running` s in its file while the playhead puts it
// at `expected` s: ahead by `lead`, the time its seeks take, so that it runs on from the
// playhead once there. Nothing while it is close enough.
std::optional<qint64> realignMs(double expected, double running, double lead);

// One thing the preview's players must do to follow the playhead.
struct SyncStep {
    enum class Kind { startVideo, pauseVideo, startSound, pauseSound };
    Kind kind = Kind::startVideo;
    TrackPtr track;
    qint64 positionMs = 0; // start kinds: where in the file
    bool loop = false;     // startSound: an extended sound repeats
    double volume = 1;     // startSound: never louder than the file
    bool operator==(const SyncStep&) const = default;
};

// What the players must do at the state's playhead; marks started tracks in `state.started`.
// The main video takes part only once its player is ready.
std::vector<SyncStep> planSync(MediaEditState& state);

} // namespace orvane::timeline
