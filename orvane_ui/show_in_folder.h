#pragma once
#include <QString>
#include <functional>

namespace orvane::ui {

// Opens the desktop's file manager on a folder, or on the folder of a file with the file
// picked out where the file manager can do that. Returns at once.
void openFolder(const QString& folder);
void showInFolder(const QString& file);

// What the two above do in the end: `file` is empty when only the folder is asked for.
// Replaced in tests, which must not start a file manager; an empty one restores the desktop's.
using FolderOpener = std::function<void(const QString& folder, const QString& file)>;
void setFolderOpener(FolderOpener opener);

} // namespace orvane::ui
