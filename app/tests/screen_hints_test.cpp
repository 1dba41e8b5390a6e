#include "app/editor_home.h"
#include "app/entry.h"
#include "app/settings_page.h"
#include "app/tests/home_harness.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/hints.h"
#include "orvane_ui/hold_loupe.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using orvane::testing::spinUntil;

namespace {

QStringList labels(const std::vector<ui::hints::Hint>& found) {
    QStringList out;
    for (const auto& h : found)
        out << h.label;
    return out;
}

// Presses the bar's own "Show hints" button, as the user would.
void pressShowHints(ui::OrvaneAppBar* bar) {
    for (auto* button : bar->findChildren<QToolButton*>())
        if (button->toolTip() == "Show hints" && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class ScreenHintsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;

private slots:
    void init() {
        ui::ModalEntry::setAnimationsEnabled(false);
        harness.open(env.path("settings.json"), {1100, 800});
    }
    void cleanup() { harness.close(); }

    void theProgramRunsInsideTheLoupe() {
        std::unique_ptr<QWidget> root = app::entry();
        auto* loupe = qobject_cast<ui::OrvaneHoldLoupe*>(root.get());
        QVERIFY(loupe);
        QVERIFY(loupe->child()->findChild<app::EditorHome*>());
        // With nothing focused the back key still reaches the program inside.
        auto* frame = qobject_cast<ui::AppFrame*>(loupe->child());
        QVERIFY(frame);
        root->resize(800, 600);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        frame->navigator()->pushRoute([] { return new app::SettingsPage; }, {"/settings"});
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QTest::keyClick(root->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(spinUntil([&] { return frame->navigator()->depth() == 1; }, 2000));
    }

    // The home screen: its two bar actions; not the hidden "More" button.
    void homeScreen() {
        app::EditorHome* home = harness.home();
        QTest::qWait(50);
        QCOMPARE(labels(ui::OrvaneHints::find(home)), QStringList({"Settings", "Show hints"}));
        pressShowHints(home->appBar());
        QWidget* shown = ui::OrvaneHints::shownOver(home);
        QVERIFY(shown);
        // A tap anywhere but a callout closes them.
        QTest::mouseClick(shown->findChildren<QWidget*>()[0], Qt::LeftButton, {}, {500, 500});
        QVERIFY(spinUntil([&] { return !ui::OrvaneHints::shownOver(home); }, 2000));
    }

    // F1, the desktop's help key, shows the hints of whatever page is on top, wherever the
    // focus is; Escape closes them again.
    void f1ShowsTheHintsOfEveryScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("home") << "home";
        QTest::newRow("settings") << "settings";
    }
    void f1ShowsTheHintsOfEveryScreen() {
        QFETCH(QString, screen);
        QWidget* window = harness.home()->window();
        auto* frame = window->findChild<ui::AppFrame*>();
        if (!frame)
            frame = qobject_cast<ui::AppFrame*>(window);
        QVERIFY(frame);
        if (screen == "settings")
            frame->navigator()->pushRoute([] { return new app::SettingsPage; }, {"/settings"});
        QTest::qWait(50);
        QWidget* page = frame->navigator()->topPage();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_F1);
        QVERIFY(spinUntil([&] { return ui::OrvaneHints::shownOver(page) != nullptr; }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return !ui::OrvaneHints::shownOver(page); }, 2000));
        QCOMPARE(frame->navigator()->topPage(), page);
    }

    // The sound editor: the bar with its title, the selection's times, the play button that
    // says what it plays and the view buttons; the sliders inside closed cards are hidden and
    // not labelled.
    void soundEditor() {
        harness.chooser().answer(orvane::testing::makeTone(media.path(), "birdsong.wav", 1.5, 1));
        harness.tapCard("Edit a sound");
        auto editor = [&] { return qobject_cast<audio::AudioEditPage*>(harness.top()); };
        QVERIFY(spinUntil([&] { return editor() && !editor()->isOpening(); }, 30000));
        editor()->select(audio::TimeSpan{audio::TimeMs(200), audio::TimeMs(900)});
        QTest::qWait(50);
        const QStringList found = labels(ui::OrvaneHints::find(editor()));
        QCOMPARE(found, QStringList({"Back", "Forward", "Edit sound", "Undo", "Redo", "Show hints",
                                     "Type the selection's start and end", "Play the selection",
                                     "Zoom out (Ctrl+-)", "Zoom in (Ctrl++)", "Select none",
                                     "Spectrogram", "Type the selection's start and end"}));
        ui::OrvaneAppBar* bar = editor()->appBar();
        pressShowHints(bar);
        QVERIFY(ui::OrvaneHints::shownOver(editor()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return !ui::OrvaneHints::shownOver(editor()); }, 2000));
        QVERIFY(editor()); // Escape closed the hints, not the editor
    }
};

QTEST_MAIN(ScreenHintsTest)
#include "screen_hints_test.moc"
