// Screen hints over the home screen, the sound editor and a crowded narrow window; the
// touch-hold loupe over a text field.
#include "gallery/shots.h"

#include "app/root_app.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/folds.h"
#include "orvane_ui/hints.h"
#include "orvane_ui/hold_loupe.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "testing/media_fixtures.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::gallery {
namespace {

// Shows the hints for the top page, so a shot must push its page before calling this. Without
// motion the picture need not wait for the callouts to arrive, and the 50 ms give a page just
// pushed time to be laid out before hints are placed around its controls. A page with no app bar
// gets no hints.
void showHints(ui::AppFrame& frame) {
    ui::ModalEntry::setAnimationsEnabled(false);
    QTest::qWait(50);
    QWidget* page = frame.navigator()->topPage();
    if (auto* bar = page->findChild<ui::OrvaneAppBar*>())
        orvane::edit::startOwned(nullptr, "gallery", ui::OrvaneHints::show(bar));
}

// The fold states are global and are written for both values of `cardsOpen`, before the page is
// built, so that what an earlier shot left open does not show here.
void openSoundEditor(ui::AppFrame& frame, bool cardsOpen = false) {
    for (const char* card : {"audio_edit.tools.edit", "audio_edit.tools.effects"})
        ui::OrvaneFolds::set(card, cardsOpen);
    // Both are static: the tone is made once, after its folder, and the folder is deleted only
    // when the program ends, after the pages that read from it. The lambda below can use `path`
    // without capturing it for the same reason.
    static QTemporaryDir dir;
    static const QString path = orvane::testing::makeTone(dir.path(), "hints.m4a", 4.0, 2);
    frame.navigator()->pushRoute(
        [] { return new audio::AudioEditPage(path, [](QString) -> QCoro::Task<> { co_return; }); });
    auto* page = qobject_cast<audio::AudioEditPage*>(frame.navigator()->topPage());
    QElapsedTimer t;
    t.start();
    // qWait keeps the event loop turning while the file loads, which a plain sleep would not. The
    // wait ends after 20 s at the latest.
    while (page->isOpening() && t.elapsed() < 20000)
        QTest::qWait(20);
    page->select(audio::TimeSpan{audio::TimeMs(1000), audio::TimeMs(2500)});
}

// The simple video editor: a page crowded with small controls.
void openVideoEditor(ui::AppFrame& frame) {
    static QTemporaryDir dir;
    static const QString path =
        orvane::testing::makeVideo(dir.path(), "hints.mp4", 3.0, true, 320, 180, 25);
    frame.navigator()->pushRoute([] { return new video::VideoEditPage(path); });
    auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
    QElapsedTimer t;
    t.start();
    // An error ends the wait too, so a video that cannot be opened does not hold up the gallery
    // for the full 20 s.
    while (!page->isOpen() && !page->state().error && t.elapsed() < 20000)
        QTest::qWait(20);
    QTest::qWait(300);
}

// A narrow window crowded with small controls: not all callouts find room.
void crowdedPage(ui::AppFrame& frame) {
    frame.navigator()->pushRoute([] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        std::vector<ui::BarItem> actions;
        actions.push_back(ui::BarAction{ui::Icon::folder, "Open a file", [] {}});
        actions.push_back(ui::BarAction{ui::Icon::save, "Save a copy", [] {}});
        column->addWidget(new ui::OrvaneAppBar("Tools", true, actions));
        auto* grid = new QGridLayout;
        grid->setContentsMargins(16, 16, 16, 16);
        const char* const tips[] = {"Cut the selection",
                                    "Copy the selection",
                                    "Paste at the play line",
                                    "Delete the selection",
                                    "Keep only the selection",
                                    "Put in silence",
                                    "Split at the play line",
                                    "Fade in",
                                    "Fade out",
                                    "Make it louder",
                                    "Take out noise",
                                    "Clearer voice",
                                    "Bass and treble",
                                    "Echo",
                                    "Speed",
                                    "Pitch",
                                    "Reverse",
                                    "Normalise",
                                    "Mono",
                                    "Trim the ends"};
        const ui::Icon icons[] = {ui::Icon::trash, ui::Icon::graphicEq, ui::Icon::audio,
                                  ui::Icon::timeline};
        // Five buttons to a row: i = 13 goes to row 2, column 3, with icon 13 % 4 = 1. At the 340
        // px of its shot the side margins leave 308 px, and five 48 px buttons take 240 of them,
        // so only 68 px remain for the gaps.
        for (int i = 0; i < 20; ++i) {
            auto* b = new QToolButton;
            b->setIcon(ui::makeIcon(icons[i % 4], ui::Ink::onSurfaceVariant));
            b->setIconSize(QSize(24, 24));
            b->setFixedSize(48, 48);
            b->setToolTip(tips[i]);
            grid->addWidget(b, i / 5, i % 5);
        }
        column->addLayout(grid);
        column->addStretch(1);
        return page;
    });
}

