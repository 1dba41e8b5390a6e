#pragma once
#include <QStringList>

class QWidget;

namespace orvane::app {

// What the program was asked to open, by the file's ending.
enum class FileKind { sound, video, photo, unknown };
FileKind fileKind(const QString& path);

// What the user is told of a file named `name` that is of no kind above: which kinds, by
// their endings, the program opens.
QString whatOpens(const QString& name);

// Opens the first file among `arguments` (the program's command-line arguments, as a file
// manager's "Open with" passes them) in its editor, through the home screen of `root`, as if
// the user had picked it from the matching card. A file that does not exist or is of no known
// kind leaves the home screen with the reason on the notification bar. No file: nothing happens.
void openFromCommandLine(QWidget* root, const QStringList& arguments);

class EditorHome;
// The same for one file given to the home screen itself (dropped on it).
void openOnHome(EditorHome* home, const QString& path);

} // namespace orvane::app
