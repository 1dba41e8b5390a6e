/*
 * Asks for files to open or a place to save, either through Qt's file dialog or from answers
 * queued in advance, behind one process-wide chooser that can be replaced. The dialog coroutines
 * share one path: create the dialog, set it up with prepare(), show it without blocking, suspend
 * until it finishes, then read the choice and remember its folder. That folder is kept in the
 * settings under the group's place, where startFolder() looks for it next time. The FileTypes
 * functions build the groups that carry titles, endings and places.
 */
#include "platform/file_chooser/file_chooser.h"

#include "orvane_edit/signal_wait.h"
#include "platform/settings/settings_store.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace orvane::platform {
namespace {

std::unique_ptr<FileChooser>& current() {
    // Created on first use. The owning pointer itself is handed out by reference so that
    // setInstance() can replace what it holds.
    static std::unique_ptr<FileChooser> chooser = std::make_unique<DialogFileChooser>();
    return chooser;
}

FileTypeGroup group(const char* label, const char* mime, const QStringList& extensions,
                    const char* title, const char* place) {
    QStringList mimeTypes;
    mimeTypes << QString::fromLatin1(mime);
    return {QString::fromLatin1(label), mimeTypes, extensions, QString::fromLatin1(title),
            QString::fromLatin1(place)};
}

// One list per kind, for every dialog that asks for it and for "Open with": what FFmpeg reads
// of each kind, the common endings first (Ogg's own .oga among the sounds).
QStringList soundEndings() {
    // The order matters beyond display: saveFile() takes a group's first ending as the default
    // suffix, which for this list is m4a.
    return QStringList() << "m4a"
                         << "mp3"
                         << "aac"
                         << "wav"
                         << "ogg"
                         << "oga"
                         << "opus"
                         << "flac"
                         << "wma"
                         << "aif"
                         << "aiff"
                         << "mka"
                         << "ac3"
                         << "amr"
                         << "m4b";
}

// The group's place is appended, as in "orvane.files.folder.sounds". With another prefix, folders
// already kept would no longer be found.
const char* const folderKeyPrefix = "orvane.files.folder.";

// The dialog's start and, once a file is chosen, its folder remembered for the kind.
void prepare(QFileDialog* dialog, const FileTypeGroup& group, const char* fallbackTitle) {
    dialog->setWindowTitle(group.title.isEmpty() ? QString::fromLatin1(fallbackTitle)
                                                 : group.title);
    // Only the starting folder is set here. Remembering the new one is left to the caller, once
    // the dialog has been accepted.
    dialog->setDirectory(FileChooser::startFolder(group.place));
}

} // namespace

FileTypeGroup FileTypeGroup::titled(QString newTitle) const {
    // The place is copied along, so a retitled group still shares its remembered folder with the
    // original.
    FileTypeGroup copy = *this;
    copy.title = std::move(newTitle);
    return copy;
}

QString FileChooser::startFolder(const QString& place) {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (place.isEmpty())
        return home;
    try {
        const std::optional<QVariant> kept =
            SettingsStore::instance().read(folderKeyPrefix + place);
        // The folder is checked at each call because it may have been removed since it was kept; a
        // path that now names a plain file is refused as well.
        if (kept && QFileInfo(kept->toString()).isDir())
            return kept->toString();
    } catch (const SettingsError&) {
        // The home folder, as when nothing was kept.
    }
    return home;
}

void FileChooser::rememberFolder(const QString& place, const QString& chosenPath) {
    if (place.isEmpty() || chosenPath.isEmpty())
        return;
    try {
        // absolutePath() drops the file name, so /music/a.wav keeps /music. It works from the path
        // alone, so the file need not exist.
        SettingsStore::instance().write(folderKeyPrefix + place,
                                        QFileInfo(chosenPath).absolutePath());
    } catch (const SettingsError&) {
        // Next time opens in the home folder; nothing is lost.
    }
}

QString FileTypeGroup::filter() const {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << "*." + e;
    // Both arguments are filled in at once, so a "%2" inside the label would stay as it is. Label
    // "Photos" with jpg and png gives "Photos (*.jpg *.png)".
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(' '));
}

namespace FileTypes {
FileTypeGroup sounds(const char* label) {
    return group(label, "audio/*", soundEndings(), "Open a sound", "sounds");
}
FileTypeGroup soundsToAdd() {
    // soundEndings() returns a fresh list, so mp4 is added for this group alone. The place is the
    // same as for sounds(), so both dialogs open in the same folder.
    return group("Sounds", "audio/*", soundEndings() << "mp4", "Add a sound", "sounds");
}
FileTypeGroup images(const char* label) {
    // The label changes only the filter line; the place stays "pictures", so the remembered folder
    // does not depend on it.
    return group(label, "image/*",
                 QStringList() << "jpg"
                               << "jpeg"
                               << "png"
                               << "bmp"
                               << "webp"
                               << "gif"
                               << "tif"
                               << "tiff"
                               << "apng"
                               << "heic",
                 "Open a photo", "pictures");
}
FileTypeGroup videos(const char* label) {
    return group(label, "video/*",
                 QStringList() << "mov"
                               << "wmv"
                               << "mkv"
                               << "mp4"
                               << "webm"
                               << "avi"
                               << "mpeg"
                               << "mpg"
                               << "m4v"
                               << "3gp"
                               << "ogv"
                               << "ts"
                               << "mts"
                               << "m2ts"
                               << "flv",
                 "Open a video", "videos");
}
} // namespace FileTypes

