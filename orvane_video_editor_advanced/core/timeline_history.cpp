/*
 * Keeps two stacks of whole projects, each with the step that changed it. Undo and redo move an
 * entry from one to the other, swapping the stored project for the current one, so the step keeps
 * its name both ways.
 */
#include "orvane_video_editor_advanced/core/timeline_history.h"

namespace orvane::timeline {

QString stepName(EditStep step) {
    // Without a default, compilers can warn when a new step has no name here.
    switch (step) {
    case EditStep::place:
        return QStringLiteral("place");
    case EditStep::move:
        return QStringLiteral("move");
    case EditStep::trim:
        return QStringLiteral("trim");
    case EditStep::cutSpan:
        return QStringLiteral("cut span");
    case EditStep::crop:
        return QStringLiteral("crop");
    case EditStep::opacity:
        return QStringLiteral("opacity");
    case EditStep::volume:
        return QStringLiteral("volume");
    case EditStep::layerOrder:
        return QStringLiteral("layer order");
    case EditStep::remove:
        return QStringLiteral("remove");
    case EditStep::separate:
        return QStringLiteral("separate");
    case EditStep::replace:
        return QStringLiteral("replace");
    }
    return {};
}

void TimelineHistory::record(EditStep step, EditProject before) {
    m_undo.push_back({step, std::move(before)});
    // The 201st step drops the oldest. Undo and redo need no such check, as they only move entries
    // across.
    while (int(m_undo.size()) > depth)
        m_undo.pop_front();
    m_redo.clear();
}

// After record(move, A), undo(B) returns A and keeps B under "move"; redo(A) then returns B. With
// nothing to undo, both stacks stay as they are.
std::optional<EditProject> TimelineHistory::undo(EditProject now) {
    if (m_undo.empty())
        return std::nullopt;
    Entry entry = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back({entry.step, std::move(now)});
    return std::move(entry.project);
}

std::optional<EditProject> TimelineHistory::redo(EditProject now) {
    if (m_redo.empty())
        return std::nullopt;
    Entry entry = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back({entry.step, std::move(now)});
    return std::move(entry.project);
}

std::optional<EditStep> TimelineHistory::nextUndo() const {
    if (m_undo.empty())
        return std::nullopt;
    return m_undo.back().step;
}

std::optional<EditStep> TimelineHistory::nextRedo() const {
    if (m_redo.empty())
        return std::nullopt;
    return m_redo.back().step;
}

void TimelineHistory::clear() {
    m_undo.clear();
    m_redo.clear();
}

} // namespace orvane::timeline
