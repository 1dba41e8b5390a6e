#include "orvane_audio_editor/edit_audio.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_media/media_drafts.h"
#include "orvane_photo_editor/edit_photo.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/sheets.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/sound_mixer.h"
#include "orvane_video_editor_advanced/track_sheet.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "platform/video_player/video_player.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

// A track opened on its own: the track sheet, and the sound, video or photo editor whose result
// comes back as the track's new file.
namespace orvane::timeline {
namespace {
// The other editor keeps its draft: the edit is not lost, only not placed.
const char* const kGone = "The track is no longer on the timeline; the edited file was not added.";
} // namespace

QCoro::Task<> MediaEditPage::editTrack(TrackPtr track) {
    QPointer<MediaEditPage> guard(this);
    if (!track)
        co_return;
    stop();
    const double origin = m_state.project().origin();
    ui::SheetBuilder builder = [this, guard, track, origin]() -> QWidget* {
        return new TrackEditSheet(
            track, origin,
            [this, guard]() -> MediaEditState* { return guard ? &m_state : nullptr; },
            [this, guard] {
                if (guard)
                    changed();
            });
    };
    QCoro::Task<std::optional<TrackAnswer>> opening =
        ui::orvaneSheet<TrackAnswer>(this, builder, true);
    const std::optional<TrackAnswer> answer = co_await std::move(opening);
    if (!guard || !answer)
        co_return;
    track = m_state.trackWithId(track->id);
    if (!track)
        co_return;
    applyTrackAnswer(m_state, track, origin, *answer);
    if (track->kind == TrackKind::audio)
        m_mixer->setVolume(track->id, std::clamp(track->volume, 0.0, 1.0));
    changed();
    if (answer->openEditor) {
        QCoro::Task<> editing = openOwnEditor(track);
        co_await std::move(editing);
    }
}

QCoro::Task<> MediaEditPage::openOwnEditor(TrackPtr track) {
    QPointer<MediaEditPage> guard(this);
    if (!track)
        co_return;
    stop();
    std::optional<edit::EditResult<QString>> edited;
    std::optional<edit::EditResult<QByteArray>> photo;
    QString newPath;
    QString error;
    bool failed = false;
    try {
        if (track->isStill) {
            // A pipe or a device put in the photo's place would block the page for ever.
            ffmpeg::ReadFile read = ffmpeg::readInputFile(track->path, ffmpeg::kMaxPictureBytes);
            if (!read.bytes)
                throw ffmpeg::CameraMediaException(read.problem);
            QByteArray bytes = std::move(*read.bytes);
            QCoro::Task<std::optional<edit::EditResult<QByteArray>>> editing =
                photo::editPhoto(this, std::move(bytes));
            photo = co_await std::move(editing);
            if (!guard || !photo)
                co_return;
            // A new file each time: the old picture may still be in a draft or on screen. Named
            // for what its bytes are, since FFmpeg picks a still's decoder by the name.
            newPath = freshFile(pictureExtension(photo->value), projectFolder(m_state));
            QSaveFile out(newPath);
            if (!out.open(QIODevice::WriteOnly) || out.write(photo->value) != photo->value.size() ||
                !out.commit())
                throw std::runtime_error("Could not store the edited photo.");
        } else {
            QCoro::Task<std::optional<edit::EditResult<QString>>> editing =
                track->kind == TrackKind::audio ? audio::editAudioRecording(this, track->path)
                                                : video::editVideo(this, track->path);
            edited = co_await std::move(editing);
            if (!guard || !edited)
                co_return;
            newPath = edited->value;
            if (newPath != track->path && isOwnTemporaryFile(newPath)) {
                // The editor left it in its work folder, which the system may empty: the
                // project keeps it in its own folder, moved there on a worker (it may be a
                // large video on another disk).
                const QString folder = projectFolder(m_state);
                QString target = QDir(folder).filePath(QFileInfo(newPath).fileName());
                if (QFileInfo::exists(target))
                    target = freshFile(QFileInfo(newPath).suffix(), folder);
                QFuture<bool> moving =
                    QtConcurrent::run([from = newPath, target] { return moveFile(from, target); });
                const bool moved = co_await moving;
                if (!guard)
                    co_return;
                if (!moved)
                    throw std::runtime_error("Could not keep the edited file with the project.");
                newPath = target;
            }
        }
    } catch (const std::exception& e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    if (!guard)
        co_return;
    if (failed) {
        say(error);
        co_return;
    }
    // Undo or redo may have brought back another copy of the track, or none, meanwhile.
    track = m_state.trackWithId(track->id);
    if (!track) {
        say(QString::fromLatin1(kGone));
        co_return;
    }
    if (newPath.isEmpty() || newPath == track->path) {
        // Nothing changed: the track already holds what the editor gave back.
        if (edited)
            edited->stored();
        co_return;
    }
    if (track->isStill) {
        takeEditedFile(m_state, track, newPath, std::nullopt);
        changed();
        media::MediaDrafts::instance().flush();
        if (photo)
            photo->stored();
        co_return;
    }
    QCoro::Task<std::optional<MediaProbe>> probing = probeMedia(newPath);
    const std::optional<MediaProbe> probe = co_await std::move(probing);
    if (!guard)
        co_return;
    if (!probe) {
        say(QStringLiteral("The edited file could not be read."));
        co_return;
    }
    track = m_state.trackWithId(track->id);
    if (!track) {
        say(QString::fromLatin1(kGone));
        co_return;
    }
    const QString oldPath = track->path;
    std::vector<qint64> replaced{track->id};
    if (track == m_state.project().video)
        for (const TrackPtr& sound : m_state.project().audio)
            if (sound->linked && sound->path == oldPath)
                replaced.push_back(sound->id);
    takeEditedFile(m_state, track, newPath, secondsOf(probe->duration));
    changed();
    // The other editor forgets its draft only once the project's draft holds the new file.
    media::MediaDrafts::instance().flush();
    if (edited)
        edited->stored();
    if (track == m_state.project().video)
        orvane::edit::startOwned(this, lcTimeline(), "timeline", loadVideo(track));
    for (qint64 id : replaced) {
        releaseSound(id);
        m_state.started.erase(id);
    }
    refresh();
}

} // namespace orvane::timeline
