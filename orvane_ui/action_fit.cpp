#include "orvane_ui/action_fit.h"

namespace orvane::ui {

double actionRoom(double barWidth, bool navButtons) {
    return barWidth - (navButtons ? 96 : 16) - 8;
}

FitResult fitActions(const std::vector<FitItem>& actions, double room) {
    FitResult result;
    double needed = 0;
    for (const FitItem& a : actions)
        needed += a.width;
    if (needed <= room) {
        for (int i = 0; i < int(actions.size()); ++i)
            result.shown.push_back(i);
        return result;
    }
    // Something overflows: keep room for the "More" button and for every fixed control.
    room -= actionWidth;
    for (const FitItem& a : actions)
        if (!a.isBarAction)
            room -= a.width;
    int lastBarAction = -1;
    for (int i = 0; i < int(actions.size()); ++i) {
        const FitItem& a = actions[i];
        if (!a.isBarAction) {
            result.shown.push_back(i);
            continue;
        }
        lastBarAction = i;
        if (result.overflow.empty() && room >= actionWidth) {
            room -= actionWidth;
            result.shown.push_back(i);
        } else {
            result.overflow.push_back(i);
        }
    }
    if (!result.overflow.empty()) {
        // The button takes the place where the overflowing actions stood.
        result.menuAt = int(result.shown.size()) + lastBarAction - int(actions.size()) + 1;
    }
    return result;
}

} // namespace orvane::ui