FileChooser& FileChooser::instance() {
    return *current();
}

void FileChooser::setInstance(std::unique_ptr<FileChooser> chooser) {
    // Null brings the real dialog back. The previous chooser is destroyed here, so a reference
    // from instance() must not be kept across this call.
    current() = chooser ? std::move(chooser) : std::make_unique<DialogFileChooser>();
}

QCoro::Task<std::optional<QString>> DialogFileChooser::openFile(const QWidget* context,
                                                                FileTypeGroup group) {
    // The context is used only before the coroutine suspends, so it need not outlive the question.
    // The group is taken by value and lives in the coroutine's frame until the end.
    QWidget* window = context ? context->window() : nullptr;
    // Parented to the window for modality; if the window goes first the dialog goes with it,
    // so it is only reached through a guard afterwards.
    QPointer<QFileDialog> dialog = new QFileDialog(window);
    prepare(dialog, group, "Open a file");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The group first, then everything, as desktop choosers offer: a sound whose name ends
    // unexpectedly (.oga) stays reachable, and the editor says so if it is no sound after all.
    dialog->setNameFilters(QStringList() << group.filter() << QStringLiteral("All files (*)"));
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once instead of running its own loop; the wait below is what holds the
    // coroutine until the user answers.
    dialog->open();
    QFileDialog* shown = dialog.data();
    auto finished = edit::untilSignal(shown, &QDialog::finished);
    const std::optional<int> result = co_await finished;
    // This has to come before any use of the dialog: a cleared guard means it was destroyed while
    // the coroutine was suspended. Both cases count as cancelled.
    if (!dialog || !result)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // The selection is copied out first. Deletion is deferred because the coroutine may be resumed
    // from inside the dialog's own signal.
    dialog->deleteLater();
    // The result code decides, since a dialog can still report a selection after being cancelled.
    if (*result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    rememberFolder(group.place, files.first());
    co_return files.first();
}

QCoro::Task<std::optional<QString>> ScriptedFileChooser::openFile(const QWidget*,
                                                                  FileTypeGroup group) {
    // Recorded before the queue is looked at, so a question that finds no answer is remembered
    // too. An empty queue and a queued empty answer both read as cancelled.
    m_asked.append(group);
    if (m_answers.isEmpty())
        co_return std::nullopt;
    co_return m_answers.takeFirst();
}

QCoro::Task<QStringList> FileChooser::openFiles(const QWidget* context, FileTypeGroup group) {
    // The fallback for choosers without a dialog for several files: it goes through the virtual
    // openFile() and returns a list of one path, or an empty one.
    QCoro::Task<std::optional<QString>> opening = openFile(context, std::move(group));
    const std::optional<QString> one = co_await std::move(opening);
    co_return one ? QStringList{*one} : QStringList{};
}

QCoro::Task<std::optional<QString>> FileChooser::saveFile(const QWidget*, QString, FileTypeGroup) {
    // A chooser that does not override this answers every save question as if it were cancelled.
    co_return std::nullopt;
}

QCoro::Task<QStringList> DialogFileChooser::openFiles(const QWidget* context, FileTypeGroup group) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window);
    prepare(dialog, group, "Open files");
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Unlike openFile(), only the group's own endings are offered, with no entry for all files.
    dialog->setNameFilter(group.filter());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    QFileDialog* shown = dialog.data();
    auto finished = edit::untilSignal(shown, &QDialog::finished);
    const std::optional<int> result = co_await finished;
    if (!dialog || !result)
        co_return QStringList{};
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (*result != QDialog::Accepted)
        co_return QStringList{};
    // The first path stands for the whole selection when the folder is remembered.
    if (!files.isEmpty())
        rememberFolder(group.place, files.first());
    co_return files;
}

QCoro::Task<std::optional<QString>>
DialogFileChooser::saveFile(const QWidget* context, QString suggested, FileTypeGroup group) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window);
    prepare(dialog, group, "Save as");
    // Lets the user name a file that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(group.filter());
    // Added when the typed name has no ending: with FileTypes::videos(), "clip" becomes
    // "clip.mov", while "clip.mp4" stays as typed.
    if (!group.extensions.isEmpty())
        dialog->setDefaultSuffix(group.extensions.first());
    // A bare name is placed in the folder prepare() has already set.
    dialog->selectFile(suggested);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    QFileDialog* shown = dialog.data();
    auto finished = edit::untilSignal(shown, &QDialog::finished);
    const std::optional<int> result = co_await finished;
    if (!dialog || !result)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (*result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    // Saving shares the remembered folder with the open dialogs of the same place.
    rememberFolder(group.place, files.first());
    co_return files.first();
}

QCoro::Task<QStringList> ScriptedFileChooser::openFiles(const QWidget*, FileTypeGroup group) {
    // Questions of every kind go into the one asked list, while each kind takes its answers from a
    // queue of its own.
    m_asked.append(group);
    if (m_files.isEmpty())
        co_return QStringList{};
    co_return m_files.takeFirst();
}

QCoro::Task<std::optional<QString>> ScriptedFileChooser::saveFile(const QWidget*, QString suggested,
                                                                  FileTypeGroup group) {
    m_asked.append(group);
    // Only save questions add a name, so this list can be shorter than the asked one and their
    // positions need not match.
    m_suggested.append(suggested);
    if (m_saves.isEmpty())
        co_return std::nullopt;
    co_return m_saves.takeFirst();
}

} // namespace orvane::platform
