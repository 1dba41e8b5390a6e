#pragma once
#include <chrono>

namespace orvane::edit {

// The program's one time type: every time that crosses a library boundary is whole
// milliseconds in this type. The timeline keeps real seconds inside its project model only.
using TimeMs = std::chrono::milliseconds;

// A stretch of a sound or video: a view window, a selection, a trim.
struct TimeSpan {
    TimeMs start{0};
    TimeMs end{0};
    TimeMs length() const { return end - start; }
    bool contains(TimeMs t) const { return t >= start && t <= end; }
    bool operator==(const TimeSpan&) const = default;
};

} // namespace orvane::edit
