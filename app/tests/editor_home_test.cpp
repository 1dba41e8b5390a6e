/*
 * Drives the real root window with its home and settings pages, and checks them through what they
 * show and what they store. Each test gets a new window, starts something on the home page and
 * spins the event loop until the state it expects appears, since flows and page changes finish
 * later than the call that starts them. Flows made of small lambdas stand in where an editor would
 * only be in the way.
 */
#include "app/editor_home.h"
#include "app/root_app.h"
#include "app/settings_page.h"
#include "orvane_edit/signal_wait.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/video_format.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/look.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/show_in_folder.h"
#include "orvane_ui/text_size_card.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using orvane::testing::spinUntil;

// A flow that waits until the test lets it finish.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class EditorHomeTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Declared after env, so it is destroyed first and the window never outlives its environment.
    std::unique_ptr<app::OrvanePlexaMediaEditorApp> root;

    // Null whenever another page is on top. The tests use that as the sign that a page has closed,
    // and must not follow the pointer before then.
    app::EditorHome* home() const {
        return qobject_cast<app::EditorHome*>(root->navigator()->topPage());
    }

private slots:
    // Runs before each test and each data row. The store is replaced before the window is made, so
    // the pages read their settings from the test's own folder.
    void init() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        root = std::make_unique<app::OrvanePlexaMediaEditorApp>();
        root->resize(1280, 720);
        root->show();
    }
    void cleanup() { root.reset(); }

    void showsTheFourCardsInOrder() {
        QStringList titles;
        for (ui::OrvaneCard* card : home()->cards())
            titles << card->accessibleName();
        QCOMPARE(titles, QStringList({"Edit a video", "Edit a photo", "Edit a sound",
                                      "Advanced video editor"}));
        QCOMPARE(home()->appBar()->title(), QString("Media Editor"));
        QCOMPARE(home()->appBar()->shownLabels(), QStringList({"Settings", "Show hints"}));
        QVERIFY(!home()->appBar()->navButtons());
    }

    // The flow holds gate and started by reference, so the test must not return before the flow
    // has ended; the wait for busy to clear sees to that.
    void runsOneFlowAtATime() {
        Gate gate;
        int started = 0;
        auto flow = [&]() -> QCoro::Task<> {
            ++started;
            auto opening = orvane::edit::untilSignal(&gate, &Gate::opened);
            co_await opening;
        };
        // The task runs at once up to its first wait, so the busy flag can be checked on the very
        // next line.
        home()->run(flow);
        QVERIFY(home()->state().busy);
        QVERIFY(!home()->cards().front()->isTappable());
        home()->run(flow); // returns at once: nothing runs
        // Emitted by hand because the card takes no taps now. run() has to refuse it before the
        // video flow can begin.
        emit home()->cards().front()->tapped();
        QCOMPARE(started, 1);

        // Settings still opens while busy.
        QToolButton* settings = nullptr;
        for (auto* b : home()->appBar()->findChildren<QToolButton*>())
            if (b->toolTip() == "Settings")
                settings = b;
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            return qobject_cast<app::SettingsPage*>(root->navigator()->topPage()) != nullptr;
        }));
        root->navigator()->pop(root->navigator()->topPage());
        QVERIFY(spinUntil([&] { return home() != nullptr; }));

        // Lets the waiting flow go on to its end. The page clears its flag only after that, hence
        // the spin.
        emit gate.opened();
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        QVERIFY(home()->cards().front()->isTappable());
        QCOMPARE(started, 1);
    }

    void aFailingFlowIsReportedAndTheHomeStaysUsable() {
        home()->run([]() -> QCoro::Task<> {
            // The co_return below is never reached, but it makes the lambda a coroutine: the
            // exception lands in the task and is not thrown at the caller.
            throw ffmpeg::CameraMediaException("Could not save the sound.");
            co_return;
        });
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("That did not work: Could not save the sound."));
    }

    void theTimelineCardOpensItsEditorAndSaysNothingAfter() {
        // A message left by an earlier test may still be showing, and would spoil the check for an
        // empty bar at the end.
        QVERIFY(spinUntil([&] { return ui::NotificationBar::shownText().isEmpty(); }, 8000));
        QTest::mouseClick(home()->cards()[3], Qt::LeftButton); // the timeline card
        auto editor = [&] {
            QWidget* top = root->navigator()->topPage();
            // The class name includes its namespace, so only its end is compared.
            return top && QByteArray(top->metaObject()->className()).endsWith("MediaEditPage");
        };
        QVERIFY(spinUntil(editor));
        root->navigator()->maybePop(root->navigator()->topPage());
        QVERIFY(spinUntil([&] { return home() != nullptr; }));
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        // Something that should not appear cannot be waited for, so a late message gets a short
        // while to show itself.
        QTest::qWait(50);
        QCOMPARE(ui::NotificationBar::shownText(), QString());
    }

    // Only a stored "mpeg4" gives the fast format. A missing key and a value such as "vp9" both
    // fall back to H.264.
    void theVideoFormatIsChosenAndKept_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("h264");
        QTest::newRow("a new user") << QVariant() << true;
        QTest::newRow("MPEG-4 chosen before") << QVariant(QString("mpeg4")) << false;
        QTest::newRow("H.264 chosen before") << QVariant(QString("h264")) << true;
        QTest::newRow("a value of no format") << QVariant(QString("vp9")) << true;
    }
    void theVideoFormatIsChosenAndKept() {
        QFETCH(QVariant, stored);
        QFETCH(bool, h264);
        // Each row is a user of its own: a settings file without the key is a new user.
        platform::SettingsStore::setInstance(std::make_unique<platform::JsonSettingsStore>(
            env.path(QString("format-%1.json").arg(QTest::currentDataTag()))));
        if (stored.isValid())
            platform::SettingsStore::instance().write(media::VideoFormatChoice::key, stored);
        // Called by hand, since the store was replaced after the window had been made.
        media::VideoFormatChoice::apply();
        QCOMPARE(ffmpeg::videoFormat(),
                 h264 ? ffmpeg::VideoFormat::h264 : ffmpeg::VideoFormat::fastMpeg4);

        home()->openSettings();
        QVERIFY(spinUntil([&] {
            return qobject_cast<app::SettingsPage*>(root->navigator()->topPage()) != nullptr;
        }));
        auto* card = root->navigator()->topPage()->findChild<app::VideoFormatCard*>();
        QVERIFY(card);
        QCOMPARE(card->everywhereButton()->isChecked(), h264);
        QCOMPARE(card->fastButton()->isChecked(), !h264);
        QCOMPARE(card->everywhereButton()->text(), QString("Plays everywhere (H.264)"));
        // Opening the settings writes nothing: the stored choice is the user's alone.
        QCOMPARE(platform::SettingsStore::instance().read(media::VideoFormatChoice::key),
                 stored.isValid() ? std::optional<QVariant>(stored) : std::nullopt);

        card->fastButton()->click();
        // With MPEG-4 chosen there is a single set of encoder options and nothing to fall back on.
        QCOMPARE(ffmpeg::encoderOptionSets().size(), size_t(1));
        QCOMPARE(media::VideoFormatChoice::read(), ffmpeg::VideoFormat::fastMpeg4);
        card->everywhereButton()->click();
        QCOMPARE(ffmpeg::videoFormat(), ffmpeg::VideoFormat::h264);
        QCOMPARE(platform::SettingsStore::instance().read(media::VideoFormatChoice::key),
                 std::optional<QVariant>(QString("h264")));
        // H.264 goes first; MPEG-4 stays behind it for a build without libx264.
        const auto sets = ffmpeg::encoderOptionSets();
        QCOMPARE(sets.size(), size_t(2));
        QVERIFY(sets.front().contains("libx264") && sets.back().contains("mpeg4"));
        root->navigator()->maybePop(root->navigator()->topPage());
        QVERIFY(spinUntil([&] { return home() != nullptr; }));
    }

    void settingsShowsTheTwoCardsAndKeepsTheirFoldState() {
        // Returns once the settings page is on top, so the caller can search it straight away.
        auto open = [&] {
            home()->openSettings();
            QVERIFY(spinUntil([&] {
                return qobject_cast<app::SettingsPage*>(root->navigator()->topPage()) != nullptr;
            }));
        };
        open();
        auto* page = root->navigator()->topPage();
        auto* textSize = page->findChild<ui::TextSizeCard*>();
        QVERIFY(textSize);
        // The saving card tells where finished work goes and opens each folder.
        auto* saving = page->findChild<app::SaveChoiceCard*>();
        QVERIFY(saving);
        QCOMPARE(saving->subtitle(), QString("Where finished files go"));
        QCOMPARE(saving->folders().size(), 3);
        // The folders come as videos, photos, sounds, so the last one is the music folder.
        QVERIFY(saving->folders()[0].endsWith("/Orvane") && saving->folders()[2].contains("Music"));
        QStringList opened;
        // Records the folders in place of opening them on the desktop. It refers to a local list,
        // so it is taken out again right after the clicks.
        ui::setFolderOpener([&](const QString& folder, const QString&) { opened << folder; });
        for (QPushButton* b : saving->openButtons())
            b->click();
        ui::setFolderOpener({});
        QCOMPARE(opened, saving->folders());
        QVERIFY(QFileInfo(opened.last()).isDir());
        // SaveChoiceCard and VideoFormatCard are two of the three counted here.
        QCOMPARE(page->findChildren<ui::OrvaneFoldCard*>().size(), 3);
        const bool wasOpen = textSize->isOpen();
        // Folds or unfolds the card as a user would. The page opened next is a new object, so the
        // changed state can only reach it from outside the old one.
        emit textSize->toggled();
        root->navigator()->maybePop(page);
        QVERIFY(spinUntil([&] { return home() != nullptr; }));
        open();
        QCOMPARE(root->navigator()->topPage()->findChild<ui::TextSizeCard*>()->isOpen(), !wasOpen);
    }
};

// Supplies main() with a QApplication. The .moc include is needed because classes with Q_OBJECT
// are defined in this source file.
QTEST_MAIN(EditorHomeTest)
#include "editor_home_test.moc"
