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
// In every case the page is then loaded. Returns whether a project was taken.
bool restoreDraft(MediaEditState& state, const ProjectJson* document, const FileTest& exists);

// The names of the tracks of a stored draft whose files fail `exists`, which restoring it
// leaves out: the main video, then the sounds, then the overlays.
QStringList goneTracks(const ProjectJson& document, const FileTest& exists);
// The sentence that tells the user which files a restored draft had to leave out; empty when
// none.
QString goneTracksText(const QStringList& names);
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
