/*
 * Drives the home screen's video card end to end, with a prepared answer standing in for the
 * user's choice in the file dialog. Each test opens a new home page through the harness, taps the
 * card and spins the event loop until the page is no longer busy. It then checks what the user
 * would see and what is left on disk: the notice, the stored video, the work folder and the draft.
 * Test slots share one object, so files stored by one test are still there for the next.
 */
#include "app/editor_home.h"
#include "app/root_app.h"
#include "app/tests/home_harness.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/photo_library.h"
#include "orvane_ui/look.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::spinUntil;

// The home screen's video card from the picker to the user's Videos folder.
class VideoFlowTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;

    app::EditorHome* home() const { return harness.home(); }
    void tapVideoCard() { harness.tapCard("Edit a video"); }
    video::VideoEditPage* editor() const {
        return qobject_cast<video::VideoEditPage*>(harness.top());
    }
    // Picks `clip`, trims it to 0.5..2 s in the editor and taps Done.
    app::EditorHome* editAndFinish(const QString& clip) {
        harness.chooser().answer(clip);
        app::EditorHome* start = home();
        tapVideoCard();
        // The page can be on top before its clip has opened, so both are awaited; a timeout gives
        // nullptr, which callers must check.
        if (!spinUntil([&] { return editor() && editor()->isOpen(); }, 30000))
            return nullptr;
        editor()->moveTrim(video::TimeSpan{500ms, 2000ms});
        // Asked for before Done, so the later draft checks do not depend on the editor having kept
        // one by itself.
        editor()->keepDraft();
        editor()->done();
        return start;
    }
    static std::optional<orvane::media::DraftDocument> draftFor(const QString& source) {
        return orvane::testing::await(
            orvane::media::MediaDrafts::instance().load(video::kVideoEditor, source));
    }

private slots:
    void init() {
        ui::ModalEntry::setAnimationsEnabled(false);
        harness.open(env.path("settings.json"), {1000, 800});
    }
    void cleanup() { harness.close(); }

    void cancellingThePickerSaysNothing() {
        tapVideoCard();
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        QCOMPARE(harness.chooser().asked().size(), 1);
        QCOMPARE(harness.chooser().asked().first().label, QString("Videos"));
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }

    // Named after the source, a second one beside it; what was stored is what was trimmed, and
    // the editor's file in the work folder is gone once it is stored.
    void anEditedVideoEndsInTheVideosFolder() {
        const QString clip = orvane::testing::makeVideo(media.path(), "holiday.mp4", 3.0);
        const QDir movies(media::FolderPhotoLibrary::folderOf("Movies/Orvane"));
        const QStringList workBefore = QDir(ffmpeg::workFolder()).entryList(QDir::Files);
        // Both rounds edit the same clip, so the second finds its name taken and must get "(2)"
        // instead of replacing the first.
        for (const QString expected : {"holiday (edited).mp4", "holiday (edited) (2).mp4"}) {
            app::EditorHome* start = editAndFinish(clip);
            QVERIFY(start);
            QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
            QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your videos."));
            QVERIFY2(movies.exists(expected), qPrintable(movies.entryList().join(", ")));
            const auto info = orvane::testing::await(
                ffmpeg::FFmpegRunner::instance().probe(movies.filePath(expected)));
            QVERIFY(info && info->duration);
            // 2000 ms - 500 ms leaves 1.5 s; the untrimmed 3 s clip would fail, while small
            // rounding to whole frames passes.
            QVERIFY(std::abs(info->duration->toDouble() - 1.5) < 0.1);
            QCOMPARE(QDir(ffmpeg::workFolder()).entryList(QDir::Files), workBefore);
            // Polled because the flow calls stored() without awaiting it; the next round also
            // needs the old draft gone before it reopens the clip.
            QVERIFY(spinUntil([&] { return !draftFor(clip); }));
        }
        QCOMPARE(movies.entryList(QDir::Files).size(), 2);
    }

    // A failing saveToGallery throws out of videoFlowFor before stored() is reached, so the draft
    // survives.
    void aFailedSaveKeepsTheDraft() {
        // A file where the Videos folder should be: storing fails for real.
        const QString folder = media::FolderPhotoLibrary::folderOf("Movies/Orvane");
        // The parent must exist and any folder left by an earlier test must go, or the blocking
        // file could not be created.
        QDir().mkpath(QFileInfo(folder).path());
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QString clip = orvane::testing::makeVideo(media.path(), "kept.mp4", 3.0);
        app::EditorHome* start = editAndFinish(clip);
        QVERIFY(start);
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
        QVERIFY(ui::NotificationBar::shownText().startsWith("That did not work: "));
        const auto draft = draftFor(clip);
        QVERIFY(draft);
        QCOMPARE((*draft)["start"].get<double>(), 500.0);
        // Frees the path again, as the environment outlives this test.
        QFile::remove(folder);
    }
};

QTEST_MAIN(VideoFlowTest)
#include "video_flow_test.moc"
