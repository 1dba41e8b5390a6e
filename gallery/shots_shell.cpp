// The home screen, the settings screen, the app bar at three widths, a banner, fold cards.
#include "gallery/shots.h"

#include "app/editor_home.h"
#include "app/settings_page.h"
#include "gallery/dialog_shots.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/fold_card.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/text_size_card.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::gallery {
namespace {

// Null when the top page is not the home screen, so call it before a shot pushes a page.
app::EditorHome* homeOf(ui::AppFrame& frame) {
    return qobject_cast<app::EditorHome*>(frame.navigator()->topPage());
}

// A flow that never ends within the picture, to show the busy state.
QCoro::Task<> neverEnding() {
    // The object lives in the suspended coroutine and nothing renames it, so the awaited signal
    // does not come and the task stays unfinished until it is destroyed.
    QObject never;
    co_await qCoro(&never, &QObject::objectNameChanged);
}

void openSettings(ui::AppFrame& frame, ui::TextSizeStep size) {
    // Replaces the size that openShot set, and does so before the page is built. It is not
    // restored here: openShot sets the size again for the next window.
    ui::TextSize::set(size);
    frame.navigator()->pushRoute([] { return new app::SettingsPage; }, {"/settings"});
    auto* card = frame.navigator()->topPage()->findChild<ui::TextSizeCard*>();
    // The signal is sent as if the card's header had been clicked. It flips the card, so sending
    // it to one that is already open would close it.
    if (!card->isOpen())
        emit card->toggled();
}

// The bar gets a fixed width inside a wider window, so its layout at 600, 300 or 150 px can be
// pictured without shrinking the window itself.
void pageWithBar(ui::AppFrame& frame, int width) {
    frame.navigator()->pushRoute([] { return new QWidget; });
    frame.navigator()->pushRoute([width] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        std::vector<ui::BarItem> actions;
        actions.push_back(ui::BarAction{ui::Icon::folder, "Open a file", [] {}});
        auto* done = new ui::OrvaneBarConfirm("Done", ui::Icon::check, [] {});
        actions.push_back(done);
        auto* bar = new ui::OrvaneAppBar("Trim and mute the holiday video", true, actions);
        bar->setFixedWidth(width);
        column->addWidget(bar, 0, Qt::AlignLeft);
        auto* note = new QLabel(QString("The bar above is %1 px wide.").arg(width));
        note->setContentsMargins(16, 16, 16, 16);
        column->addWidget(note);
        column->addStretch(1);
        return page;
    });
}

QWidget* openMoreMenu(ui::AppFrame* frame) {
    auto* bar = frame->navigator()->topPage()->findChild<ui::OrvaneAppBar*>();
    // A hidden button has no menu to show, and null tells the gallery to save no popup picture.
    if (!bar || !bar->moreButton()->isVisible())
        return nullptr;
    QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
    QTest::qWait(50);
    // The menu is a window of its own, not a child to search for in the page, so after 50 ms to
    // appear it is found as the application's active popup.
    return QApplication::activePopupWidget();
}

// A popup callback takes no arguments, so the shot's prepare step leaves its window here for it.
// The pointer is good only while that window lives, from prepare until the gallery resets the
// frame, and each shot that uses it must set it first.
ui::AppFrame* g_frame = nullptr;

// The keyboard's way into the bar: the window active, Tab moved onto the first action.
void focusFirstAction(ui::AppFrame& frame) {
    frame.activateWindow();
    // Keyboard focus belongs to the active window. Where the platform does not activate this one
    // within 1 s, the picture is taken without the focus mark.
    if (!QTest::qWaitForWindowActive(&frame, 1000))
        return;
    auto* bar = frame.navigator()->topPage()->findChild<ui::OrvaneAppBar*>();
    // The name is the one that pageWithBar gives its action, so the two must stay the same. The
    // Tab reason makes the focus count as coming from the keys rather than from a click.
    for (auto* button : bar->findChildren<QToolButton*>())
        if (button->isVisible() && button->accessibleName() == "Open a file")
            button->setFocus(Qt::TabFocusReason);
}

