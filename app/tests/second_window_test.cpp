// A second window on what one window already edits is refused with a sentence: both would keep
// their own draft of it, and the later writer would silently drop the other's change.
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_video_editor_advanced/open_media_editor.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QTest>
#include <functional>

using namespace orvane;
using orvane::testing::spinUntil;

namespace {

// One program window with a navigator of its own. The start page lies at the bottom of the stack,
// so any other page on top counts as an open editor.
struct Window {
    ui::AppFrame frame;
    QWidget* start = nullptr;
    bool ended = false;

    Window() {
        frame.resize(900, 700);
        frame.show();
        // The builder also records the page it makes, because editing() compares the top page with
        // exactly this pointer.
        frame.navigator()->pushRoute([this] { return start = new QWidget; });
    }
    bool editing() const { return frame.navigator()->topPage() != start; }
};

// Marks the window once its opening has finished, whether refused or closed. QCoro tasks start at
// once and go on when the returned task is dropped, so callers need not keep it; the window,
// however, must outlive the coroutine that writes to it.
QCoro::Task<> run(QCoro::Task<> opening, Window* window) {
    co_await std::move(opening);
    window->ended = true;
}

// Throws the edit result away, so that the video editor's opening fits the same Opener type as the
// timeline's.
QCoro::Task<> drop(QCoro::Task<std::optional<edit::EditResult<QString>>> opening) {
    co_await std::move(opening);
}

using Opener = std::function<QCoro::Task<>(const QWidget*)>;

} // namespace

Q_DECLARE_METATYPE(Opener)

class SecondWindowTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString video;

private slots:
    void initTestCase() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        ui::ModalEntry::setAnimationsEnabled(false);
        const QString dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "clip.mp4", 1.0);
        QVERIFY(!video.isEmpty());
    }

    void theSecondWindowIsRefusedUntilTheFirstCloses_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("sentence");
        // initTestCase has already made the clip when this runs. The path is captured by value
        // because the opener is called after this function has returned.
        const QString path = video;
        QTest::newRow("simple video editor") << Opener([path](const QWidget* context) {
            return drop(video::editVideo(context, path));
        }) << "This video is open in another window.";
        QTest::newRow("timeline") << Opener([](const QWidget* context) {
            return timeline::openMediaEditor(context);
        }) << "The timeline is open in another window.";
    }
    void theSecondWindowIsRefusedUntilTheFirstCloses() {
        QFETCH(Opener, open);
        QFETCH(QString, sentence);
        Window first;
        run(open(first.frame.navigator()), &first);
        QVERIFY(spinUntil([&] { return first.editing(); }, 5000));

        Window second;
        run(open(second.frame.navigator()), &second);
        // A refused opening finishes by itself, without a page ever staying on top.
        QVERIFY(spinUntil([&] { return second.ended; }, 5000));
        QVERIFY(!second.editing());
        QCOMPARE(ui::NotificationBar::shownText(), sentence);
        // The sentence has to appear in the window that was refused, not in the one already
        // editing.
        QVERIFY(ui::NotificationBar::shownBanner() &&
                ui::NotificationBar::shownBanner()->window() == &second.frame);
        QVERIFY(!first.ended && first.editing());

        // Once the first window has left it, the second opens it.
        first.frame.navigator()->pop(first.frame.navigator()->topPage());
        QVERIFY(spinUntil([&] { return first.ended; }, 10000));
        // Still true from the refusal; left so, the last wait below would pass at once.
        second.ended = false;
        run(open(second.frame.navigator()), &second);
        QVERIFY(spinUntil([&] { return second.editing(); }, 5000));
        second.frame.navigator()->pop(second.frame.navigator()->topPage());
        // Waits for the coroutine, not just the page, since it writes to this window before the
        // window is destroyed.
        QVERIFY(spinUntil([&] { return second.ended; }, 10000));
    }
};

QTEST_MAIN(SecondWindowTest)

#include "second_window_test.moc"
