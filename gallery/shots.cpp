/*
 * Holds the list of screens and turns one entry into a live window. Theme and text size are global
 * and are set on each call before the window is built, which also undoes what the last shot left.
 * The entry's own setup runs only once the window is shown, and a longer wait then lets it settle.
 */
#include "gallery/shots.h"

#include "app/root_app.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"

#include <QTest>

namespace orvane::gallery {

// Made on first use, so static initialisers in other files can already add to it.
std::vector<Shot>& shots() {
    static std::vector<Shot> all;
    return all;
}

void addShot(Shot shot) {
    shots().push_back(std::move(shot));
}

void addAllShots() {
    if (!shots().empty())
        return;
    addShellShots();
    addDialogShots();
    addVideoShots();
    addSoundShots();
    addVideoEditorShots();
    addTimelineShots();
    addHintsShots();
}

std::unique_ptr<ui::AppFrame> openShot(const Shot& shot, bool dark, ui::TextSizeStep size) {
    ui::Theme::instance().setDark(dark);
    ui::TextSize::set(size);
    auto frame = std::make_unique<app::OrvanePlexaMediaEditorApp>();
    frame->resize(shot.width, shot.height);
    frame->show();
    QTest::qWait(20);
    shot.prepare(*frame);
    QTest::qWait(300);
    return frame;
}

} // namespace orvane::gallery
