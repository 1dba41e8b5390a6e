#pragma once
#include "orvane_edit/edit_history.h"
#include "platform/image_editor/image_document.h"

namespace orvane::platform {

// The undo history of one editing session: each step is the whole edit state, cheap to keep
// because the strokes' points are shared between the states that hold them.
class ImageEdits {
public:
    explicit ImageEdits(std::size_t limit) : m_history(limit) { m_history.start({}); }

    const ImageEditState& state() const { return m_history.current(); }
    // One step; nothing happens when `next` changes nothing.
    bool apply(ImageEditState next) {
        if (next == state())
            return false;
        m_history.push(std::move(next));
        return true;
    }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    bool undo() { return m_history.undo(); }
    bool redo() { return m_history.redo(); }
    std::size_t index() const { return m_history.index(); }
    std::size_t size() const { return m_history.size(); }
    // Whether the picture would come out different from the one opened.
    bool hasChanges() const { return !(state() == ImageEditState{}); }

private:
    edit::EditHistory<ImageEditState> m_history;
};

} // namespace orvane::platform