// The "More" menu opened from the keys, its first row reached with Down.
QWidget* openMoreMenuByKeys(ui::AppFrame* frame) {
    auto* bar = frame->navigator()->topPage()->findChild<ui::OrvaneAppBar*>();
    bar->moreButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->moreButton(), Qt::Key_Space);
    QTest::qWait(50);
    QWidget* menu = QApplication::activePopupWidget();
    if (menu) {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::qWait(50);
    }
    return menu;
}

} // namespace

void addDialogShots() {
    // Each shot takes its name, and so its file name, from the table in dialog_shots.h; a new row
    // there adds a picture without a change here. The state is copied into the callback, which
    // runs long after the loop.
    for (const ui::DialogShotInfo& info : ui::dialogShots) {
        addShot({info.name, 900, 640,
                 [shot = info.shot](ui::AppFrame& f) { ui::showDialogShot(f, shot); }});
    }
}

void addShellShots() {
    addShot({"home", 1280, 720, [](ui::AppFrame&) {}});
    addShot({"home_busy", 1280, 720, [](ui::AppFrame& f) {
                 // The flow is handed over as a function, and the home page counts as busy for as
                 // long as it runs, which here is until the window goes away.
                 orvane::edit::startOwned(nullptr, "gallery", homeOf(f)->run(neverEnding));
             }});
    addShot({"home_banner", 1280, 720, [](ui::AppFrame& f) {
                 homeOf(f)->say("That did not work: This editor is not available yet.");
             }});
    addShot({"home_narrow", 200, 720, [](ui::AppFrame&) {}});
    addShot({"settings_text_size_standard", 1280, 900,
             [](ui::AppFrame& f) { openSettings(f, ui::TextSizeStep::standard); }});
    addShot({"settings_text_size_largest", 1280, 1100,
             [](ui::AppFrame& f) { openSettings(f, ui::TextSizeStep::largest); }});
    for (int width : {600, 300}) {
        addShot({QString("app_bar_%1").arg(width), 640, 200,
                 [width](ui::AppFrame& f) { pageWithBar(f, width); }});
    }
    addShot({"app_bar_150", 640, 300,
             [](ui::AppFrame& f) {
                 g_frame = &f;
                 pageWithBar(f, 150);
             },
             [] { return openMoreMenu(g_frame); }});
    addShot({"app_bar_focus", 640, 200, [](ui::AppFrame& f) {
                 pageWithBar(f, 600);
                 focusFirstAction(f);
             }});
    addShot({"app_bar_more_keys", 640, 300,
             [](ui::AppFrame& f) {
                 g_frame = &f;
                 pageWithBar(f, 150);
             },
             [] { return openMoreMenuByKeys(g_frame); }});
    // The keys begin with "gallery." so that these cards do not share fold state with the
    // program's own.
    addShot({"fold_cards", 640, 360, [](ui::AppFrame& f) {
                 f.navigator()->pushRoute([] {
                     auto* page = new QWidget;
                     auto* column = new QVBoxLayout(page);
                     column->setContentsMargins(12, 12, 12, 12);
                     auto* plain = new ui::OrvaneFoldCard("gallery.plain", ui::Icon::textSize,
                                                          "Text size", new QLabel("Body"));
                     plain->setSubtitle("Large");
                     auto* attention = new ui::OrvaneFoldCard("gallery.attention", ui::Icon::save,
                                                              "Saving", new QLabel("Body"));
                     attention->setSubtitle("The last save did not finish. Open the card to "
                                            "see what happened and try again.");
                     attention->setAttention(true);
                     column->addWidget(plain);
                     column->addSpacing(8);
                     column->addWidget(attention);
                     column->addStretch(1);
                     return page;
                 });
             }});
}

} // namespace orvane::gallery
