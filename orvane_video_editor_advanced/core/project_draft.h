#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include <QString>
#include <QStringList>

namespace orvane::timeline {

// The whole timeline editor keeps one draft, whatever files it holds.
inline const char* const draftEditor = "media_editor";
inline const char* const draftSource = "project";

// What the drafts store must do after a change of the page state.
enum class DraftStep {
    none,  // not loaded yet, a drag or slider move under way, or nothing changed
    save,  // store the project
    clear, // the project is empty: forget the stored draft
};

// Compares the project's compact JSON text with the one last kept and remembers the new one.
DraftStep draftStep(MediaEditState& state);
QString projectText(const EditProject& project);

// Takes a stored draft into an empty page, keeping only tracks whose files pass `exists`. A
// draft that reads as an empty project (damaged, or its files gone) leaves the page empty.
// In every case the page is then loaded. Returns whether a project was taken; the project's
// own folder is then the one its tracks' files lie in, if any.
bool restoreDraft(MediaEditState& state, const ProjectJson* document, const FileTest& exists);

// The project's own folder, made on first use. Throws CameraMediaException with a sentence
// when it cannot be made.
QString projectFolder(MediaEditState& state);

// A draft whose files the program had left in the temporary folder, pointed at copies in the
// project's own folder instead.
struct MovedDraft {
    ProjectJson document;
    // The files that were copied, each once: to be removed once the new draft is stored, so
    // that until then the old one still finds its files.
    QStringList copied;
    // The project folder now in use; empty when there was nothing to copy.
    QString folder;
};

// Copies each file of the program's own in the temporary folder (isOwnTemporaryFile) that the
// draft points at and that is still there into `folder` (when empty: the project folder some
// of its files are already in, else one made when needed), keeping its name when free. A file that
// cannot be copied, or a draft where the folder cannot be made, stays as it was. The user's own
// files are never touched.
MovedDraft moveTemporaryFiles(const ProjectJson& document, const QString& folder);

// A track of a stored draft whose file is gone.
struct GoneTrack {
    QString name; // the track's name as the user saw it
    QString file; // the file that is gone
    bool operator==(const GoneTrack&) const = default;
};

// The tracks of a stored draft whose files fail `exists`, which restoring it leaves out: the
// main video, then the sounds, then the overlays.
std::vector<GoneTrack> goneTracks(const ProjectJson& document, const FileTest& exists);
// The sentence that tells the user which files a restored draft had to leave out, by the name
// of the file that is gone, beside the track's name when that is another one (the track of an
// edited "holiday.mp4" is gone while the user's own file is not); empty when none.
QString goneTracksText(const std::vector<GoneTrack>& gone);
// The sentence that tells the user which kept tracks' files can no longer be read (they were
// replaced by files of another kind); empty when none.
QString unreadableTracksText(const QStringList& names);

// Empties the project for a new one; the id counter goes on. The players are the caller's.
void clearProject(MediaEditState& state);

// Whether the page may close without asking: nothing unsaved and nothing under way.
bool mayLeaveAtOnce(const MediaEditState& state);
// Whether a leave attempt may ask at all (nothing is under way).
bool mayAskToLeave(const MediaEditState& state);

} // namespace orvane::timeline
