#include "platform/file_chooser/file_chooser.h"

#include "orvane_edit/signal_wait.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace orvane::platform {
namespace {

std::unique_ptr<FileChooser>& current() {
    static std::unique_ptr<FileChooser> chooser = std::make_unique<DialogFileChooser>();
    return chooser;
}

FileTypeGroup group(const char* label, const char* mime, const QStringList& extensions) {
    QStringList mimeTypes;
    mimeTypes << QString::fromLatin1(mime);
    return {QString::fromLatin1(label), mimeTypes, extensions};
}

// One list per kind, for every dialog that asks for it and for "Open with": what FFmpeg reads
// of each kind, the common endings first.
QStringList soundEndings() {
    return QStringList() << "m4a"
                         << "mp3"
                         << "aac"
                         << "wav"
                         << "ogg"
                         << "opus"
                         << "flac"
                         << "wma";
}

} // namespace

QString FileTypeGroup::filter() const {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << "*." + e;
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(' '));
}

namespace FileTypes {
FileTypeGroup sounds(const char* label) {
    return group(label, "audio/*", soundEndings());
}
FileTypeGroup soundsToAdd() {
    return group("Sounds", "audio/*", soundEndings() << "mp4");
}
FileTypeGroup images(const char* label) {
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
                               << "heic");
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
                               << "3gp");
}
} // namespace FileTypes

FileChooser& FileChooser::instance() {
    return *current();
}

void FileChooser::setInstance(std::unique_ptr<FileChooser> chooser) {
    current() = chooser ? std::move(chooser) : std::make_unique<DialogFileChooser>();
}

QCoro::Task<std::optional<QString>> DialogFileChooser::openFile(const QWidget* context,
                                                                FileTypeGroup group) {
    QWidget* window = context ? context->window() : nullptr;
    // Parented to the window for modality; if the window goes first the dialog goes with it,
    // so it is only reached through a guard afterwards.
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("Open"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The group first, then everything, as desktop choosers offer: a sound whose name ends
    // unexpectedly (.oga) stays reachable, and the editor says so if it is no sound after all.
    dialog->setNameFilters(QStringList() << group.filter() << QStringLiteral("All files (*)"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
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
    co_return files.first();
}

QCoro::Task<std::optional<QString>> ScriptedFileChooser::openFile(const QWidget*,
                                                                  FileTypeGroup group) {
    m_asked.append(group);
    if (m_answers.isEmpty())
        co_return std::nullopt;
    co_return m_answers.takeFirst();
}

QCoro::Task<QStringList> FileChooser::openFiles(const QWidget* context, FileTypeGroup group) {
    QCoro::Task<std::optional<QString>> opening = openFile(context, std::move(group));
    const std::optional<QString> one = co_await std::move(opening);
    co_return one ? QStringList{*one} : QStringList{};
}

QCoro::Task<std::optional<QString>> FileChooser::saveFile(const QWidget*, QString, FileTypeGroup) {
    co_return std::nullopt;
}

QCoro::Task<QStringList> DialogFileChooser::openFiles(const QWidget* context, FileTypeGroup group) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("Open"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(group.filter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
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
    co_return files;
}

QCoro::Task<std::optional<QString>>
DialogFileChooser::saveFile(const QWidget* context, QString suggested, FileTypeGroup group) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("Save"));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(group.filter());
    if (!group.extensions.isEmpty())
        dialog->setDefaultSuffix(group.extensions.first());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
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
    co_return files.first();
}

QCoro::Task<QStringList> ScriptedFileChooser::openFiles(const QWidget*, FileTypeGroup group) {
    m_asked.append(group);
    if (m_files.isEmpty())
        co_return QStringList{};
    co_return m_files.takeFirst();
}

QCoro::Task<std::optional<QString>> ScriptedFileChooser::saveFile(const QWidget*, QString suggested,
                                                                  FileTypeGroup group) {
    m_asked.append(group);
    m_suggested.append(suggested);
    if (m_saves.isEmpty())
        co_return std::nullopt;
    co_return m_saves.takeFirst();
}

} // namespace orvane::platform
