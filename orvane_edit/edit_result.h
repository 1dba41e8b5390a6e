#pragma once
#include <functional>
#include <utility>

namespace orvane::edit {

// What an editor's entry hands back on Done: the result, and the call that lets the editor
// forget its draft and work files. The caller calls `stored()` only once it has kept the result
// (saved it to the library, taken it into a track); if storing fails or the program dies first,
// the draft is still there and reopening the editor resumes the edit.
template <class T> struct EditResult {
    T value;
    std::function<void()> onStored;

    void stored() {
        if (auto done = std::exchange(onStored, nullptr))
            done();
    }
};

} // namespace orvane::edit
