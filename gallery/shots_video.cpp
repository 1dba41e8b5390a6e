// The seek bar light, dark and before the video has a length; the crop page over a real
// frame; the crop overlay over a letterboxed frame.
#include "gallery/shots.h"

#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/crop_overlay.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_minimal/crop_page.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"
#include "testing/media_fixtures.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace orvane::gallery {
namespace {

using namespace std::chrono_literals;

// One small clip for every shot, made on first use and removed when the gallery ends.
QString clip() {
    static QTemporaryDir dir;
    static const QString path =
        testing::makeVideo(dir.path(), "clip.mp4", 4.0, false, 640, 360, 25);
    return path;
}

// A paused player on the clip at `at`, owned by `owner`; not loaded when `at` is negative.
platform::VideoPlayer* playerOn(QObject* owner, std::chrono::milliseconds at) {
    platform::PlayerOptions options;
    options.sound = false;
    auto* player = new platform::VideoPlayer(options, owner);
    player->open(clip());
    if (at < 0ms)
        return player;
    QCoro::waitFor(player->initialise());
    QCoro::waitFor(player->seekTo(at));
    return player;
}

QWidget* caption(const QString& text, ui::Ink ink) {
    auto* label = new ui::ElidedLabel(text);
    ui::Typography::style(label, ui::TextRole::labelLarge);
    label->setInk(ink);
    return label;
}

// Three bars on one screen, each read out for what it shows.
QWidget* namedScrubber(platform::VideoPlayer* player, bool light, const QString& name) {
    auto* bar = new video::VideoScrubber(player, light);
    bar->setAccessibleName(name);
    return bar;
}

void scrubbers(ui::AppFrame& frame) {
    auto* loaded = playerOn(&frame, 1300ms);
    auto* waiting = playerOn(&frame, -1ms);
    frame.navigator()->pushRoute([loaded, waiting] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ui::OrvaneAppBar("Seek bars", true, {}));
        auto* body = new QVBoxLayout;
        body->setContentsMargins(16, 8, 16, 16);
        const ui::Ink ink = ui::Ink::onSurface;
        body->addWidget(caption("On the editor's page, in the theme's colours", ink));
        body->addWidget(namedScrubber(loaded, true, "Position"));
        body->addWidget(caption("Before the video is loaded", ink));
        body->addWidget(namedScrubber(waiting, true, "Position before loading"));
        auto* black = new QWidget;
        black->setAutoFillBackground(true);
        QPalette palette = black->palette();
        palette.setColor(QPalette::Window, Qt::black);
        black->setPalette(palette);
        auto* dark = new QVBoxLayout(black);
        dark->setContentsMargins(12, 8, 12, 8);
        dark->addWidget(caption("Under a picture, on black", ui::Ink::white));
        dark->addWidget(namedScrubber(loaded, false, "Position under the picture"));
        body->addWidget(black);
        body->addStretch(1);
        column->addLayout(body);
        return page;
    });
}

void cropPage(ui::AppFrame& frame) {
    auto* player = playerOn(&frame, 1800ms);
    const double aspect = player->aspectRatio();
    frame.navigator()->pushRoute([player, aspect] {
        return new video::CropPage(player, aspect, {}, edit::CropRect{0.15, 0.2, 0.7, 0.85});
    });
}

// The timeline's preview in crop mode: a box wider than the picture, with the overlay on it.
void cropOverlay(ui::AppFrame& frame) {
    auto* player = playerOn(&frame, 2600ms);
    frame.navigator()->pushRoute([player] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ui::OrvaneAppBar("Crop overlay", true, {}));
        auto* preview = new platform::VideoView(player);
        preview->setShape(false, 1); // a turned picture, so the bars are at the sides
        auto* overlay = new ui::CropOverlay(edit::CropRect{0.1, 0.25, 0.8, 0.7},
                                            preview->shownAspect(), {}, preview);
        overlay->setOnChanged([overlay](edit::CropRect r) { overlay->setCrop(r); });
        auto* holder = new QVBoxLayout;
        holder->setContentsMargins(16, 16, 16, 16);
        holder->addWidget(preview, 1);
        column->addLayout(holder, 1);
        // The overlay covers the preview; its own letterbox matches the picture's.
        struct Follow : QObject {
            using QObject::QObject;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Resize)
                    static_cast<QWidget*>(parent())->resize(static_cast<QWidget*>(watched)->size());
                return false;
            }
        };
        preview->installEventFilter(new Follow(overlay));
        return page;
    });
}

} // namespace

void addVideoShots() {
    addShot({"video_scrubber", 640, 360, scrubbers});
    addShot({"crop_page", 900, 640, cropPage});
    addShot({"crop_overlay_letterbox", 900, 560, cropOverlay});
}

} // namespace orvane::gallery
