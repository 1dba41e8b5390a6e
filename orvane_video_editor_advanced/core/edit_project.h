#pragma once
#include "orvane_edit/crop_rules.h"
#include "orvane_edit/edit_time.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvane::timeline {

// The timeline keeps real seconds on its own axis; other libraries speak edit::TimeMs.
inline double secondsOf(edit::TimeMs time) {
    return double(time.count()) / 1000.0;
}
edit::TimeMs timeOf(double seconds); // rounded to the nearest millisecond

enum class TrackKind { video, audio };

// How to settle a sound and the main video of markedly different lengths.
enum class LengthFix {
    extendShorter, // lengthen the shorter track to the longer one's length
    trimLonger,    // cut the longer track to the shorter one's length
};

// A span cut out of the result, on the project axis. Stored as made: start may not be before
// end; keptCuts() is the cleaned-up view.
struct TrimSection {
    double start = 0;
    double end = 0;
    bool operator==(const TrimSection&) const = default;
};

// A crop of the main video as fractions (0 to 1) of its width and height: the crop every
// editor shares, so the preview's overlay edits the project's own.
using edit::CropRect;

// One clip on the timeline. All times are seconds.
struct EditTrack {
    qint64 id = 0;
    TrackKind kind = TrackKind::video;
    QString path;
    QString name;
    bool isStill = false; // a single picture, shown for as long as the track lasts
    double length = 0;    // the file's own length; for a still, the length the user gave it
    double opacity = 1;
    int layer = 0; // 0 for the main video and sounds; 1 or more for a photo overlay
    double start = 0;
    double volume = 1;
    std::optional<double> trimmedTo; // only the first seconds of the file are used
    std::optional<double>
        extendedTo;      // lasts this long: a video holds its last frame, a sound repeats
    bool linked = false; // the main video's own sound; moves with it

    // What the track occupies on the timeline and in the export.
    double playLength() const;
    double end() const { return start + playLength(); }
    // Sets the length (a still), or trims or extends the file (at least 0.2 s); a length within
    // 0.01 s of the file's own goes back to the file as it is.
    void setPlayLength(double seconds);
};

using TrackPtr = std::shared_ptr<EditTrack>;
using SectionPtr = std::shared_ptr<TrimSection>;

struct LengthPair {
    TrackPtr longer;
    TrackPtr shorter;
};

using ProjectJson = nlohmann::ordered_json;
using FileTest = std::function<bool(const QString& path)>;

// The whole timeline: one main video, sounds, photo overlays and cut spans. The page holds the
// tracks and sections by identity (its selection points at them), so lists hold shared objects;
// copying a project copies them, so a copy never changes the original.
class EditProject {
public:
    TrackPtr video;                 // the main video, or a still standing in for it
    std::vector<TrackPtr> audio;    // in the order added; holds the video's linked sound
    std::vector<TrackPtr> overlays; // photos with layer >= 1, in the order added
    std::vector<SectionPtr> cuts;   // in the order made, not normalised
    qint64 ids = 0;                 // the last track id handed out
    std::optional<CropRect> crop;

    EditProject() = default;
    EditProject(const EditProject& other);
    EditProject& operator=(const EditProject& other);
    EditProject(EditProject&&) = default;
    EditProject& operator=(EditProject&&) = default;

    // The main video, then the overlays, then the sounds: the rows of the timeline.
    std::vector<TrackPtr> tracks() const;
    bool isEmpty() const;
    double origin() const;  // earliest start; 0 without tracks
    double endTime() const; // latest end; 0 without tracks
    double span() const { return endTime() - origin(); }
    std::vector<int> layers() const; // distinct overlay layers, ascending
    int newLayer() const;

    qint64 nextId();
    TrackPtr addVideoSound(const EditTrack& video);
    // A cut of span() limited to 0.5..3 s at the playhead, kept inside the project.
    SectionPtr addCut(double at);
    // The cuts clipped to the project, sorted and merged: disjoint spans, in order.
    std::vector<TrimSection> keptCuts() const;
    // The length of the export: span() less the kept cuts, never below 0.
    double savedLength() const;
    // A sound and the main video whose play lengths differ by 0.75 s or more.
    std::optional<LengthPair> lengthMismatch(const TrackPtr& track) const;
    static void fixLength(const LengthPair& pair, LengthFix fix);
    std::vector<TrackPtr> onLayer(int layer) const; // by start
    void tidyLayers();                              // layers become 1, 2, 3... in order
    bool moveLayer(int layer, bool up);             // swaps with the neighbour; false at an end
    void moveVideo(double to);                      // linked sounds move along

    // The stored form: fixed key order, so the same project always gives the same text.
    ProjectJson toJson() const;
    // Reads whatever a document holds, keeping only tracks whose file passes `exists`. Never
    // fails; ids come out unique and the counter above every one of them.
    static EditProject fromJson(const ProjectJson& document, const FileTest& exists);

    // Why this export cannot be made, for the user; nothing when it can.
    std::optional<QString> problem(bool soundOnly) const;
    // The cut spans as one expression over t, measured from origin(); empty without cuts.
    QString cutExpression() const;
    // The whole FFmpeg argument list (without the program name) of the export to `output`.
    // Ask problem() first: an MP3 needs a sound, an MP4 the main video.
    QStringList ffmpegArgs(const QString& output, bool soundOnly,
                           const QStringList& videoEncoder) const;
};

inline const char* const noSoundToSave =
    "There is no sound to save. Add an audio track, or load a video with sound.";
inline const char* const noVideoToSave =
    "There is no video to save. Load a video, or save the sound as MP3.";
inline const char* const everythingCut = "Everything would be cut out.";

// The longest file an export makes: a whole evening's recording fits; a project that runs a
// day is a slip (a photo given hours, a sound looped on), and its export would run for hours
// and fill the disk before anyone noticed.
constexpr double kLongestExport = 12 * 3600.0;

// A length as a person says it: "24 hours", "16 minutes 40 seconds", "1 hour 30 minutes",
// "0.5 seconds".
QString spokenLength(double seconds);

} // namespace orvane::timeline
