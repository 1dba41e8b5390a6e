/*
 * Turns picked and probed files into tracks of the edit project and words the questions around
 * that. The placing functions work out a start time, build tracks through the local newTrack
 * inside an edit step of MediaEditState, then select the result. Photos become either the main
 * video or overlays on numbered layers, where 0 asks for a new layer. The label functions only
 * read the project, and photoLayerChoices hands out the layer numbers that addPhotoOverlays takes
 * back.
 */
#include "orvane_video_editor_advanced/core/media_placing.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvane::timeline {

bool isPhotoName(const QString& name) {
    // The dot and the end anchor matter: "shot.JPG" matches, "shot.png.mp4" does not. The
    // expression is built once, on the first call.
    static const QRegularExpression photo(QStringLiteral("\\.(jpe?g|png|webp|bmp|gif|heic)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return photo.match(name).hasMatch();
}

QString describeTrack(const EditTrack& track) {
    if (track.kind == TrackKind::video)
        return QStringLiteral("The video");
    return QStringLiteral("\"") + track.name + QStringLiteral("\"");
}

double newTrackStart(const EditProject& project) {
    return project.isEmpty() ? 0.0 : project.origin();
}

std::vector<qint64> dropVideo(MediaEditState& state) {
    if (!state.project().video)
        return {};
    // A remove step of its own, or it joins the place step its caller has open.
    return state.removeTrack(state.project().video);
}

namespace {
// Only builds the track; the caller puts it into the project. The project is not const because
// nextId hands out a new id from it. Fields not set here, such as isStill and layer, keep their
// defaults.
TrackPtr newTrack(EditProject& project, TrackKind kind, const PickedFile& file, double length,
                  double start) {
    auto track = std::make_shared<EditTrack>();
    track->id = project.nextId();
    track->kind = kind;
    track->path = file.path;
    track->name = file.name;
    track->length = length;
    track->start = start;
    return track;
}
} // namespace

TrackPtr placeVideo(MediaEditState& state, const PickedFile& file, const MediaProbe& probe) {
    const EditProject& project = state.project();
    // Sounds already there set the start: if the earliest begins at 2 s, so does the video.
    const double start = newTrackStart(project);
    state.change(EditStep::place, [&] {
        EditProject& edited = state.edit();
        edited.video = newTrack(edited, TrackKind::video, file, secondsOf(probe.duration), start);
        if (probe.hasAudio)
            edited.addVideoSound(*edited.video);
    });
    state.selectTrack(project.video);
    state.playhead = project.origin();
    return project.video;
}

TrackPtr placeSound(MediaEditState& state, const PickedFile& file, const MediaProbe& probe) {
    const EditProject& project = state.project();
    // Where the project starts, beside the video, so the length question that may follow is
    // about two tracks that begin together; the page then scrolls it into view.
    const double start = newTrackStart(project);
    TrackPtr sound;
    // Inside the step: its id is handed out from the project's counter, which undo puts back.
    state.change(EditStep::place, [&] {
        EditProject& edited = state.edit();
        sound = newTrack(edited, TrackKind::audio, file, secondsOf(probe.duration), start);
        edited.audio.push_back(sound);
    });
    state.selectTrack(sound);
    return sound;
}

std::optional<LengthPair> firstMismatch(const EditProject& project) {
    for (const TrackPtr& sound : project.audio)
        if (!sound->linked)
            return project.lengthMismatch(sound);
    return std::nullopt;
}

QString lengthsDifferText(const LengthPair& pair) {
    return describeTrack(*pair.longer) + QStringLiteral(" runs ") +
           timeText(pair.longer->playLength()) + QStringLiteral(", ") +
           describeTrack(*pair.shorter).toLower() + QStringLiteral(" runs ") +
           timeText(pair.shorter->playLength()) + QStringLiteral(".");
}

QString trimLongerLabel(const LengthPair& pair) {
    return QStringLiteral("Trim ") + describeTrack(*pair.longer).toLower();
}

QString extendShorterLabel(const LengthPair& pair) {
    return pair.shorter->kind == TrackKind::video
               ? QStringLiteral("Extend the video (hold the last frame)")
               : QStringLiteral("Extend the sound (repeat it)");
}

std::vector<TrackPtr> addPhotoOverlays(MediaEditState& state, const std::vector<PickedFile>& photos,
                                       double seconds, int layer) {
    std::vector<TrackPtr> added;
    // Both ways out come before beginStep, so no step is opened for nothing.
    if (photos.empty() || !state.project().video)
        return added;
    state.beginStep(EditStep::place);
    EditProject& project = state.edit();
    double at = state.playhead;
    if (layer <= 0) {
        layer = project.newLayer();
    } else {
        // The last entry is taken as the latest photo, so this relies on onLayer returning them in
        // order of time.
        const auto on = project.onLayer(layer);
        if (!on.empty())
            at = on.back()->end();
    }
    // Without a given length the photos share the time up to the video's end: a video ending at 12
    // s, a start at 6 s and 3 photos give 2 s each. From a start at or past the end the share
    // would be zero or negative, so 0.5 s is the least.
    const double each =
        seconds > 0 ? seconds : std::max(0.5, (project.video->end() - at) / double(photos.size()));
    for (const PickedFile& photo : photos) {
        TrackPtr track = newTrack(project, TrackKind::video, photo, each, at);
        track->isStill = true;
        track->layer = layer;
        project.overlays.push_back(track);
        added.push_back(track);
        // Back to back: each photo starts where the one before it ends.
        at += each;
    }
    state.endStep();
    state.selectTrack(added.back());
    return added;
}

double mainPhotoSeconds(const EditProject& project, double answer, int count) {
    if (answer > 0)
        return answer;
    // Four photos under sounds spanning 12 s get 3 s each. The count test keeps the division from
    // dividing by zero.
    if (!project.audio.empty() && project.span() > 0.5 && count > 0)
        return project.span() / count;
    return 5;
}

TrackPtr placeStill(MediaEditState& state, const PickedFile& photo, double seconds) {
    const EditProject& project = state.project();
    const double start = newTrackStart(project);
    state.change(EditStep::place, [&] {
        EditProject& edited = state.edit();
        // The length is the caller's number of seconds, not a probed duration, and no linked sound
        // is added.
        edited.video = newTrack(edited, TrackKind::video, photo, seconds, start);
        edited.video->isStill = true;
    });
    state.selectTrack(project.video);
    state.playhead = project.origin();
    return project.video;
}

std::vector<PhotoLayerChoice> photoLayerChoices(const EditProject& project) {
    std::vector<PhotoLayerChoice> choices;
    auto layers = project.layers();
    std::reverse(layers.begin(), layers.end());
    const double origin = project.origin();
    for (int layer : layers) {
        const auto on = project.onLayer(layer);
        // Shown relative to the origin: with the origin at 2 s, a layer whose last photo ends at 7
        // s reads as 5 s.
        const double end = on.empty() ? origin : on.back()->end();
        choices.push_back(
            {layer, QStringLiteral("#%1").arg(layer),
             QStringLiteral("After the photos on layer #%1").arg(layer),
             QStringLiteral("%1 there, ending at ").arg(on.size()) + timeText(end - origin)});
    }
    // The number is only shown here. When layer 0 is chosen, addPhotoOverlays asks newLayer for it
    // again.
    choices.push_back({0,
                       {},
                       QStringLiteral("A new photo layer"),
                       QStringLiteral("#%1, on top, from the playhead").arg(project.newLayer())});
    return choices;
}

QString photoLengthTitle(int count) {
    return count == 1 ? QStringLiteral("How long does the photo show?")
                      : QStringLiteral("How long does each photo show?");
}

} // namespace orvane::timeline
