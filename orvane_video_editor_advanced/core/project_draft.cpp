/*
 * Moves the edit project between the page state and its stored JSON draft, and words what the user
 * is told about lost files. restoreDraft has to run first: it sets loaded, and until then
 * draftStep reports nothing. From then on draftStep compares the project's text with savedJson to
 * decide whether the store must save or clear. moveTemporaryFiles and goneTracks work on the
 * stored document itself, through the shared walk eachTrackEntry, without touching the page state.
 */
#include "orvane_video_editor_advanced/core/project_draft.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace orvane::timeline {

namespace {

// Calls `visit` on each track entry of a stored draft that has a path: the main video, then
// the sounds, then the overlays. Whatever else the document holds is passed over.
template <typename Document, typename Visit> void eachTrackEntry(Document& document, Visit visit) {
    if (!document.is_object())
        return;
    // Entries are const or not as the document is, so one walk serves both the readers and
    // moveTemporaryFiles, which rewrites entries. The path goes out as a string of its own, so a
    // visitor can overwrite the entry's path and still use the old one.
    const auto take = [&](auto& entry) {
        if (!entry.is_object())
            return;
        const auto path = entry.find("path");
        if (path != entry.end() && path->is_string())
            visit(entry, QString::fromStdString(path->template get<std::string>()));
    };
    if (const auto video = document.find("video"); video != document.end())
        take(*video);
    for (const char* key : {"audio", "overlays"})
        if (const auto list = document.find(key); list != document.end() && list->is_array())
            for (auto& entry : *list)
                take(entry);
}

} // namespace

QString projectText(const EditProject& project) {
    return QString::fromStdString(project.toJson().dump());
}

DraftStep draftStep(MediaEditState& state) {
    // Before loading, an empty page could answer clear and lose a draft not yet read. While
    // holding, savedJson stays as it was, so a whole drag shows up as one change afterwards.
    if (!state.loaded || state.holding)
        return DraftStep::none;
    QString text = projectText(state.project());
    if (text == state.savedJson)
        return DraftStep::none;
    // Remembered before the caller stores anything, so one change is reported once.
    state.savedJson = std::move(text);
    return state.project().isEmpty() ? DraftStep::clear : DraftStep::save;
}

bool restoreDraft(MediaEditState& state, const ProjectJson* document, const FileTest& exists) {
    bool taken = false;
    if (document && state.project().isEmpty()) {
        EditProject read = EditProject::fromJson(*document, exists);
        if (!read.isEmpty()) {
            // This comes first: the origin and the crop below are read from the restored project.
            state.reset(std::move(read));
            // A restored draft still counts as unsaved work, so mayLeaveAtOnce refuses.
            state.unsaved = true;
            state.playhead = state.project().origin();
            state.cropRect = state.project().crop.value_or(CropRect{});
            state.clearSelection();
            for (const TrackPtr& track : state.project().tracks())
                if (const QString folder = projectFolderOf(track->path); !folder.isEmpty()) {
                    state.folder = folder;
                    break;
                }
            taken = true;
        }
    }
    // The text of what was read, not of the document: draftStep then answers none until something
    // changes, even if tracks with gone files were left out.
    state.savedJson = projectText(state.project());
    state.loaded = true;
    return taken;
}

QString projectFolder(MediaEditState& state) {
    // A folder deleted since its first use is made again. If that throws, state.folder keeps its
    // old value.
    if (state.folder.isEmpty() || !QFileInfo(state.folder).isDir())
        state.folder = makeProjectFolder();
    return state.folder;
}

