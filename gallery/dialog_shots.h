#pragma once
// The dialogs and sheets of the UI kit, each opened in a window in one telling state, for
// the gallery's screenshots. The theme (light or dark) is the caller's choice.

#include <array>

namespace orvane::ui {

class AppFrame;

enum class DialogShot {
    confirm,        // a yes/no confirmation
    numberError,    // the number question with its error shown
    stackedActions, // a dialog with an icon and three stacked actions
    menuSheet,      // the menu sheet with a disabled row
    addText,        // the text entry sheet adding new text
    changeText,     // the text entry sheet changing boxed yellow words
};

struct DialogShotInfo {
    DialogShot shot;
    const char* name; // for file names
};

inline constexpr std::array<DialogShotInfo, 6> dialogShots{{
    {DialogShot::confirm, "dialog_confirm"},
    {DialogShot::numberError, "dialog_number_error"},
    {DialogShot::stackedActions, "dialog_stacked_actions"},
    {DialogShot::menuSheet, "sheet_menu"},
    {DialogShot::addText, "sheet_add_text"},
    {DialogShot::changeText, "sheet_change_text"},
}};

// Opens the shot's piece in `frame` (over a plain page when the frame has none), without
// motion, ready to be grabbed. It stays open until the frame goes away.
void showDialogShot(AppFrame& frame, DialogShot shot);

} // namespace orvane::ui
