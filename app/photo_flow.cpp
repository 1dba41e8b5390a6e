#include "app/editor_home.h"
#include "app/home_flows.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_names.h"
#include "orvane_media/media_saving.h"
#include "orvane_media/photo_dates.h"
#include "orvane_photo_editor/edit_photo.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/modal.h"
#include "platform/file_chooser/file_chooser.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::app {
namespace {

Q_LOGGING_CATEGORY(lcPhotoFlow, "orvane.app.photo")

// Read off the UI thread: a photo on a slow disk must not stall the home screen. A plain
// function, so no capturing lambda is made inside the coroutine below.
ffmpeg::ReadFile readPicture(QString path) {
    // A pipe or /dev/zero chosen as a photo would block here or fill the memory.
    return ffmpeg::readInputFile(path, ffmpeg::kMaxPictureBytes);
}

// Writes the photo at `target` through a file beside it; the reason it could not, or nothing.
std::optional<QString> writePictureAt(QString target, QByteArray bytes) {
    try {
        ffmpeg::FileBeside file(target);
        QFile out(file.path());
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return QStringLiteral("Could not write %1.").arg(target);
        out.close();
        file.commit();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// A dialog button that closes its dialog with `value`.
QPushButton* answering(QPushButton* button, QString value) {
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, value] { ui::ModalEntry::closeWith(button, value); });
    return button;
}

// After a failed save: "again", "elsewhere", "discard", or nothing when dismissed.
QCoro::Task<std::optional<QString>> askWhatNext(const QWidget* context, QString problem) {
    ui::DialogBuilder builder = [problem]() -> QWidget* {
        QPushButton* again =
            answering(ui::filledButton(QStringLiteral("Try again")), QStringLiteral("again"));
        // Enter tries again; throwing the photo away must be chosen on purpose.
        ui::ModalEntry::autofocus(again);
        return new ui::OrvaneDialogFrame(
            ui::DialogIcon{ui::Icon::save, std::nullopt}, QStringLiteral("Your photo is not saved"),
            ui::OrvaneDialogFrame::message(
                problem + QStringLiteral(" The finished photo is kept until you save it or throw "
                                         "it away.")),
            {answering(ui::textButton(QStringLiteral("Throw away")), QStringLiteral("discard")),
             answering(ui::textButton(QStringLiteral("Save elsewhere…")),
                       QStringLiteral("elsewhere")),
             again});
    };
    QCoro::Task<std::optional<QString>> asking = ui::orvaneDialog<QString>(context, builder);
    co_return co_await std::move(asking);
}

// What the user is told of a failed save. Writing the work file fails with the system's words
// and a path the user never sees; those go to the log.
QString problemOf(const std::exception& e) {
    if (dynamic_cast<const ffmpeg::CameraMediaException*>(&e))
        return QString::fromUtf8(e.what());
    qCDebug(lcPhotoFlow).noquote() << "photo flow:" << e.what();
    return QStringLiteral("The photo could not be written to a work file.");
}

} // namespace

QCoro::Task<> photoFlow(EditorHome& home) {
    QPointer<EditorHome> guard(&home);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(&home, platform::FileTypes::images());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !guard || !home.isVisible())
        co_return;
    QCoro::Task<> editing = photoFlowFor(home, *chosen);
    co_await std::move(editing);
}

QCoro::Task<> photoFlowFor(EditorHome& home, QString path) {
    QPointer<EditorHome> guard(&home);
    QFuture<ffmpeg::ReadFile> reading = QtConcurrent::run(&readPicture, path);
    const ffmpeg::ReadFile read = co_await std::move(reading);
    if (!guard || !home.isVisible())
        co_return;
    if (!read.bytes)
        throw ffmpeg::CameraMediaException(read.problem);
    const std::optional<QByteArray>& bytes = read.bytes;
    QCoro::Task<std::optional<edit::EditResult<QByteArray>>> editing =
        photo::editPhoto(&home, *bytes);
    std::optional<edit::EditResult<QByteArray>> edited = co_await std::move(editing);
    if (!edited || !guard)
        co_return;
    // The editor draws a new picture and leaves the source's EXIF behind: when it was taken is
    // the user's to keep, where it was taken is not carried on to a copy they may share.
    edited->value = media::withDateTaken(*bytes, edited->value);
    const QString title =
        media::MediaNames::edited(path, QStringLiteral("photo.jpg"), QStringLiteral("photo"));
    // The photo editor keeps no draft, so a finished photo that could not be saved lives only
    // here: the user is asked until it is saved somewhere or thrown away.
    QString kept;
    std::optional<QString> problem; // none: try the Pictures folder (again)
    for (;;) {
        if (!problem) {
            try {
                if (kept.isEmpty()) {
                    QCoro::Task<QString> keeping = media::keepPhoto(edited->value);
                    kept = co_await std::move(keeping);
                }
                QCoro::Task<QString> saving = media::saveToGallery(kept, false, title);
                co_await std::move(saving);
                edited->stored();
                ffmpeg::removeWorkFile(kept);
                if (guard)
                    home.say(QStringLiteral("Saved to your photos."));
                co_return;
            } catch (const std::exception& e) {
                problem = problemOf(e);
            }
        }
        if (!guard)
            co_return;
        QCoro::Task<std::optional<QString>> asking = askWhatNext(&home, *problem);
        const std::optional<QString> next = co_await std::move(asking);
        if (!guard)
            co_return;
        if (next == QStringLiteral("discard")) {
            if (!kept.isEmpty())
                QFile::remove(kept);
            // Thrown away on purpose: the editor must not bring it back.
            edited->stored();
            co_return;
        }
        if (next != QStringLiteral("elsewhere")) {
            problem.reset();
            continue;
        }
        QCoro::Task<std::optional<QString>> placing =
            platform::FileChooser::instance().saveFile(&home, title, platform::FileTypes::images());
        const std::optional<QString> target = co_await std::move(placing);
        if (!guard)
            co_return;
        if (!target)
            continue; // asked again, with the same reason
        QFuture<std::optional<QString>> writing =
            QtConcurrent::run(&writePictureAt, *target, edited->value);
        const std::optional<QString> failed = co_await std::move(writing);
        if (!guard)
            co_return;
        if (failed) {
            problem = *failed;
            continue;
        }
        if (!kept.isEmpty())
            QFile::remove(kept);
        edited->stored();
        home.say(QStringLiteral("Saved as ") + *target + QStringLiteral("."));
        co_return;
    }
}

} // namespace orvane::app
