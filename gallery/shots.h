#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace orvane::ui {
class AppFrame;
enum class TextSizeStep;
} // namespace orvane::ui

namespace orvane::gallery {

// One picture: a name and how to bring a fresh window into that state. The gallery takes
// it in the light and the dark theme unless `themes` says otherwise.
struct Shot {
    QString name;
    int width = 1280;
    int height = 720;
    std::function<void(ui::AppFrame&)> prepare;
    // Extra top-level widgets (menus, pop-ups) to grab after the window, if any.
    std::function<QWidget*()> popup = {};
    // Whether the screen follows a change of text size while shown. The hints are laid out
    // once, around the controls as they were when asked for; they follow a theme only.
    bool followsTextSize = true;
    // Whether two pictures of the screen taken moments apart are alike: not while real work
    // runs in it (an export under way shows how far it has got).
    bool still = true;
};

void addShot(Shot shot);
std::vector<Shot>& shots();
// Every screen's shots, added once.
void addAllShots();
// A fresh window in `shot`'s state, built in the given theme and text size and left showing.
std::unique_ptr<ui::AppFrame> openShot(const Shot& shot, bool dark, ui::TextSizeStep size);

void addShellShots();
void addDialogShots();
void addVideoShots();
void addSoundShots();
void addVideoEditorShots();
void addTimelineShots();
void addHintsShots();

} // namespace orvane::gallery
