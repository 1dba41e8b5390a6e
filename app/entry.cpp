#include "app/entry.h"

#include "app/root_app.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/video_format.h"
#include "orvane_media/work_sweep.h"
#include "orvane_ui/hold_loupe.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"

#include <QApplication>

namespace orvane::app {

std::unique_ptr<QWidget> entry() {
    // Every finished video passes through the share-ready step before it is kept.
    ffmpeg::setShareReadyHook(ffmpeg::whatsappReady);
    // Re-encoded videos are made in the format the settings screen keeps.
    media::VideoFormatChoice::apply();
    ui::Theme::instance().install(ui::Theme::forFirstWindow);
    ui::AppScrollBehavior::install();
    // Our fonts are set in pixels, so the desktop's own text size is carried over by hand.
    ui::TextSize::setDeviceScale(ui::TextSize::desktopScale());
    // The stored text size arrives after the first frame; until then the standard size.
    orvane::edit::startOwned(nullptr, "entry", ui::TextSize::load());
    // What earlier runs left in the work folders and no draft needs goes, off the UI thread.
    media::sweepWorkFilesInBackground();
    // Drafts are written in the background; the last ones must not be lost with the window.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                     [] { media::MediaDrafts::instance().flush(); });
    // The touch-hold loupe wraps everything, so that it magnifies dialogs and sheets too.
    auto root = std::make_unique<ui::OrvaneHoldLoupe>(new OrvanePlexaMediaEditorApp);
    ui::Theme::instance().applyStyleSheet();
    root->setWindowTitle(OrvanePlexaMediaEditorApp::title);
    return root;
}

} // namespace orvane::app
