#pragma once
#include <optional>
#include <vector>

namespace orvane::ui {

// Fitting the actions of a top bar into its width; the rest go into a "More" menu.
struct FitItem {
    bool isBarAction; // only these may move into the menu
    double width;     // a fixed space counts its own width, every other control 48
};

struct FitResult {
    std::vector<int> shown;    // indexes into the actions, in order
    std::vector<int> overflow; // indexes into the actions, in order
    // Where the "More" button stands in the shown list (only when something overflowed).
    std::optional<int> menuAt;
};

inline constexpr double actionWidth = 48;

// The room left for actions in a bar of `barWidth`: the leading part takes 96 px with the
// back and forward buttons, 16 without, and 8 px stay free.
double actionRoom(double barWidth, bool navButtons);

FitResult fitActions(const std::vector<FitItem>& actions, double room);

} // namespace orvane::ui
