#pragma once
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <QString>
#include <deque>
#include <optional>

// The timeline's undo history: every change of the project is one named step, kept as the
// project it left behind, so an undo brings back the whole change (a removed track with its file
// and settings, a video moved with its sounds) however the step came about.
namespace orvane::timeline {

enum class EditStep {
    place,
    move,
    trim,
    cutSpan,
    crop,
    opacity,
    volume,
    layerOrder,
    remove,
    separate,
    replace,
};

// The step's name as the Undo and Redo buttons say it: "Undo move".
QString stepName(EditStep step);

class TimelineHistory {
public:
    // Steps kept; the oldest goes first.
    static constexpr int depth = 200;

    // A step that left `before` behind; what could be redone is gone.
    void record(EditStep step, EditProject before);
    // The project to go back to from `now`, which becomes what Redo brings back.
    std::optional<EditProject> undo(EditProject now);
    std::optional<EditProject> redo(EditProject now);
    std::optional<EditStep> nextUndo() const;
    std::optional<EditStep> nextRedo() const;
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    void clear();

private:
    struct Entry {
        EditStep step;
        EditProject project;
    };
    std::deque<Entry> m_undo;
    std::deque<Entry> m_redo;
};

} // namespace orvane::timeline
