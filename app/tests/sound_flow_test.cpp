/*
 * Drives the home screen's sound card from choosing a file to the stored result, through the real
 * editor page. Each test queues an answer in the harness's chooser or drops a file, waits until
 * the editor has opened, edits, and then checks the banner and the Music folder. Work runs
 * asynchronously, so each step waits on a flag: the editor's for opening and for tools, the home
 * screen's for the whole flow. The harness is opened anew for each test, while the isolated
 * environment and the source folder last for the whole class, so stored files carry over.
 */
#include "app/editor_home.h"
#include "app/root_app.h"
#include "app/tests/home_harness.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/photo_library.h"
#include "orvane_ui/look.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/show_in_folder.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvane;
using orvane::testing::spinUntil;

class SoundFlowTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;

    app::EditorHome* home() const { return harness.home(); }
    void tapSoundCard() { harness.tapCard("Edit a sound"); }
    // Null while another page is on top, which is why the waits test the pointer before asking
    // whether it is still opening. It is looked up afresh on each call, as the page on top changes
    // during a test.
    audio::AudioEditPage* editor() const {
        return qobject_cast<audio::AudioEditPage*>(harness.top());
    }

private slots:
    void init() { harness.open(env.path("settings.json"), {1100, 800}); }
    void cleanup() { harness.close(); }

    // No answer is queued for the chooser here, which stands for the user closing the picker. The
    // flow must still end and leave the home screen free.
    void cancellingThePickerSaysNothing() {
        tapSoundCard();
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        QCOMPARE(harness.chooser().asked().size(), 1);
        const platform::FileTypeGroup group = harness.chooser().asked().first();
        QCOMPARE(group.label, QString("Sounds"));
        QCOMPARE(group.mimeTypes, QStringList{"audio/*"});
        QCOMPARE(group.extensions, platform::FileTypes::sounds().extensions);
        // Checked apart from the shared list above: if this extension were dropped from that list,
        // the comparison alone would still pass.
        QVERIFY(group.extensions.contains("oga"));
        QCOMPARE(group.title, QString("Open a sound"));
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }

    // Named after the source, a second one beside it, and the banner says which and where.
    void anEditedSoundIsSavedToTheMusicFolder() {
        const QString source = orvane::testing::makeTone(media.path(), "birdsong.wav", 1.5, 2);
        const QDir music(media::FolderPhotoLibrary::folderOf("Music/Orvane"));
        QStringList shown;
        // Records the file instead of opening a file manager. The callback refers to a local list,
        // so it is taken out again before the test ends.
        ui::setFolderOpener([&](const QString&, const QString& file) { shown << file; });
        const QStringList workBefore = QDir(ffmpeg::workFolder()).entryList(QDir::Files);
        // The same source goes through twice: the first pass takes the plain name, the second
        // finds it taken and gets the number. The stored file is an m4a although the source is a
        // WAV.
        for (const QString expected : {"birdsong.m4a", "birdsong (2).m4a"}) {
            harness.chooser().answer(source);
            app::EditorHome* start = home();
            tapSoundCard();
            QVERIFY(spinUntil([&] { return editor() && !editor()->isOpening(); }, 30000));
            QVERIFY(editor()->toolLabels().contains("Split at the play line"));
            editor()->select(audio::TimeSpan{audio::TimeMs(0), audio::TimeMs(500)});
            editor()->useTool(audio::ToolId::deleteSpan);
            QVERIFY(spinUntil([&] { return !editor()->busy(); }, 30000));
            editor()->done();
            // The home screen's flag covers the whole flow, storing included, so the banner and
            // the file can be checked as soon as it clears.
            QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
            QCOMPARE(ui::NotificationBar::shownText(),
                     QString("Saved to your sounds: %1.").arg(expected));
            QVERIFY(music.exists(expected));
            auto* banner = qobject_cast<ui::OverlayBanner*>(ui::NotificationBar::shownBanner());
            QVERIFY(banner && banner->actionButton());
            QCOMPARE(banner->actionButton()->text(), QString("Show in folder"));
            banner->actionButton()->click();
            QCOMPARE(shown.last(), music.filePath(expected));
            // Stored, the finished sound in the work folder has done its part.
            QCOMPARE(QDir(ffmpeg::workFolder()).entryList(QDir::Files), workBefore);
        }
        ui::setFolderOpener({});
        // Counts the whole folder, not just this test's files. Qt Test runs the slots in the order
        // they are declared, and the one before this stores nothing; a saving test placed ahead of
        // it would upset the count.
        QCOMPARE(music.entryList(QDir::Files).size(), 2);
    }

    // By hand, as a desktop user goes: a WAV dropped on the home screen, zoomed to its samples,
    // 0.250 to 0.500 typed as the selection, Delete, Ctrl+S.
    void dropZoomTypeDeleteSave() {
        const QString source = orvane::testing::makeTone(media.path(), "by hand.wav", 2.0, 2);
        app::EditorHome* start = home();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(source)});
        // The events go straight to the widget, without the window system, so the test itself
        // keeps the order of a real drag: enter first, then drop. Both point to the same data,
        // which has to stay alive until the drop is handled.
        QDragEnterEvent enter(start->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(start, &enter);
        QDropEvent drop(start->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(start, &drop);
        QVERIFY(spinUntil([&] { return editor() && !editor()->isOpening(); }, 30000));
        audio::AudioEditPage* page = editor();
        QApplication::setActiveWindow(page->window());
        // This is the number of peaks read from the sound before the edit, and it serves only to
        // show below that there was something to cut.
        const qint64 framesBefore =
            audio::SoundWav::readNow(page->state().history.current()).peaks.size();
        // A view of 20 ms, 882 frames at 44.1 kHz, is close enough for the waveform to show single
        // samples. They arrive later than the view changes, hence the wait.
        page->setView({audio::TimeMs(240), audio::TimeMs(260)});
        QVERIFY(spinUntil([&] { return page->waveform()->samples() != nullptr; }));
        page->typeSelection();
        // The boxes are looked up by object name from the window, as they belong to the typing
        // dialog and not necessarily to the page.
        auto* from = page->window()->findChild<QDoubleSpinBox*>("start");
        auto* to = page->window()->findChild<QDoubleSpinBox*>("end");
        QVERIFY(from && to);
        from->setValue(0.250);
        to->setValue(0.500);
        for (QPushButton* b : page->window()->findChildren<QPushButton*>())
            if (b->text() == "Apply" && b->isVisible())
                b->click();
        QVERIFY(spinUntil([&] { return page->state().view.selection.has_value(); }));
        QTest::keyClick(page->waveform(), Qt::Key_Delete);
        // Two entries are the sound as opened and the sound after the cut.
        QVERIFY(spinUntil([&] { return page->state().history.entries().size() == 2; }, 30000));
        QVERIFY(spinUntil([&] { return !page->busy(); }, 30000));
        // The new entry holds exactly 0.250 s (11025 frames at 44.1 kHz) fewer.
        const QString edited = page->state().history.current();
        QFile wav(edited);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        // The size difference in bytes is divided by 4 bytes a frame, as in 16-bit stereo: 44100
        // bytes fewer make 11025 frames. Headers of equal length cancel out in the subtraction.
        const qint64 removed =
            (QFileInfo(page->state().history.entries().first()).size() - QFileInfo(edited).size()) /
            4;
        QCOMPARE(removed, qint64(11025));
        QVERIFY(framesBefore > 0);
        // The shortcut finishes the edit as Done does, so from here on the test asks the home
        // screen and no longer touches the page.
        QTest::keyClick(page->waveform(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 30000));
        QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your sounds: by hand.m4a."));
    }

    void aPartKeptAsNewIsNamedAfterTheSource() {
        const QStringList workBefore = QDir(ffmpeg::workFolder()).entryList(QDir::Files);
        harness.chooser().answer(orvane::testing::makeTone(media.path(), "birdsong.wav", 1.5, 2));
        tapSoundCard();
        QVERIFY(spinUntil([&] { return editor() && !editor()->isOpening(); }, 30000));
        editor()->select(audio::TimeSpan{audio::TimeMs(200), audio::TimeMs(900)});
        editor()->useTool(audio::ToolId::selectionAsNew);
        // Keeping a part leaves the editor open, so its own flag is awaited rather than the home
        // screen's; cleanup closes the rest.
        QVERIFY(spinUntil([&] { return !editor()->busy(); }, 30000));
        const QDir music(media::FolderPhotoLibrary::folderOf("Music/Orvane"));
        // The part gets a suffix of its own, and on failure the message lists what the folder
        // holds instead.
        QVERIFY2(music.exists("birdsong (part).m4a"),
                 qPrintable(music.entryList(QDir::Files).join(", ")));
        QCOMPARE(QDir(ffmpeg::workFolder()).entryList(QDir::Files), workBefore);
    }
};

QTEST_MAIN(SoundFlowTest)
#include "sound_flow_test.moc"
