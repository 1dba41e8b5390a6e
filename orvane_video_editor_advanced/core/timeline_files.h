#pragma once
#include <QString>

namespace orvane::timeline {

// Where the timeline's own files go: straight into the system's temporary folder (not the media
// services' work folder), so the page can hand an export to the save dialog and the share sheet.
QString timelineFolder();

// A new path "edit_<microseconds since 1970>.<extension>" in that folder. Each name is later
// than the one before, even when the clock is coarse or steps back.
QString freshFile(const QString& extension);

// The export file for the name the user typed: characters that are not allowed in file names on
// some systems (and control characters) become "_", spaces at the ends go, a very long name is
// shortened; an empty result becomes a fresh "edit_..." name. Always inside the folder.
QString namedFile(const QString& name, const QString& extension);

// Where a file is written until it is complete: beside the target, with the same extension so
// FFmpeg picks the same format, and a name of its own for each call, so two runs for the same
// target (or one left running by a killed program) never write into one file.
QString partialFile(const QString& target);

} // namespace orvane::timeline
