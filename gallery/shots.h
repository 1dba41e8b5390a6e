#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane::ui {
class AppFrame;
}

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
};

void addShot(Shot shot);
std::vector<Shot>& shots();

void addShellShots();
void addDialogShots();
void addVideoShots();
void addSoundShots();
void addVideoEditorShots();
void addTimelineShots();
void addHintsShots();

} // namespace orvane::gallery
