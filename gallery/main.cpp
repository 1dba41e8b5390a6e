/*
 * Opens the registered screens one after another, each in a fresh window in the light and then the
 * dark theme, and saves the windows as PNG files. The first argument names the output folder; the
 * second keeps only the shots whose name contains it. The settings store is swapped for one in a
 * temporary folder before the theme, the scroll behaviour or a window is set up.
 */
#include "gallery/shots.h"

#include "app/root_app.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace orvane;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("build/gallery");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(outDir);
    // Nothing the gallery does may touch the user's own settings.
    QTemporaryDir home;
    platform::SettingsStore::setInstance(
        std::make_unique<platform::JsonSettingsStore>(home.filePath("settings.json")));
    ui::Theme::instance().install();
    ui::AppScrollBehavior::install();

    gallery::addAllShots();
    int written = 0;
    for (const gallery::Shot& shot : gallery::shots()) {
        if (!only.isEmpty() && !shot.name.contains(only))
            continue;
        for (bool dark : {false, true}) {
            std::unique_ptr<ui::AppFrame> frame =
                gallery::openShot(shot, dark, ui::TextSizeStep::standard);
            const QString base =
                QString("%1/%2_%3").arg(outDir, shot.name, dark ? "dark" : "light");
            frame->grab().save(base + ".png");
            ++written;
            if (shot.popup) {
                // The callback may open the menu itself, so it runs after the window is grabbed.
                // Null means no second picture.
                if (QWidget* popup = shot.popup()) {
                    popup->grab().save(base + "_popup.png");
                    popup->close();
                }
            }
            // The wait lets deferred deletions run, such as that of a popup that deletes itself on
            // close.
            frame.reset();
            QTest::qWait(10);
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(outDir));
    return 0;
}
