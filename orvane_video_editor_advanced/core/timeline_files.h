#pragma once
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::timeline {

// Where exports and the terminal's made files go: straight into the system's temporary folder
// (not the media services' work folder), so the page can hand an export to the save dialog and
// the share sheet. Nothing a project points at may stay here: many systems empty it at each
// start.
QString timelineFolder();

// A new path "edit_<microseconds since 1970>.<extension>" in `folder` (the timeline folder when
// empty). Each name is later than the one before, even when the clock is coarse or steps back.
QString freshFile(const QString& extension, const QString& folder = {});

// Where the files the program makes for a project live, for as long as the project does:
// "timeline" under the application's data folder, one folder per project inside it.
QString projectsFolder();

// A new, empty folder for one project's own files: "<projectsFolder>/<16 hex digits>", readable
// by this user alone. Throws CameraMediaException with a sentence when it cannot be made.
QString makeProjectFolder();

// The project folder `path` lies directly in, or empty when it lies in none.
QString projectFolderOf(const QString& path);

// Removes a project folder with everything in it. Anything other than a real folder directly
// inside projectsFolder() is left alone (a user's own file or folder among them), and so is a
// link inside it: its target is never followed. Returns whether nothing of the folder is left.
bool removeProjectFolder(const QString& folder);

// Whether `path` is a file the program itself left in the temporary folder for a project: the
// timeline's own "edit_<digits>" and "layer_<digits>" files there, or anything in the media
// services' work folder. Other files in the temporary folder are the user's own picks.
bool isOwnTemporaryFile(const QString& path);

// A copy of `from` at `to`, written beside `to` and renamed when complete; `from` stays. On one
// disk the copy is a second name for the same bytes. False when it could not be made; nothing
// is left at `to` then.
bool copyInto(const QString& from, const QString& to);

// Saves a copy of the made file `path` as the user's `target`: written beside it under another
// name and put in its place whole, on a worker (an export may be gigabytes and the chosen disk
// slow). Completes with the sentence the user reads: "Saved as <target>." or "Could not save it:
// <reason>", the older target then as it was.
QCoro::Task<QString> saveCopy(QString path, QString target);

// Writes `bytes` as the new file `path` (an edited layer's picture), beside it first and renamed
// when whole, on a worker. Completes with whether it is there; nothing is left when not.
QCoro::Task<bool> writeWhole(QString path, QByteArray bytes);

// Puts `from` at `to`: renamed when both are on one disk, else copied through copyInto and then
// removed. False when it could not be done; `from` is then as it was.
bool moveFile(const QString& from, const QString& to);

// The file name extension that matches a picture's bytes ("jpg", "png", "webp", "gif", "bmp"),
// so that FFmpeg, which picks a still's decoder by its name, reads it. "jpg" when unknown: what
// the photo editor hands back.
QString pictureExtension(const QByteArray& bytes);

// The export file for the name the user typed: characters that are not allowed in file names on
// some systems (and control characters) become "_", spaces at the ends go, a very long name is
// shortened; an empty result becomes a fresh "edit_..." name. The file lies in a new private
// folder of its own in the work folder (ffmpeg::freshFolder), never at the top of the shared
// temporary folder: two exports of the same name, in this copy of the program or another,
// never write or hand over each other's file, and the name is still the user's for the save
// dialog. Throws CameraMediaException when no folder can be made.
QString namedFile(const QString& name, const QString& extension);

// Removes an export made by namedFile once it is stored elsewhere (or moved away), with the
// folder made for it. Anything else is left alone.
void releaseExport(const QString& path);

// Where a file is written until it is complete: beside the target, with the same extension so
// FFmpeg picks the same format, and a name of its own for each call, so two runs for the same
// target (or one left running by a killed program) never write into one file.
QString partialFile(const QString& target);

} // namespace orvane::timeline