MovedDraft moveTemporaryFiles(const ProjectJson& document, const QString& folder) {
    MovedDraft moved{document, {}, folder};
    // Copies join the files already in a project folder of the draft's, so one project keeps
    // one folder.
    if (moved.folder.isEmpty())
        eachTrackEntry(document, [&](const ProjectJson&, const QString& path) {
            if (moved.folder.isEmpty())
                moved.folder = projectFolderOf(path);
        });
    // Differs from moved.folder at the end only if a folder was made here.
    const QString given = moved.folder;
    // A video and its own sound share one file, which is copied once.
    QHash<QString, QString> copies;
    bool refused = false;
    eachTrackEntry(moved.document, [&](ProjectJson& entry, const QString& path) {
        if (!copies.contains(path)) {
            // After one failure to make a folder, refused spares the remaining files further
            // attempts.
            if (refused || !isOwnTemporaryFile(path) || !QFileInfo(path).isFile())
                return;
            if (moved.folder.isEmpty()) {
                try {
                    moved.folder = makeProjectFolder();
                } catch (const ffmpeg::CameraMediaException& e) {
                    qCDebug(lcTimeline).noquote()
                        << "draft: files stay where they are:" << e.message();
                    refused = true;
                    return;
                }
            }
            QString target = QDir(moved.folder).filePath(QFileInfo(path).fileName());
            if (QFileInfo::exists(target))
                target = freshFile(QFileInfo(path).suffix(), moved.folder);
            // The entry keeps its old path, and the file is not listed in copied, so the caller is
            // not told to remove it.
            if (!copyInto(path, target))
                return;
            copies.insert(path, target);
            moved.copied << path;
        }
        // Entries that share a copied file get here too: a video and its linked sound at one path
        // give one copy, one name in copied and two rewritten entries.
        entry["path"] = copies.value(path).toStdString();
    });
    if (moved.copied.isEmpty() && moved.folder != given) {
        // Made for copies that all failed: nothing is in it.
        QDir().rmdir(moved.folder);
        moved.folder = given;
    }
    return moved;
}

std::vector<GoneTrack> goneTracks(const ProjectJson& document, const FileTest& exists) {
    std::vector<GoneTrack> gone;
    QSet<QString> seen;
    eachTrackEntry(document, [&](const ProjectJson& entry, const QString& file) {
        // A video and its own sound share one file, which is named once.
        if (seen.contains(file) || exists(file))
            return;
        seen.insert(file);
        // A missing name becomes empty, which goneTracksText treats as having no separate name to
        // mention.
        const auto name = entry.find("name");
        const QString shown = name != entry.end() && name->is_string()
                                  ? QString::fromStdString(name->get<std::string>())
                                  : QString();
        gone.push_back({shown, file});
    });
    return gone;
}

QString goneTracksText(const std::vector<GoneTrack>& gone) {
    if (gone.empty())
        return {};
    // The file's own name first: that is what is gone, and what the user can look for. The
    // track's name alone could be that of a file that is still there, the one an edit began from.
    const auto sameName = [](const GoneTrack& track) {
        return track.name.isEmpty() || track.name == QFileInfo(track.file).fileName();
    };
    if (gone.size() == 1) {
        const GoneTrack& track = gone.front();
        const QString file = QFileInfo(track.file).fileName();
        return sameName(track)
                   ? QStringLiteral("\u201c%1\u201d is gone, so the project opens without it.")
                         .arg(file)
                   : QStringLiteral("\u201c%1\u201d, the file of \u201c%2\u201d, is gone, so the "
                                    "project opens without it.")
                         .arg(file, track.name);
    }
    QStringList names;
    for (const GoneTrack& track : gone) {
        const QString file = QFileInfo(track.file).fileName();
        // The two-argument arg fills both places in one pass, so a file name that itself contains
        // %2 stays as it is.
        names << (sameName(track) ? file
                                  : QStringLiteral("%1 (the file of %2)").arg(file, track.name));
    }
    return QStringLiteral("These files are gone, so the project opens without them: %1.")
        .arg(names.join(QStringLiteral(", ")));
}

QString unreadableTracksText(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return QStringLiteral("\u201c%1\u201d can no longer be read, so its track plays nothing "
                              "and cannot be saved. Put the file back or remove the track.")
            .arg(names.first());
    return QStringLiteral("These files can no longer be read, so their tracks play nothing and "
                          "cannot be saved: %1. Put the files back or remove the tracks.")
        .arg(names.join(QStringLiteral(", ")));
}

void clearProject(MediaEditState& state) {
    // The id counter goes on: nothing of the old project may share an id with a new track.
    EditProject empty = state.project();
    // The copy keeps the counter but also everything else, so each kind of content has to be
    // emptied by hand here, including one added to EditProject later.
    empty.video.reset();
    empty.audio.clear();
    empty.overlays.clear();
    empty.cuts.clear();
    empty.crop.reset();
    state.reset(std::move(empty));
    state.cropRect = CropRect{};
    state.cropping = false;
    state.clearSelection();
    state.unsaved = false;
    state.playhead = 0;
    state.playing = false;
    state.started.clear();
    state.videoReady = false;
}

// Together with mayAskToLeave: while busy the page may neither leave nor ask, when idle but
// unsaved it may ask, otherwise it may leave at once.
bool mayLeaveAtOnce(const MediaEditState& state) {
    return !state.busyText && !state.unsaved;
}

bool mayAskToLeave(const MediaEditState& state) {
    return !state.busyText;
}

} // namespace orvane::timeline
