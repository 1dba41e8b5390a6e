#pragma once
#include "orvane_edit/edit_time.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The timeline editor's work with files and FFmpeg. Every failure meant for the user is an
// ffmpeg::CameraMediaException holding one finished sentence; diagnostic lines go to the
// "orvane.timeline" category.
namespace orvane::timeline {

// What a file holds, as far as the timeline cares.
struct MediaProbe {
    edit::TimeMs duration{0}; // more than 0
    bool hasVideo = false;    // a moving picture: cover art and single pictures do not count
    bool hasAudio = false;
};

// What the file holds, or nothing when it cannot be read as timed media. Never throws.
QCoro::Task<std::optional<MediaProbe>> probeMedia(QString path);

// The names of the project's tracks whose files are there but no longer hold what the track
// needs: a moving picture for the main video, a picture for a still or an overlay, a sound for
// a sound track. Each file is probed and named once: main video, then sounds, then overlays.
QCoro::Task<QStringList> unreadableTracks(const EditProject& project);

// The tracks an MP4 (or, `soundOnly`, an MP3) export reads: the main video and the photo
// layers over it, then the sounds.
std::vector<TrackPtr> exportedTracks(const EditProject& project, bool soundOnly);

// The ids of the tracks whose files are not there (deleted, moved, on a disk taken away).
std::set<qint64> missingTracks(const EditProject& project);

// Why a finished export may not be put at `target`, where the user chose to keep it: a file the
// project itself reads (it would be replaced by the export), or no regular file (a device or a
// pipe would be replaced by one). A sentence for the user; nothing when it may.
std::optional<QString> targetRefusal(const EditProject& project, const QString& target);

struct SlidePhoto {
    QString path;
    edit::TimeMs length{0};
};

// The FFmpeg arguments that show each photo for its length, fitted into 1280x720 on black.
QStringList slideshowArguments(const std::vector<SlidePhoto>& photos, const QString& output);

// The longest a photo is shown: alone as a video (over a long talk, say), and as one of the
// photos of a slideshow, whose whole is bounded by the first too. Hours of one photo in a
// slideshow are a slip of the finger, and making them takes as long.
constexpr double kLongestPhotoVideo = 3 * 3600.0;
constexpr double kLongestSlide = 10 * 60.0;

// Why photos shown for these lengths make no slideshow, naming the photo and its length, or
// nothing when they do.
std::optional<QString> slideshowLengthProblem(const std::vector<SlidePhoto>& photos);

// A new MP4 in `folder` (the timeline folder when empty) that shows the photos in order. A
// photo that is missing or does not decode is refused, with its name, before FFmpeg starts, and
// so are lengths beyond slideshowLengthProblem's bounds.
QCoro::Task<QString> makeSlideshow(std::vector<SlidePhoto> photos, QString folder = {});

// One export under way, shared by the page (which may stop it) and exportProject.
class MediaExport {
public:
    ffmpeg::RunHandle run; // recorded as soon as the run has started
    bool stopped = false;

    // Asks the run to stop; the export then ends with "Stopped." and leaves no file. Asked
    // before the run has started, the run is stopped as soon as it starts.
    void cancel();
};

// A finished export and how it compares with the plan: `mismatch` is a sentence for the user
// when the file's length or streams are not what the project asked for.
struct ExportedFile {
    QString path;
    std::optional<QString> mismatch;
};

using ExportProgress = std::function<void(double fraction)>;

// The video encoders an MP4 export tries in turn.
const std::vector<QStringList>& videoEncoders();

// Exports the project as an MP4 (or an MP3 when `soundOnly`) named after `name` in the
// temporary folder; `onProgress` gets fractions from 0 to 1. The project is read before this
// returns, so the caller may change it while the export runs. A failed or stopped export leaves
// no file behind, and an earlier file of the same name is kept until the new one is complete.
// Before FFmpeg starts, every missing file is named in one sentence, and so is every picture
// that does not decode.
QCoro::Task<ExportedFile> exportProject(const EditProject& project,
                                        std::shared_ptr<MediaExport> handle, bool soundOnly,
                                        const QString& name, ExportProgress onProgress = {});

inline const char* const stoppedSentence = "Stopped.";

} // namespace orvane::timeline
