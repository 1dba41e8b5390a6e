/*
 * Decides when the stored draft must be written or forgotten, and brings a stored draft back into
 * the page. Changes are found by comparing the project's JSON text with savedJson, so restoreDraft
 * has to run first to set that text and the loaded flag. The remaining functions name the files a
 * draft lost, empty the page and say whether it may close.
 */
#include "orvane_video_editor_advanced/core/project_draft.h"

#include <QFileInfo>
#include <QSet>

namespace orvane::timeline {

QString projectText(const EditProject& project) {
    return QString::fromStdString(project.toJson().dump());
}

DraftStep draftStep(MediaEditState& state) {
    // Before restoreDraft has run, the still empty project could come out as clear and cost the
    // user the draft about to be read. While holding, the change is only put off: savedJson stays
    // as it was, so the next call after the hold finds it.
    if (!state.loaded || state.holding)
        return DraftStep::none;
    QString text = projectText(state.project);
    if (text == state.savedJson)
        return DraftStep::none;
    // The new text counts as kept from here on, so a change is reported once.
    state.savedJson = std::move(text);
    return state.project.isEmpty() ? DraftStep::clear : DraftStep::save;
}

bool restoreDraft(MediaEditState& state, const ProjectJson* document, const FileTest& exists) {
    bool taken = false;
    // A page that already has tracks keeps them; a null document means there is nothing to
    // restore.
    if (document && state.project.isEmpty()) {
        EditProject read = EditProject::fromJson(*document, exists);
        if (!read.isEmpty()) {
            state.project = std::move(read);
            // A restored draft still counts as unsaved work, so mayLeaveAtOnce refuses until that
            // changes.
            state.unsaved = true;
            state.playhead = state.project.origin();
            state.cropRect = state.project.crop.value_or(CropRect{});
            state.clearSelection();
            taken = true;
        }
    }
    // Taken from what the page now holds, so the next draftStep returns none until something
    // changes. A draft that could not be read is therefore not cleared just by opening the page.
    state.savedJson = projectText(state.project);
    state.loaded = true;
    return taken;
}

QStringList goneTracks(const ProjectJson& document, const FileTest& exists) {
    QStringList names;
    QSet<QString> seen;
    const auto check = [&](const ProjectJson& entry) {
        // The document may be damaged, so types are tested before values are read, and an entry
        // without a usable path is passed over.
        if (!entry.is_object())
            return;
        const auto path = entry.find("path");
        if (path == entry.end() || !path->is_string())
            return;
        const QString file = QString::fromStdString(path->get<std::string>());
        // A video and its own sound share one file, which is named once.
        if (seen.contains(file) || exists(file))
            return;
        seen.insert(file);
        const auto name = entry.find("name");
        const QString shown = name != entry.end() && name->is_string()
                                  ? QString::fromStdString(name->get<std::string>())
                                  : QString();
        // Without a stored name the last part of the path is shown: "/m/song.mp3" gives
        // "song.mp3".
        names << (shown.isEmpty() ? QFileInfo(file).fileName() : shown);
    };
    if (!document.is_object())
        return names;
    if (const auto video = document.find("video"); video != document.end())
        check(*video);
    for (const char* key : {"audio", "overlays"})
        if (const auto list = document.find(key); list != document.end() && list->is_array())
            for (const ProjectJson& entry : *list)
                check(entry);
    return names;
}

QString goneTracksText(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return QStringLiteral("\u201c%1\u201d is gone, so the project opens without it.")
            .arg(names.first());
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

// Clears field by field instead of assigning a fresh project, because that would also reset the id
// counter and let new tracks reuse old ids. savedJson is left alone, so the next draftStep sees
// the difference and can return clear.
void clearProject(MediaEditState& state) {
    state.project.video.reset();
    state.project.audio.clear();
    state.project.overlays.clear();
    state.project.cuts.clear();
    state.project.crop.reset();
    state.cropRect = CropRect{};
    state.cropping = false;
    state.clearSelection();
    state.unsaved = false;
    state.playhead = 0;
    state.playing = false;
    state.started.clear();
    state.videoReady = false;
}

bool mayLeaveAtOnce(const MediaEditState& state) {
    return !state.busyText && !state.unsaved;
}

// Unsaved work alone still allows the question; running work rules out both this and leaving at
// once.
bool mayAskToLeave(const MediaEditState& state) {
    return !state.busyText;
}

} // namespace orvane::timeline
