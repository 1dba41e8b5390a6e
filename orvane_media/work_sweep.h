#pragma once
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>

namespace orvane::media {

// How old a work file must be before the start-up sweep may take it: any run, any editor left
// open, is long over by then.
inline constexpr std::chrono::hours kWorkFileAge{24};

// Removes what the program left in its own work folders that nothing will ask for again. Each
// of `roots` is one of the program's work folders; what lies directly in it is a unit (a file,
// or a folder such as a caption job or the sound editor's folder for one sound, taken whole).
// A unit goes when it and everything in it was last changed before `now - age`, no draft in
// `draftsFolder` names it or a path inside it, and no copy of the program holds its ".lock".
// Nothing outside the roots is touched, and nothing at all when a draft cannot be read (what
// it names is then unknown). Blocking; returns the paths removed.
QStringList sweepWorkFiles(const QStringList& roots, const QString& draftsFolder,
                           const QDateTime& now = QDateTime::currentDateTimeUtc(),
                           std::chrono::seconds age = kWorkFileAge);

// The program's own work folders: this user's work folder in the temporary folder and the
// sound editor's folders in the application's data folder.
QStringList workFolderRoots();

// At start: sweepWorkFiles over workFolderRoots() against the drafts store, on a worker thread.
QFuture<QStringList> sweepWorkFilesInBackground();

} // namespace orvane::media