// The whole program inside the loupe, a finger held on a focused field with a selection and
// text on the clipboard. A window of its own: the gallery's frames have no loupe around them.
QWidget* loupeOverField(bool nearTop) {
    QGuiApplication::clipboard()->setText("beach");
    auto* root = new app::OrvanePlexaMediaEditorApp;
    auto* loupe = new ui::OrvaneHoldLoupe(root);
    // The gallery closes this window after grabbing it and does not delete it, so closing has to.
    loupe->setAttribute(Qt::WA_DeleteOnClose);
    root->navigator()->pushRoute([nearTop] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ui::OrvaneAppBar("Words on the video", true, {}));
        auto* body = new QVBoxLayout;
        // The top margin decides where the field lies in the 640 px high window: 24 keeps it just
        // under the bar, 260 moves it towards the middle.
        body->setContentsMargins(24, nearTop ? 24 : 260, 24, 24);
        body->addWidget(new QLabel("Caption"));
        auto* field = new QLineEdit("Summer on the beach, day one");
        field->setObjectName("caption");
        body->addWidget(field);
        body->addWidget(new QLabel("Hold a finger on the words to see them larger."));
        body->addStretch(1);
        column->addLayout(body, 1);
        return page;
    });
    loupe->resize(480, 640);
    loupe->show();
    QTest::qWait(50);
    auto* field = root->findChild<QLineEdit*>("caption");
    field->setFocus();
    // Counting from 0, index 10 is the t of "the", so the five characters selected are "the b".
    field->setSelection(10, 5);
    static QPointingDevice* finger = QTest::createTouchDevice();
    // The touch is sent to the loupe, so the point, a third along the field and halfway down, has
    // to be in the loupe's coordinates.
    const QPoint at = field->mapTo(loupe, QPoint(field->width() / 3, field->height() / 2));
    // Each touchEvent sequence is sent when its temporary object dies at the end of the statement,
    // so the press and the two moves arrive as separate events. There is no release: the finger is
    // still down when the window is grabbed.
    QTest::touchEvent(loupe, finger).press(0, at);
    QTest::qWait(700);
    QTest::touchEvent(loupe, finger).move(0, at + QPoint(4, 0));
    field->setSelection(10, 5); // the press put the cursor at the finger
    QTest::touchEvent(loupe, finger).move(0, at + QPoint(6, 0));
    QTest::qWait(200);
    return loupe;
}

} // namespace

void addHintsShots() {
    // Remembered so that the loop at the end changes only the shots added here.
    const std::size_t first = shots().size();
    addShot({"hints_home", 1280, 720, [](ui::AppFrame& f) { showHints(f); }});
    addShot({"hints_home_narrow", 360, 640, [](ui::AppFrame& f) { showHints(f); }});
    addShot({"hints_sound", 1100, 820, [](ui::AppFrame& f) {
                 openSoundEditor(f);
                 showHints(f);
             }});
    addShot({"hints_sound_crowded", 520, 700, [](ui::AppFrame& f) {
                 openSoundEditor(f, true);
                 showHints(f);
             }});
    addShot({"hints_crowded_narrow", 340, 560, [](ui::AppFrame& f) {
                 crowdedPage(f);
                 showHints(f);
             }});
    // The prepared window stays as it opened. The loupe is a window of its own, made by the popup
    // callback and saved under the name with _popup.
    addShot(
        {"loupe_text_field", 480, 640, [](ui::AppFrame&) {}, [] { return loupeOverField(true); }});
    addShot({"loupe_middle", 480, 640, [](ui::AppFrame&) {}, [] { return loupeOverField(false); }});
    addShot({"hints_video_narrow", 400, 720, [](ui::AppFrame& f) {
                 openVideoEditor(f);
                 showHints(f);
             }});
    for (std::size_t i = first; i < shots().size(); ++i)
        shots()[i].followsTextSize = false;
}

} // namespace orvane::gallery
