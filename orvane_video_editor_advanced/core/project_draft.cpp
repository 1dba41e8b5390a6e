#include "orvane_video_editor_advanced/core/project_draft.h"

namespace orvane::timeline {

QString projectText(const EditProject& project) {
    return QString::fromStdString(project.toJson().dump());
}

DraftStep draftStep(MediaEditState& state) {
    if (!state.loaded || state.holding)
        return DraftStep::none;
    QString text = projectText(state.project);
    if (text == state.savedJson)
        return DraftStep::none;
    state.savedJson = std::move(text);
    return state.project.isEmpty() ? DraftStep::clear : DraftStep::save;
}

bool restoreDraft(MediaEditState& state, const ProjectJson* document, const FileTest& exists) {
    bool taken = false;
    if (document && state.project.isEmpty()) {
        EditProject read = EditProject::fromJson(*document, exists);
        if (!read.isEmpty()) {
            state.project = std::move(read);
            state.unsaved = true;
            state.playhead = state.project.origin();
            state.cropRect = state.project.crop.value_or(CropRect{});
            state.clearSelection();
            taken = true;
        }
    }
    state.savedJson = projectText(state.project);
    state.loaded = true;
    return taken;
}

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

bool mayAskToLeave(const MediaEditState& state) {
    return !state.busyText;
}

} // namespace orvane::timeline
