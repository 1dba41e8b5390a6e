#include "orvane_ffmpeg/work_files.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/show_in_folder.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"
#include "orvane_video_editor_advanced/media_edit_dialogs.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSaveFile>

// Saving: MP4 or MP3, a name, the export, and the file taken where the user chose.
namespace orvane::timeline {
namespace {

constexpr char16_t kFilmIcon = 0xe02c;        // movie
constexpr char16_t kNoteIcon = 0xe405;        // music note
constexpr char16_t kCheckCircleIcon = 0xe86c; // check circle

} // namespace

QCoro::Task<bool> MediaEditPage::save() {
    QPointer<MediaEditPage> guard(this);
    if (m_state.busyText)
        co_return false;
    if (m_state.project().isEmpty()) {
        say(QStringLiteral("Add a video or a sound first."));
        co_return false;
    }
    stop();
    const std::optional<QString> mp4Problem = m_state.project().problem(false);
    const std::optional<QString> mp3Problem = m_state.project().problem(true);
    std::vector<ui::OrvaneMenuItem<int>> items(2);
    items[0].icon = ui::Icon(kFilmIcon);
    items[0].tint = QColor(0xFFD81B60);
    items[0].title = QStringLiteral("Video with sound (MP4)");
    items[0].subtitle =
        mp4Problem.value_or(QStringLiteral("About ") + timeText(m_state.project().savedLength()) +
                            QStringLiteral(", every sound mixed in"));
    items[0].value = 0;
    items[0].enabled = !mp4Problem;
    items[1].icon = ui::Icon(kNoteIcon);
    items[1].tint = QColor(0xFFEF6C00);
    items[1].title = QStringLiteral("Sound only (MP3)");
    items[1].subtitle =
        mp3Problem.value_or(QStringLiteral("The video's sound and the other sounds, mixed"));
    items[1].value = 1;
    items[1].enabled = !mp3Problem;
    QCoro::Task<std::optional<int>> choosing =
        ui::showOrvaneMenuSheet<int>(this, std::move(items), QStringLiteral("Save as"));
    const std::optional<int> kind = co_await std::move(choosing);
    if (!guard || !kind)
        co_return false;
    const bool soundOnly = *kind == 1;
    const QString fallback = soundOnly ? QStringLiteral("recording") : QStringLiteral("video");
    ui::AskTextOptions options;
    options.allowEmpty = true;
    options.initial = fallback;
    options.label = soundOnly ? QStringLiteral(".mp3") : QStringLiteral(".mp4");
    QCoro::Task<std::optional<QString>> naming = ui::askText(
        this, fallback, ui::OrvaneTextKind::plain, QStringLiteral("Save"),
        QStringLiteral("Name this ") + (soundOnly ? QStringLiteral("MP3") : QStringLiteral("MP4")),
        options);
    const std::optional<QString> answer = co_await std::move(naming);
    if (!guard || !answer || m_state.busyText)
        co_return false;
    const QString name = answer->trimmed().isEmpty() ? fallback : answer->trimmed();

    auto run = std::make_shared<MediaExport>();
    m_export = run;
    edit::Job* job = beginBusy(
        soundOnly ? QStringLiteral("Making the MP3…") : QStringLiteral("Making the video…"), true);
    // The export ends with its "Stopped." and the overlay closes then, without a message.
    connect(job, &edit::Job::stopRequested, this, [run] { run->cancel(); });
    m_state.progress = 0.0;
    changed();
    ExportProgress onProgress = [this, guard](double fraction) {
        if (!guard)
            return;
        m_state.progress = fraction;
        refresh();
    };
    std::function<QCoro::Task<ExportedFile>()> work = [&] {
        return exportProject(m_state.project(), run, soundOnly, name, std::move(onProgress));
    };
    QCoro::Task<edit::JobEnd<ExportedFile>> exporting = job->run<ExportedFile>(std::move(work));
    const edit::JobEnd<ExportedFile> end = co_await std::move(exporting);
    if (!guard)
        co_return false;
    m_export.reset();
    endBusy(job);
    const bool failed = !end.ok();
    const QString error = end.sentence;
    const ExportedFile made = end.value.value_or(ExportedFile{});
    if (failed) {
        m_state.missing = missingTracks(m_state.project());
        changed();
        if (!run->stopped)
            say(error);
        co_return false;
    }
    changed();
    // The project stays unsaved, and its draft kept, until the file is where the user chose:
    // a full disk or a folder that cannot be written must not cost the work.
    QCoro::Task<bool> delivering = deliver(made.path);
    const bool stored = co_await std::move(delivering);
    if (!guard || !stored)
        co_return false;
    // The draft stays: it is the project the user just saved, and closing the editor now must
    // not lose it. Only Discard and New project throw it away.
    m_state.unsaved = false;
    changed();
    co_return true;
}

QCoro::Task<bool> MediaEditPage::deliver(QString path) {
    QPointer<MediaEditPage> guard(this);
    const QString fileName = path.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    const QString extension = fileName.section(QLatin1Char('.'), -1);
    const platform::FileTypeGroup group{extension.toUpper(), {}, {extension}};
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().saveFile(this, fileName, group);
    const std::optional<QString> target = co_await std::move(choosing);
    if (!target || !guard)
        co_return false;
    // Written beside the target under another name, then put in its place whole.
    QString message;
    QSaveFile out(*target);
    QFile in(path);
    if (const auto refused = targetRefusal(m_state.project(), *target)) {
        message = *refused;
    } else if (!in.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Could not save it: ") + in.errorString();
    } else if (!out.open(QIODevice::WriteOnly)) {
        message = QStringLiteral("Could not save it: ") + out.errorString();
    } else {
        bool ok = true;
        while (ok && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (ok && out.commit()) {
            message = QStringLiteral("Saved as ") + *target + QStringLiteral(".");
        } else {
            out.cancelWriting();
            message = QStringLiteral("Could not save it: ") + out.errorString();
        }
    }
    const bool saved = message.startsWith(QStringLiteral("Saved"));
    const QString shown = saved ? *target : path;
    ui::DialogBuilder builder = [message, saved, shown]() -> QWidget* {
        QPushButton* folder = ui::textButton(QStringLiteral("Show in folder"));
        QObject::connect(folder, &QPushButton::clicked, folder,
                         [shown] { ui::showInFolder(shown); });
        QPushButton* ok = closing(ui::filledButton(QStringLiteral("OK")), true);
        // Return closes it, as a desktop program's last dialog of a task does.
        ui::ModalEntry::autofocus(ok);
        ui::ModalEntry::markDefault(ok);
        return new ui::OrvaneDialogFrame(ui::DialogIcon{ui::Icon(kCheckCircleIcon), std::nullopt},
                                         saved ? QStringLiteral("Done")
                                               : QStringLiteral("Finished"),
                                         ui::OrvaneDialogFrame::message(message), {folder, ok});
    };
    QCoro::Task<std::optional<bool>> showing = ui::orvaneDialog<bool>(this, builder);
    co_await std::move(showing);
    // The user's copy is in its place; the one made here would only pile up. Unsaved, it stays
    // for another try.
    if (saved && !ffmpeg::sameFile(path, *target))
        releaseExport(path);
    co_return saved;
}

} // namespace orvane::timeline
