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

QStringList soundEndings() {
    return QStringList() << "m4a"
                         << "mp3"
                         << "aac"
                         << "wav"
                         << "ogg"
                         << "opus"
                         << "flac";
}

} // namespace

QString FileTypeGroup::filter() const {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << "*." + e;
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(' '));
}

namespace FileTypes {
FileTypeGroup sounds() {
    return group("Sounds", "audio/*", soundEndings());
}
FileTypeGroup soundsToAdd() {
    return group("Sounds", "audio/*", soundEndings() << "mp4");
}
FileTypeGroup images() {
    return group("Images", "image/*",
                 QStringList() << "jpg"
                               << "jpeg"
                               << "png"
                               << "bmp"
                               << "webp"
                               << "gif"
                               << "tif"
                               << "tiff"
                               << "apng");
}
FileTypeGroup videos() {
    return group("Videos", "video/*",
                 QStringList() << "mov"
                               << "wmv"
                               << "mkv"
                               << "mp4"
                               << "webm"
                               << "avi"
                               << "mpeg"
                               << "mpg");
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
    const QString scripted = qEnvironmentVariable("ORVANE_PICK_FILE");
    if (!scripted.isEmpty())
        co_return scripted;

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

} // namespace orvane::platform
