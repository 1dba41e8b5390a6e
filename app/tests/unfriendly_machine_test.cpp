// A machine that cannot keep what the user made: no sound device, the Music, Pictures and
// Videos folders unwritable, or the disk under them full. Every editor still opens and works;
// finishing ends in its sentence, the user's own files stay as they were and the draft still
// holds the work, so nothing made is lost.

#include "app/editor_home.h"
#include "app/root_app.h"
#include "app/tests/home_harness.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/photo_library.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "platform/image_editor/view/image_editor.h"
#include "platform/sound_engine/sound_engine.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::spinUntil;

namespace {

// Set by main: this process has mounts of its own, so a small disk mounted here vanishes with it.
bool ownMounts = false;

// How the user's folders are out of reach: a plain file where the folder should be (not
// writable even by root), or a full disk under it; or no room anywhere, the work folder
// included, once finishing starts.
enum Room { folderIsAFile, onFullDisk, noRoomLeft };

// From Done on, files of this process and of the ffmpeg it starts (limits are inherited) grow
// no further than this: every write of a sound, a video or a photo then fails with EFBIG as on
// a full disk, while a draft, a few hundred bytes, still fits. Needs no privileges, so it runs
// wherever the test runs.
constexpr rlim_t roomLeft = 4096;

void limitFileSizes(bool on) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = on ? std::min(roomLeft, limit.rlim_max) : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every file under `folder`, with its size.
QStringList filesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found << it.filePath() + " " + QString::number(it.fileInfo().size());
    }
    found.sort();
    return found;
}

} // namespace

class UnfriendlyMachineTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;
    QString fullDisk;      // the mounted full disk, or empty
    QStringList libraries; // the Music, Videos and Pictures folders, as the system names them

    app::EditorHome* home() const { return harness.home(); }
    template <typename Page> Page* top() const { return qobject_cast<Page*>(harness.top()); }
    template <typename T> T* shown() const {
        T* found = nullptr;
        spinUntil([&] {
            for (T* candidate : harness.top()->window()->findChildren<T*>())
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        });
        return found;
    }
    QPushButton* button(const QString& text, int timeoutMs) const {
        return harness.visibleButton(text, timeoutMs);
    }

    // A tmpfs of 1 MB with every block taken; empty when this machine will not mount one.
    QString mountFullDisk() {
        const QString at = env.path("full");
        QDir().mkpath(at);
        if (!ownMounts ||
            mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=1m") != 0)
            return {};
        for (const QString& library : libraries)
            QDir().mkpath(at + "/" + QFileInfo(library).fileName() + "/Orvane");
        QFile filler(at + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return {};
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return at;
    }

    // Puts each library folder out of reach: a plain file in its place, or a link to a folder
    // on the full disk.
    bool takeAwayRoom(int room) {
        for (const QString& library : libraries) {
            QDir(library).removeRecursively();
            if (room == noRoomLeft) {
                if (!QDir().mkpath(library))
                    return false;
            } else if (room == folderIsAFile) {
                QFile blocker(library);
                if (!blocker.open(QIODevice::WriteOnly))
                    return false;
            } else if (!QFile::link(fullDisk + "/" + QFileInfo(library).fileName(), library)) {
                return false;
            }
        }
        return true;
    }
    void giveBackRoom() {
        for (const QString& library : libraries) {
            QFile::remove(library);
            QDir().mkpath(library);
        }
    }

    // The sound editor on top, done opening its sound.
    bool soundEditorOpened() const {
        return spinUntil(
            [this] {
                return top<audio::AudioEditPage>() && !top<audio::AudioEditPage>()->isOpening();
            },
            60000);
    }

    static void forgetTimelineDraft() {
        await(media::MediaDrafts::instance().clear(QString::fromLatin1(timeline::draftEditor),
                                                   QString::fromLatin1(timeline::draftSource)));
    }

    // Where the timeline's export is saved: inside the blocked Videos folder.
    QString exportTarget() const { return libraries[1] + "/holiday.mp4"; }

private slots:
    void initTestCase() {
        ui::ModalEntry::setAnimationsEnabled(false);
        for (const QString relative : {"Music/Orvane", "Movies/Orvane", "Pictures/Orvane"})
            libraries << QFileInfo(media::FolderPhotoLibrary::folderOf(relative)).path();
        for (const QString& library : libraries)
            QVERIFY2(library.startsWith(env.root()), qPrintable(library));
        fullDisk = mountFullDisk();
    }
    void cleanupTestCase() {
        if (!fullDisk.isEmpty())
            umount2(QFile::encodeName(fullDisk).constData(), MNT_DETACH);
    }
    void init() { harness.open(env.path("settings.json"), {1100, 800}); }
    void cleanup() {
        limitFileSizes(false);
        harness.close();
        giveBackRoom();
    }

    void everyEditorKeepsItsWorkWhenSavingFails_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("room");
        for (const char* editor : {"sound", "video", "photo", "timeline"}) {
            QTest::addRow("%s, folder is a file", editor) << QString(editor) << int(folderIsAFile);
            QTest::addRow("%s, full disk", editor) << QString(editor) << int(onFullDisk);
            QTest::addRow("%s, no room left", editor) << QString(editor) << int(noRoomLeft);
        }
    }

    void everyEditorKeepsItsWorkWhenSavingFails() {
        QFETCH(QString, editor);
        QFETCH(int, room);
        if (room == onFullDisk && fullDisk.isEmpty())
            QSKIP("this machine cannot mount a small disk");
        QVERIFY(takeAwayRoom(room));
        const QStringList fullBefore = room == onFullDisk ? filesUnder(fullDisk) : QStringList();
        app::EditorHome* start = home();
        // Sources of their own per row: drafts are kept per source.
        const QString stem = editor + QString::number(room);
        // What the user is told: which folder, and why, in the words of the desktop.
        const auto why = [room](const QString& library) {
            return QString("%1/Orvane cannot be written: %2.")
                .arg(library, room == folderIsAFile ? library + " is a file, not a folder"
                                                    : QString("there is no room left on the disk"));
        };

        if (editor == "sound") {
            const QString source = orvane::testing::makeTone(media.path(), stem + ".wav", 1.5);
            const QByteArray before = digest(source);
            harness.chooser().answer(source);
            harness.tapCard("Edit a sound");
            QVERIFY(soundEditorOpened());
            audio::AudioEditPage* page = top<audio::AudioEditPage>();
            QVERIFY(page->state().sound);
            page->select(audio::TimeSpan{edit::TimeMs(0), edit::TimeMs(500)});
            page->useTool(audio::ToolId::deleteSpan);
            QVERIFY(spinUntil([&] { return !page->busy(); }, 60000));
            QCOMPARE(page->state().history.entries().size(), std::size_t(2));
            const QByteArray edited = digest(page->state().history.current());
            limitFileSizes(room == noRoomLeft);
            page->done();
            if (room == noRoomLeft) {
                // The finished sound cannot be made: the editor stays open and says so.
                QVERIFY(spinUntil([&] { return !page->busy() && page->state().message; }, 60000));
                limitFileSizes(false);
                QCOMPARE(
                    *page->state().message,
                    QString("Could not change the recording. There is no room left on the disk."));
                ui::Navigator::of(page)->pop(page);
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
            } else {
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
                QCOMPARE(ui::NotificationBar::shownText(), "That did not work: " + why("Music"));
            }
            QCOMPARE(digest(source), before);
            // Opened again, the editor resumes on the edited sound.
            harness.chooser().answer(source);
            harness.tapCard("Edit a sound");
            QVERIFY(soundEditorOpened());
            QCOMPARE(digest(top<audio::AudioEditPage>()->state().history.current()), edited);
        } else if (editor == "video") {
            const QString clip = orvane::testing::makeVideo(media.path(), stem + ".mp4", 3.0);
            const QByteArray before = digest(clip);
            harness.chooser().answer(clip);
            harness.tapCard("Edit a video");
            QVERIFY(spinUntil(
                [&] {
                    return top<video::VideoEditPage>() && top<video::VideoEditPage>()->isOpen();
                },
                60000));
            video::VideoEditPage* page = top<video::VideoEditPage>();
            page->moveTrim(video::TimeSpan{500ms, 2000ms});
            page->keepDraft();
            limitFileSizes(room == noRoomLeft);
            page->done();
            if (room == noRoomLeft) {
                // The edited video cannot be made: the editor stays open and says so.
                QVERIFY(
                    spinUntil([&] { return !page->state().busy && page->state().error; }, 60000));
                limitFileSizes(false);
                QCOMPARE(*page->state().error,
                         QString("Could not trim the video. There is no room left on the disk."));
                ui::Navigator::of(page)->pop(page);
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
            } else {
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 120000));
                QCOMPARE(ui::NotificationBar::shownText(), "That did not work: " + why("Videos"));
            }
            QCOMPARE(digest(clip), before);
            const auto draft =
                await(media::MediaDrafts::instance().load(video::kVideoEditor, clip));
            QVERIFY(draft);
            QCOMPARE((*draft)["start"].get<double>(), 500.0);
        } else if (editor == "photo") {
            const QString picture =
                orvane::testing::makePicture(media.path(), stem + ".png", 320, 180);
            const QByteArray before = digest(picture);
            const QStringList workBefore = filesUnder(ffmpeg::workFolder());
            harness.chooser().answer(picture);
            harness.tapCard("Edit a photo");
            QVERIFY(spinUntil([&] {
                auto* page = top<photo::PhotoEditorPage>();
                return page && page->editor() && page->editor()->isReady();
            }));
            platform::ImageEditor* photo = top<photo::PhotoEditorPage>()->editor();
            photo->openTool(platform::ImageEditorTool::cropRotate);
            photo->turn();
            photo->closeTool(true);
            limitFileSizes(room == noRoomLeft);
            photo->button("Done")->click();
            // The photo editor keeps no draft, so the flow keeps the finished photo and asks.
            QPushButton* elsewhere = button("Save elsewhere…", 60000);
            QVERIFY(elsewhere);
            limitFileSizes(false);
            // Without room anywhere the finished photo cannot even be put in the work folder.
            const QString reason =
                room == noRoomLeft ? QString("The finished photo could not be written to the work "
                                             "folder: there is no room left on the disk.")
                                   : why("Pictures");
            QStringList told;
            for (QLabel* label : elsewhere->window()->findChildren<QLabel*>())
                if (label->isVisible() && label->accessibleName().startsWith(reason))
                    told << label->accessibleName();
            QCOMPARE(told, QStringList{reason + " The finished photo is kept until you save it or "
                                                "throw it away."});
            QCOMPARE(digest(picture), before);
            if (room == noRoomLeft) {
                // With room again, trying again stores it where photos go.
                QTest::mouseClick(button("Try again", 1000), Qt::LeftButton);
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
                QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your photos."));
                const QStringList stored = filesUnder(libraries[2]);
                QCOMPARE(stored.size(), 1);
                QFile::remove(stored.first().section(' ', 0, -2));
            } else {
                // Elsewhere, a place the user picks.
                const QString place = media.path() + "/" + stem + "-kept.jpg";
                harness.chooser().answerSave(place);
                QTest::mouseClick(elsewhere, Qt::LeftButton);
                QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
                QCOMPARE(ui::NotificationBar::shownText(), "Saved as " + place + ".");
                QCOMPARE(QImage(place).size(), QSize(180, 320));
                // The kept copy went with it.
                QCOMPARE(filesUnder(ffmpeg::workFolder()), workBefore);
            }
        } else {
            const QString clip = orvane::testing::makeVideo(media.path(), stem + ".mp4", 2.0);
            forgetTimelineDraft();
            QTest::mouseClick(home()->cards()[3], Qt::LeftButton);
            QVERIFY(spinUntil([&] {
                return top<timeline::MediaEditPage>() &&
                       top<timeline::MediaEditPage>()->state().loaded;
            }));
            timeline::MediaEditPage* page = top<timeline::MediaEditPage>();
            harness.chooser().answer(clip);
            QTest::mouseClick(page->bottomButton("Video"), Qt::LeftButton);
            QVERIFY(spinUntil([&] { return page->state().project().video != nullptr; }, 60000));
            QVERIFY(page->state().unsaved);
            harness.chooser().answerSave(exportTarget());
            page->setFocus();
            QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
            auto* sheet = shown<ui::OrvaneMenuSheet>();
            QVERIFY(sheet);
            QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
            auto* naming = shown<ui::OrvaneTextDialog>();
            QVERIFY(naming);
            limitFileSizes(room == noRoomLeft);
            QTest::mouseClick(naming->confirmButton(), Qt::LeftButton);
            if (room == noRoomLeft) {
                // The export cannot be made: the page says so and nothing is offered.
                QVERIFY(spinUntil([&] { return !page->state().busyText; }, 60000));
                limitFileSizes(false);
                QCOMPARE(ui::NotificationBar::shownText(),
                         QString("Could not make the file. There is no room left on the disk."));
            } else {
                QPushButton* ok = button("OK", 120000);
                QVERIFY(ok);
                QStringList told;
                for (QLabel* label : ok->window()->findChildren<QLabel*>())
                    if (label->isVisible() &&
                        label->accessibleName().startsWith("Could not save it: "))
                        told << label->accessibleName();
                QVERIFY2(told.size() == 1, qPrintable(told.join(" | ")));
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            QVERIFY(page->state().unsaved);
            const auto draft = await(
                media::MediaDrafts::instance().load(QString::fromLatin1(timeline::draftEditor),
                                                    QString::fromLatin1(timeline::draftSource)));
            QVERIFY(draft);
            QVERIFY(draft->dump().find(clip.toStdString()) != std::string::npos);
            forgetTimelineDraft();
        }

        // Nothing was left behind where the user keeps things: no partial file, no copy.
        limitFileSizes(false);
        if (room == onFullDisk) {
            QCOMPARE(filesUnder(fullDisk), fullBefore);
        } else if (room == noRoomLeft) {
            for (const QString& library : libraries)
                QCOMPARE(filesUnder(library), QStringList());
        } else {
            for (const QString& library : libraries)
                QCOMPARE(QFileInfo(library).size(), qint64(0));
        }
    }

    // Without a sound device the sound editor says why nothing is heard, its play line still
    // moves, and it finishes into the Music folder as anywhere else.
    void theSoundEditorWorksWithoutASoundDevice() {
        const QString source = orvane::testing::makeTone(media.path(), "silent.wav", 2.0);
        harness.chooser().answer(source);
        app::EditorHome* start = home();
        harness.tapCard("Edit a sound");
        QVERIFY(soundEditorOpened());
        audio::AudioEditPage* page = top<audio::AudioEditPage>();
        QVERIFY(spinUntil([] { return platform::SoundEngine::instance().playsSilently(); }));
        QVERIFY(!platform::SoundEngine::instance().hasDevice());
        page->playPause();
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("No sound device was found: the sound plays without being heard."));
        QVERIFY(spinUntil([&] { return page->state().view.play > std::chrono::milliseconds(200); },
                          5000));
        page->playPause();
        page->select(audio::TimeSpan{edit::TimeMs(0), edit::TimeMs(500)});
        page->useTool(audio::ToolId::deleteSpan);
        QVERIFY(spinUntil([&] { return !page->busy(); }, 60000));
        page->done();
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 60000));
        QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your sounds: silent.m4a."));
    }
};

int main(int argc, char** argv) {
    // Mounts of this process's own, made while it has one thread: the full disk it mounts is
    // gone when it ends, however it ends.
    ownMounts = unshare(CLONE_NEWNS) == 0 &&
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // No sound server to find, whatever this machine has: the editors run without a device.
    qputenv("PULSE_SERVER", "unix:/nonexistent/orvane-no-sound");
    // A write past the file size limit then fails with EFBIG instead of ending the process; the
    // ffmpeg runs inherit this too.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    UnfriendlyMachineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "unfriendly_machine_test.moc"
