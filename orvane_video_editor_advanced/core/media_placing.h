#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include <QString>
#include <optional>
#include <vector>

// How new files enter the timeline: where each kind goes, how long photos last, and the words of
// the questions about them. The page asks the questions and probes; these decide.
namespace orvane::timeline {

// A file as the user picked it: the name to show and where it is.
struct PickedFile {
    QString name;
    QString path;
};

// Whether a file name reads as a photo (by its ending, any case).
bool isPhotoName(const QString& name);

// "The video" for a video track, else its name in double quotation marks.
QString describeTrack(const EditTrack& track);

// A new track starts where the project starts (0 when it is empty).
double newTrackStart(const EditProject& project);

// Removes the main video and its linked sounds; overlays stay. Returns the ids of the sounds
// that left (their players are the caller's to release). Nothing without a main video.
std::vector<qint64> dropVideo(MediaEditState& state);

// A probed file with a moving picture becomes the main video (the present one must have been
// dropped), with its own sound as a linked sound; it is selected and the playhead goes to the
// start.
TrackPtr placeVideo(MediaEditState& state, const PickedFile& file, const MediaProbe& probe);
// Any other probed file becomes a sound where the project starts, selected.
TrackPtr placeSound(MediaEditState& state, const PickedFile& file, const MediaProbe& probe);
// After a new main video: the first separate sound whose length differs markedly.
std::optional<LengthPair> firstMismatch(const EditProject& project);

// The words of the length question.
QString lengthsDifferText(const LengthPair& pair);
QString trimLongerLabel(const LengthPair& pair);
QString extendShorterLabel(const LengthPair& pair);

// Photos over a main video: on `layer` (0: a new layer from the playhead, else after the last
// photo of that layer), each `seconds` long, or sharing what is left of the video when
// `seconds` is not above 0. The last one is selected.
std::vector<TrackPtr> addPhotoOverlays(MediaEditState& state, const std::vector<PickedFile>& photos,
                                       double seconds, int layer);
// How long each photo of a new main video lasts: the answer when above 0, else the sounds'
// span shared out (when above 0.5 s), else 5 s.
double mainPhotoSeconds(const EditProject& project, double answer, int count);
// One photo as the main video: a still, selected.
TrackPtr placeStill(MediaEditState& state, const PickedFile& photo, double seconds);

// One row of the "Where do they go?" question: `layer` 0 is a new layer.
struct PhotoLayerChoice {
    int layer = 0;
    QString badge;
    QString title;
    QString subtitle;
};
// Existing layers from the highest down, then the new layer.
std::vector<PhotoLayerChoice> photoLayerChoices(const EditProject& project);

// The photo length question's wording.
QString photoLengthTitle(int count);

} // namespace orvane::timeline
