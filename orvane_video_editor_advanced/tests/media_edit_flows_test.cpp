/*
 * Drives the real timeline page through mouse clicks and keys, then checks the project, the stored
 * draft and the files on disk. The sample media are made once and shared by the tests, while each
 * test gets its own frame, page and scripted file chooser, and its draft is cleared afterwards.
 * Work in the page is asynchronous, so the helpers wait for a visible widget or a changed state
 * before the next step. Tests that delete or risk a file work on copies of the shared media.
 */
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/core/audio_tools.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/track_sheet.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/image_editor/view/image_editor.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/loopback_server.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

using namespace orvane;
using namespace orvane::timeline;
using orvane::testing::await;
using orvane::testing::spinUntil;
using orvane::timeline::testing::track;

// The timeline page's whole flows on media made per run: adding from the device, a link on a
// local server and photos; the track sheet; saving with the real FFmpeg; the draft between
// openings. Only the file dialogs are scripted.
class MediaEditFlowsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Set once in initTestCase(): a 6 second clip, a 4 second tone and two magenta photos, all in
    // `dir`. Later tests count on them, so a test that changes or removes a file must copy it
    // first.
    QString dir;
    QString clip;
    QString tone;
    QString photoA;
    QString photoB;
    // The frame owns the pages. `page` is a bare pointer, so it has to be set to null whenever the
    // page is popped; `chooser` belongs to the FileChooser instance and is valid until cleanup()
    // replaces that.
    std::unique_ptr<ui::AppFrame> frame;
    MediaEditPage* page = nullptr;
    platform::ScriptedFileChooser* chooser = nullptr;

    // Waits until a widget of type T is visible inside the frame and returns it, or null when the
    // wait runs out, which is why callers verify the result. If several are visible, the last one
    // found wins.
    template <typename T> T* shown() {
        T* found = nullptr;
        spinUntil([&] {
            for (T* candidate : frame->findChildren<T*>())
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        });
        return found;
    }
    // Finds a visible button by its exact text. It serves for dialogs whose buttons have no
    // accessor here, such as "OK", "Cancel" and "Discard".
    QPushButton* button(const QString& text) {
        QPushButton* found = nullptr;
        spinUntil([&] {
            for (QPushButton* b : frame->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == text)
                    found = b;
            return found != nullptr;
        });
        return found;
    }
    // The page loads its draft after it appears, so waiting for visibility alone would let a test
    // change the project too early; `loaded` marks the end of that. A failed QVERIFY in a helper
    // like this marks the test as failed but returns only from the helper.
    void openPage() {
        frame->navigator()->pushRoute([this] { return page = new MediaEditPage("null"); });
        QVERIFY(spinUntil([&] { return page && page->isVisible() && page->state().loaded; }));
    }
    // Reads the draft straight from the store, under the same two keys the page uses, so the tests
    // see what the next opening would see.
    std::optional<media::DraftDocument> storedDraft() {
        return await(media::MediaDrafts::instance().load(QString::fromLatin1(draftEditor),
                                                         QString::fromLatin1(draftSource)));
    }
    // An unreadable file gives -1, which is far from any real length and so fails the comparisons
    // that use it.
    static double duration(const QString& path) {
        const auto probe = await(probeMedia(path));
        return probe ? secondsOf(probe->duration) : -1;
    }
    // The colour at the middle of the frame at `at` seconds, to the nearest 32 steps.
    QColor centre(const QString& video, double at) {
        // The time is part of the file name, so the frames at 1.0 and 5.0 seconds of one test go
        // to separate pictures.
        const QString still = env.path(QStringLiteral("frame_%1.png").arg(at));
        if (!orvane::testing::runFfmpeg(
                {"-ss", QString::number(at), "-i", video, "-frames:v", "1", still}))
            return {};
        const QImage image(still);
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        // Encoding shifts colours slightly, and the rounding takes that up: 250 becomes 266 / 32 *
        // 32 = 256 and is clamped to 255, while 10 becomes 26 / 32 * 32 = 0. Magenta therefore
        // compares equal even after the trip through a video.
        auto snap = [](int v) { return std::clamp((v + 16) / 32 * 32, 0, 255); };
        return QColor(snap(c.red()), snap(c.green()), snap(c.blue()));
    }
    static QString temp() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }
    // Empties the temporary folder, as many systems do at each start.
    static void emptyTemp() {
        // Named first: Qt gives no temporary folder while there is none.
        const QString folder = temp();
        QVERIFY(QDir(folder).removeRecursively());
        // The folder has to exist again at once, because Qt names none while it is missing and
        // later steps write there.
        QVERIFY(QDir().mkpath(folder));
    }
    // Every file of the project is the user's own (in `dir`) or in the project's folder.
    void expectNothingTemporary() {
        const QString folder = page->state().folder;
        QVERIFY(!folder.isEmpty());
        for (const TrackPtr& t : page->state().project().tracks()) {
            // The slash after `dir` keeps a sibling folder whose name merely begins the same from
            // passing as the user's own.
            QVERIFY2(t->path.startsWith(dir + "/") || projectFolderOf(t->path) == folder,
                     qPrintable(t->path));
            QVERIFY2(QFileInfo(t->path).isFile(), qPrintable(t->path));
        }
    }
    // Closes the page with pop(), which does not ask about unsaved work as maybePop() does, and
    // opens a new one. `page` is set to null first so that openPage() waits for the new page, and
    // the short wait lets the event loop finish with the old one.
    void reopen() {
        frame->navigator()->pop(page);
        page = nullptr;
        QTest::qWait(20);
        openPage();
    }
    // The sound editor on `sound`: a delete step and Done; waits until the track took the result.
    void editInTheSoundEditor(const TrackPtr& sound) {
        const QString before = sound->path;
        // A QCoro task starts running at once and returns at its first wait. The sheet is then
        // open, and the test can work it while the task is still pending.
        auto editing = page->editTrack(sound);
        auto* sheet = shown<TrackEditSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->editorButton(), Qt::LeftButton);
        audio::AudioEditPage* editor = nullptr;
        QVERIFY(spinUntil(
            [&] {
                editor = qobject_cast<audio::AudioEditPage*>(frame->navigator()->topPage());
                return editor && !editor->isOpening();
            },
            30000));
        // Selects the first 1000 ms, so the delete step turns the 4 second tone into one of 3
        // seconds.
        editor->select(audio::TimeSpan{audio::TimeMs(0), audio::TimeMs(1000)});
        editor->useTool(audio::soundToolNamed("delete")->id);
        QVERIFY(spinUntil([&] { return !editor->busy(); }, 60000));
        editor->done();
        // done() does not wait for the timeline to take the result; the track's new path is the
        // sign that it has.
        QVERIFY(spinUntil([&] { return sound->path != before; }, 60000));
    }

    // Save as MP4 under `name`, up to the busy overlay (or only up to the name question).
    void startSaving(const QString& name, bool untilBusy = true) {
        // Ctrl+S is handled by the page, so the page takes the focus first; a previous dialog may
        // have held it.
        page->setFocus();
        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
        auto* sheet = shown<ui::OrvaneMenuSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
        auto* naming = shown<ui::OrvaneTextDialog>();
        QVERIFY(naming);
        // The question must come with a default name. It is checked before the text is replaced,
        // so each save in this file tests it again.
        QCOMPARE(naming->lineEdit()->text(), QString("video"));
        naming->lineEdit()->setText(name);
        QTest::mouseClick(naming->confirmButton(), Qt::LeftButton);
        // A save that is refused before the export starts shows no overlay, so such a test passes
        // false and waits for the message instead.
        if (untilBusy)
            QVERIFY(spinUntil([&] { return page->busyOverlay()->isVisible(); }));
    }

private slots:
    // Runs once before the first test. The settings go to a file in the isolated environment, and
    // animations are off so that sheets and dialogs appear and go without a delay the tests would
    // have to wait for.
    void initTestCase() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        ui::ModalEntry::setAnimationsEnabled(false);
        dir = env.path("media");
        QDir().mkpath(dir);
        clip = orvane::testing::makeVideo(dir, "clip.mp4", 6.0, true, 160, 90);
        tone = orvane::testing::makeTone(dir, "song.wav", 4.0);
        // Solid magenta photos: easy to find in a frame of the export.
        QImage magenta(80, 80, QImage::Format_RGB32);
        magenta.fill(QColor(255, 0, 255));
        photoA = dir + "/a.png";
        photoB = dir + "/b.png";
        QVERIFY(magenta.save(photoA) && magenta.save(photoB));
        QVERIFY(!clip.isEmpty() && !tone.isEmpty() && !photoA.isEmpty());
    }
    // Runs before each test and leaves an empty page open. A test that needs a stored draft at
    // opening therefore has to write it and open the page again.
    void init() {
        auto scripted = std::make_unique<platform::ScriptedFileChooser>();
        // The bare pointer is taken before the chooser is moved into the FileChooser instance;
        // afterwards `scripted` is empty.
        chooser = scripted.get();
        platform::FileChooser::setInstance(std::move(scripted));
        frame = std::make_unique<ui::AppFrame>();
        frame->resize(900, 900);
        frame->show();
        // A blank route lies under the editor, so the navigator still has a page when the editor
        // is popped.
        frame->navigator()->pushRoute([] { return new QWidget; });
        openPage();
    }
    // The frame goes first and takes the page with it, so no live page can store the draft again
    // after it is cleared. The clearing is awaited; otherwise the next test might open this test's
    // project.
    void cleanup() {
        frame.reset();
        page = nullptr;
        platform::FileChooser::setInstance(nullptr);
        await(media::MediaDrafts::instance().clear(QString::fromLatin1(draftEditor),
                                                   QString::fromLatin1(draftSource)));
        QTest::qWait(20);
    }

    // A video from the device, a sound by link, two photos over the video; then an MP4 of the
    // project's saved length in the chosen place.
    void addsMediaAndSavesAnMp4() {
        orvane::testing::LoopbackServer server;
        QFile wav(tone);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray song = wav.readAll();
        // The sound is captured by value, so the handler owns its bytes whenever the request
        // arrives.
        server.routes["/music/song.wav"] = [song](QTcpSocket* socket) {
            orvane::testing::LoopbackServer::answer(socket, "200 OK", "audio/wav", song);
        };

        // The answer is set before the click, because the page asks the chooser as a result of it.
        chooser->answer(clip);
        QTest::mouseClick(page->bottomButton("Video"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().video != nullptr; }));
        QCOMPARE(page->state().project().audio.size(), std::size_t(1)); // its own sound
        QVERIFY(page->state().unsaved);

        QTest::mouseClick(page->bottomButton("Link"), Qt::LeftButton);
        auto* link = shown<ui::OrvaneTextDialog>();
        QVERIFY(link);
        link->lineEdit()->setText(server.url("/music/song.wav"));
        QTest::mouseClick(link->confirmButton(), Qt::LeftButton);
        // 4 s against 6 s: the lengths question; the sound is repeated to the video's length.
        QPushButton* extend = button("Extend the sound (repeat it)");
        QVERIFY(extend);
        QTest::mouseClick(extend, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().audio.size() == 2; }));
        // Index 0 is the clip's own sound, so the linked one comes second.
        const TrackPtr sound = page->state().project().audio[1];
        QCOMPARE(sound->name, QString("song.wav"));
        // The track first arrives and then takes its new length: 4 seconds repeated to fill the
        // video's 6.
        QVERIFY(spinUntil([&] { return sound->playLength() == 6.0; }));
        QVERIFY(!page->state().busyText);

        chooser->answerFiles({photoA, photoB});
        QTest::mouseClick(page->bottomButton("Add photo"), Qt::LeftButton);
        auto* length = shown<PhotoLengthDialog>();
        QVERIFY(length);
        QCOMPARE(length->untilEndChoice()->text(), QString("Until the end of the video"));
        length->field()->setText("2");
        QTest::mouseClick(length->nextButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().overlays.size() == 2; }));
        // Both photos last 2 seconds and follow each other from 0, so the second starts at 2.0 and
        // the pair covers 0 to 4. The colour checks on the export below rest on this.
        QCOMPARE(page->state().project().overlays[1]->start, 2.0);

        const QString target = env.path("kept/holiday.mp4");
        QDir().mkpath(QFileInfo(target).path());
        // Another run's file of the same name at the top of the shared temporary folder: the
        // export neither goes through it nor takes it away.
        const QString other =
            orvane::testing::writeFile(temp(), "holiday.mp4", "another run's holiday");
        chooser->answerSave(target);
        startSaving("holiday");
        QPushButton* ok = nullptr;
        // The real FFmpeg does the work here, hence the limit of two minutes; the wait ends as
        // soon as the button shows.
        QVERIFY(spinUntil([&] { return (ok = button("OK")) != nullptr; }, 120000));
        // The suggested name is the typed one with the extension added, and it was offered exactly
        // once.
        QCOMPARE(chooser->suggested(), QStringList{"holiday.mp4"});
        // The dialog takes the keys: Return closes it.
        QVERIFY(spinUntil([&] { return QApplication::focusWidget() == ok; }));
        QTest::keyClick(ok, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !ok->isVisible(); }));
        QVERIFY(QFileInfo(target).isFile());
        // Once the user's copy is in place, the one made in the work folder goes, with the
        // folder made for it.
        QVERIFY(spinUntil([&] {
            return QDir(ffmpeg::workFolder()).entryList({"export-*"}, QDir::Dirs).isEmpty();
        }));
        QFile planted(other);
        QVERIFY(planted.open(QIODevice::ReadOnly));
        QCOMPARE(planted.readAll(), QByteArray("another run's holiday"));
        // The length of a coded file falls on whole frames and sound packets, so it is compared
        // with some room: a saved length of 6.0 accepts values above 5.85 and below 6.15.
        QVERIFY(std::abs(duration(target) - page->state().project().savedLength()) < 0.15);
        // The photos show in their span (0 to 4 s) and not after it.
        QCOMPARE(centre(target, 1.0), QColor(255, 0, 255));
        QVERIFY(centre(target, 5.0) != QColor(255, 0, 255));
        QVERIFY(!page->state().unsaved);
        QVERIFY(!page->busyOverlay()->isVisible());
        // The saved project is kept: leaving asks nothing, and the next opening has it back.
        const QString text = projectText(page->state().project());
        QVERIFY(storedDraft());
        // The draft is compared as text with the project, so a difference in any stored field
        // shows.
        QCOMPARE(QString::fromStdString(storedDraft()->dump()), text);
        // maybePop() is awaited directly here because no question may appear. If one did, nothing
        // would answer it and the test could not go on.
        QVERIFY(await(frame->navigator()->maybePop(page)));
        page = nullptr;
        QTest::qWait(20);
        openPage();
        QCOMPARE(projectText(page->state().project()), text);
    }

    void stoppingAnExportLeavesNothing() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        p.addVideoSound(*p.video);
        page->setProject(std::move(p));
        const QString before = projectText(page->state().project());
        const QString output = QDir(QDir::tempPath()).filePath("stopped_export.mp4");
        // A file left by an earlier run would fail the last check on the output, so it is removed
        // beforehand.
        QFile::remove(output);
        startSaving("stopped_export");
        // The bar's track shows against the card, however little is done.
        auto* bar = page->busyOverlay()->findChild<QProgressBar*>();
        QVERIFY(bar);
        const QImage card = bar->parentWidget()->grab().toImage();
        // One point lies just inside the bar's right end, the other 8 pixels further on the card.
        // For a bar from x 20 to 219 they are at 218 and 226. Both are multiplied by the pixel
        // ratio because the grabbed image counts device pixels.
        const QPoint end = bar->geometry().topRight() + QPoint(-1, bar->height() / 2);
        QVERIFY(card.pixelColor(end * card.devicePixelRatio()) !=
                card.pixelColor((end + QPoint(8, 0)) * card.devicePixelRatio()));
        QVERIFY(page->stopButton()->isVisible());
        QTest::mouseClick(page->stopButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return !page->busyOverlay()->isVisible(); }, 60000));
        // Stopping is the user's own choice, so it must not be reported as an error. The project
        // has to stay the same text as before, too.
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(projectText(page->state().project()), before);
        QVERIFY(chooser->suggested().isEmpty()); // nothing offered
    }

    // Files that went away while the project was open: the save names each of them, marks
    // their tracks, and keeps the project as it was.
    void aSaveNamesEveryMissingFileAndMarksItsTrack() {
        const QString song = dir + "/gone song.wav";
        const QString layer = dir + "/gone layer.png";
        // Copies, because the test deletes them and the shared tone and photo are needed by later
        // tests.
        QVERIFY(QFile::copy(tone, song) && QFile::copy(photoA, layer));
        EditProject p;
        // The ids are given out in this order: 1 for the video, 2 for the sound and 3 for the
        // photo. The set of missing tracks below is written with these numbers.
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, song, 4));
        auto photo = track(p.nextId(), TrackKind::video, layer, 2);
        photo->isStill = true;
        photo->layer = 1;
        p.overlays.push_back(photo);
        page->setProject(std::move(p));
        const QString before = projectText(page->state().project());
        // The files go only after the project is set, so the page has to notice it at saving time
        // and not while opening.
        QVERIFY(QFile::remove(song) && QFile::remove(layer));

        // The save is refused before an export begins, so there is no busy overlay to wait for.
        startSaving("gone", false);
        QVERIFY(spinUntil([&] { return !ui::NotificationBar::shownText().isEmpty(); }, 30000));
        QVERIFY(!page->busyOverlay()->isVisible());
        // One message names both files; the photo comes before the sound although its id is
        // higher. The text is compared whole, so a change to its wording or order has to be made
        // here as well.
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("These files are missing, so the file cannot be made: \u201cgone "
                         "layer.png\u201d, \u201cgone song.wav\u201d. Put them back, or remove "
                         "their tracks."));
        QCOMPARE(page->state().missing, (std::set<qint64>{2, 3}));
        QCOMPARE(projectText(page->state().project()), before);
        QVERIFY(chooser->suggested().isEmpty());

        // Put back, the mark goes with the next change.
        QVERIFY(QFile::copy(tone, song));
        // Selecting a track is enough of a change to look at the files again: the sound is back
        // and loses its mark, while track 3 keeps its own.
        page->selectTrack(page->state().project().audio[0]);
        QCOMPARE(page->state().missing, (std::set<qint64>{3}));
    }

    // The place chosen for the export may be the project's own video or a pipe: each is refused
    // with a sentence, and left as it was.
    void theExportNeverReplacesAProjectFileOrADevice_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the project's video") << "video";
        QTest::newRow("a link to the project's sound") << "link";
        QTest::newRow("a pipe") << "fifo";
    }
    void theExportNeverReplacesAProjectFileOrADevice() {
        QFETCH(QString, kind);
        // Each row works on its own copies, because their paths are offered as the place to write
        // to. A failure then costs the copies and not the clip shared by the other tests.
        const QString video = dir + "/own video.mp4";
        const QString song = dir + "/own song.wav";
        // QFile::copy does not overwrite, so the copies of the row before are removed first.
        QFile::remove(video);
        QFile::remove(song);
        QVERIFY(QFile::copy(clip, video) && QFile::copy(tone, song));
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, video, 6);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, song, 4));
        page->setProject(std::move(p));
        QString target = video;
        if (kind == "link") {
            target = dir + "/song link.mp4";
            // The link has another name and extension than the sound, so comparing the target's
            // path as text would not show that it leads to a project file.
            QFile::remove(target);
            QVERIFY(QFile::link(song, target));
        } else if (kind == "fifo") {
            target = dir + "/pipe.mp4";
            QFile::remove(target);
            // mkfifo returns 0 when it has made the pipe and -1 on failure; the mode lets only the
            // owner read and write.
            QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Read before the save, to be compared byte for byte after it; existence or size alone
        // would not show a rewritten file.
        const QByteArray videoBefore = bytes(video);
        const QByteArray songBefore = bytes(song);
        chooser->answerSave(target);
        startSaving("video");
        QPushButton* ok = nullptr;
        QVERIFY(spinUntil([&] { return (ok = button("OK")) != nullptr; }, 120000));
        bool said = false;
        // Only the start of the sentence is checked, since the three rows share that and not
        // necessarily the reason behind it. Hidden labels are passed over, so the user must really
        // be able to see it.
        for (QLabel* label : frame->findChildren<QLabel*>())
            said = said || (label->isVisible() && label->text().contains("Could not save it: "));
        QVERIFY(said);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(bytes(video), videoBefore);
        QCOMPARE(bytes(song), songBefore);
        if (kind == "fifo") {
            struct stat st {};
            // lstat looks at the entry itself without opening it; opening a pipe to read would
            // wait for a writer. The type check also shows that no ordinary file took its place.
            QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 &&
                    S_ISFIFO(st.st_mode));
            QFile::remove(target);
        }
    }

    // Every change reaches the draft; the next opening reads the same project back, marked
    // unsaved, and Discard leaves nothing stored.
    void theDraftOutlivesThePage() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        p.addVideoSound(*p.video);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4, 1));
        page->setProject(std::move(p));
        const QString text = projectText(page->state().project());
        // The page stores its draft a moment after a change, so the test waits for it before
        // comparing.
        QVERIFY(spinUntil([&] { return storedDraft().has_value(); }));
        QCOMPARE(QString::fromStdString(storedDraft()->dump()), text);

        // Popped without asking, so the draft is left as it stands and can be read by the next
        // opening.
        frame->navigator()->pop(page);
        page = nullptr;
        QTest::qWait(20);
        openPage();
        QCOMPARE(projectText(page->state().project()), text);
        // The project has not been exported, so a reopened draft still counts as unsaved. That is
        // what brings up the question with Discard below.
        QVERIFY(page->state().unsaved);

        bool closed = false;
        // The question has to be answered while maybePop() is waiting, so it runs in a coroutine
        // and not under await(). The lambda's captures live in `leaving` itself, not in the
        // coroutine, so `leaving` must stay in scope until `closed` is set.
        auto leaving = [&]() -> QCoro::Task<> {
            QCoro::Task<bool> asking = frame->navigator()->maybePop(page);
            closed = co_await std::move(asking);
        };
        auto run = leaving();
        QPushButton* discard = button("Discard");
        QVERIFY(discard);
        QTest::mouseClick(discard, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return closed; }));
        page = nullptr;
        // Checked without a wait: by the time the page has closed, the draft must already be gone.
        // The fresh page then opens on an empty project.
        QVERIFY(!storedDraft());
        openPage();
        QVERIFY(page->state().project().isEmpty());
    }

    // A draft whose files are gone, or were replaced by files of another kind: the page opens
    // on what is left, says what it left out or cannot read, and an empty one is replaced by the
    // next change.
    void missingMediaOpensAndSaysSo_data() {
        // An empty name in the video or overlay column means that the project has no such track.
        // The sound track is present in each row, so the number of tracks left starts from that.
        QTest::addColumn<QString>("videoFile");   // "", "clip", "gone", "text", "sound"
        QTest::addColumn<QString>("soundFile");   // "gone", "tone", "picture"
        QTest::addColumn<QString>("overlayFile"); // "", "photo", "text", "pipe"
        QTest::addColumn<int>("tracksLeft");
        QTest::addColumn<QString>("said");
        // Must match the page's own sentence exactly, quotation marks included, because the test
        // compares the whole message.
        const auto unreadable = [](const char* name) {
            return QString("\u201c%1\u201d can no longer be read, so its track plays nothing and "
                           "cannot be saved. Put the file back or remove the track.")
                .arg(name);
        };
        // A missing file takes its track away, while a file that exists but cannot be read keeps
        // it. So the text in place of the video leaves 2 tracks, but the video that is gone leaves
        // only the song, 1. A pipe counts as gone.
        QTest::newRow("every file there") << "clip"
                                          << "tone"
                                          << "photo" << 3 << "";
        QTest::newRow("every file gone")
            << ""
            << "gone"
            << "" << 0 << "\u201cgone.wav\u201d is gone, so the project opens without it.";
        QTest::newRow("the video gone, the song there")
            << "gone"
            << "tone"
            << "" << 1 << "\u201cgone.mp4\u201d is gone, so the project opens without it.";
        QTest::newRow("the video replaced by a text") << "text"
                                                      << "tone"
                                                      << "" << 2 << unreadable("notes.mp4");
        QTest::newRow("the video replaced by a sound") << "sound"
                                                       << "tone"
                                                       << "" << 2 << unreadable("sound.mp4");
        QTest::newRow("the song replaced by a picture") << ""
                                                        << "picture"
                                                        << "" << 1 << unreadable("picture.wav");
        QTest::newRow("the overlay replaced by a pipe")
            << ""
            << "tone"
            << "pipe" << 1 << "\u201cpipe.png\u201d is gone, so the project opens without it.";
        QTest::newRow("the video gone, the overlay replaced by a text")
            << "gone"
            << "tone"
            << "text" << 2
            << "\u201cgone.mp4\u201d is gone, so the project opens without it. " +
                   unreadable("notes.png");
    }
    void missingMediaOpensAndSaysSo() {
        QFETCH(QString, videoFile);
        QFETCH(QString, soundFile);
        QFETCH(QString, overlayFile);
        QFETCH(int, tracksLeft);
        QFETCH(QString, said);
        EditProject p;
        // The default path has no file behind it, so "gone" needs no branch of its own; the other
        // kinds replace it.
        QString videoPath = dir + "/gone.mp4";
        if (videoFile == "clip")
            videoPath = clip;
        if (videoFile == "text")
            videoPath = orvane::testing::writeFile(dir, "notes.mp4", "not a video");
        if (videoFile == "sound") {
            videoPath = dir + "/sound.mp4";
            QFile::remove(videoPath);
            QVERIFY(QFile::copy(tone, videoPath));
        }
        if (!videoFile.isEmpty())
            p.video = track(p.nextId(), TrackKind::video, videoPath, 6);
        QString sound = dir + "/gone.wav";
        if (soundFile == "tone")
            sound = tone;
        if (soundFile == "picture") {
            sound = dir + "/picture.wav";
            // The picture is copied under a sound's name, so the extension says one thing and the
            // content another. The old copy goes first because QFile::copy does not overwrite.
            QFile::remove(sound);
            QVERIFY(QFile::copy(photoA, sound));
        }
        p.audio.push_back(track(p.nextId(), TrackKind::audio, sound, 4));
        QString overlayPath = photoA;
        if (overlayFile == "text")
            overlayPath = orvane::testing::writeFile(dir, "notes.png", "not a picture");
        if (overlayFile == "pipe") {
            overlayPath = dir + "/pipe.png";
            QFile::remove(overlayPath);
            // Opening a pipe that has no writer would block, so this row also shows that the page
            // gets past it without hanging.
            QCOMPARE(::mkfifo(QFile::encodeName(overlayPath).constData(), 0600), 0);
        }
        if (!overlayFile.isEmpty()) {
            auto overlay = track(p.nextId(), TrackKind::video, overlayPath, 2);
            overlay->isStill = true;
            overlay->layer = 1;
            p.overlays.push_back(overlay);
        }
        // The draft is written straight to the store, past the page that is open, and then read by
        // a new one. That is how files that changed between two openings are met.
        media::MediaDrafts::instance().save(QString::fromLatin1(draftEditor),
                                            QString::fromLatin1(draftSource), p.toJson());
        frame->navigator()->pop(page);
        page = nullptr;
        openPage();
        const EditProject& now = page->state().project();
        // Counts the video as 0 or 1 and adds the sounds and overlays. With the first row that is
        // 1 + 1 + 1 = 3.
        QCOMPARE(int(bool(now.video)) + int(now.audio.size() + now.overlays.size()), tracksLeft);
        QCOMPARE(page->state().unsaved, tracksLeft > 0);
        // With no message expected, the check below would pass at once on the empty text. The
        // pause gives a late message time to appear and fail it.
        if (said.isEmpty())
            QTest::qWait(1500); // time for the files to be probed
        QVERIFY2(spinUntil([&] { return ui::NotificationBar::shownText() == said; }),
                 qPrintable(ui::NotificationBar::shownText()));
        // Playing what is left neither hangs nor crashes the page.
        page->setFocus();
        // The first Space starts playback and the second stops it, with half a second between for
        // the tracks that can or cannot play.
        QTest::keyClick(page, Qt::Key_Space);
        QTest::qWait(500);
        QTest::keyClick(page, Qt::Key_Space);
        QVERIFY(page->isVisible());
    }

    void aFileThatIsNoMediaChangesNothing() {
        const QString text = orvane::testing::writeFile(dir, "notes.mp4", "not a video at all");
        chooser->answer(text);
        QTest::mouseClick(page->bottomButton("Video"), Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            return ui::NotificationBar::shownText() ==
                   "That is not a video or sound this editor can read.";
        }));
        QVERIFY(page->state().project().isEmpty());
        QVERIFY(!page->state().busyText);
        // Nothing was changed, so nothing may be stored; a draft here would bring up an empty
        // project as if it were work to keep.
        QVERIFY(!storedDraft());
    }

    // A link that fails says so and adds nothing; Stop abandons one that never answers.
    void aLinkThatFailsAddsNothing() {
        orvane::testing::LoopbackServer server;
        // The handler takes the connection and sends nothing, so the download stays open until
        // Stop is pressed.
        server.routes["/silent.mp3"] = [](QTcpSocket*) {};
        const auto askFor = [&](const QString& url) {
            QTest::mouseClick(page->bottomButton("Link"), Qt::LeftButton);
            auto* link = shown<ui::OrvaneTextDialog>();
            QVERIFY(link);
            link->lineEdit()->setText(url);
            QTest::mouseClick(link->confirmButton(), Qt::LeftButton);
        };
        // No route is set for this path, so the request fails by itself, and the page must leave
        // its busy state without the user's help.
        askFor(server.url("/missing.mp3"));
        QVERIFY(spinUntil([&] { return !page->state().busyText; }));
        QVERIFY(!ui::NotificationBar::shownText().isEmpty());
        QVERIFY(page->state().project().isEmpty());

        askFor(server.url("/silent.mp3"));
        QVERIFY(spinUntil([&] { return page->stopButton()->isVisible(); }));
        QTest::mouseClick(page->stopButton(), Qt::LeftButton);
        // Checked straight after the click: Stop has to free the page at once and not wait for the
        // silent server.
        QVERIFY(!page->busyOverlay()->isVisible());
        QVERIFY(page->state().project().isEmpty());
    }

    // An added sound starts where the project starts, and the view scrolls to show it, across
    // and down, from wherever the user was looking.
    void anAddedSoundIsScrolledIntoView() {
        EditProject p;
        // The 60 second sound makes the timeline wide and the twenty short ones make it tall, so
        // both scroll bars have room to move. That is 21 tracks, and the added one is the 22nd.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 60));
        for (int i = 0; i < 20; ++i)
            p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4));
        page->setProject(std::move(p));
        page->setZoom(160);
        // The playhead stands at 30, so a sound placed there would be told apart from one placed
        // at the project's start, 0.0.
        page->seek(30);
        QScrollArea* scroll = page->timelineScroll();
        // Far right and at the top is the furthest point from the new track, which belongs at the
        // left end of the last row. Both bars must move for it to be seen.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(0);
        QVERIFY(scroll->horizontalScrollBar()->value() > 0);
        chooser->answer(tone);
        QTest::mouseClick(page->bottomButton("Add sound"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().audio.size() == 22; }));
        const TrackPtr added = page->state().project().audio.back();
        QCOMPARE(added->start, 0.0);
        QCOMPARE(page->state().selectedTrack, added);
        const QRectF block = page->state().blockRect(*added);
        // The visible part in the timeline's own coordinates: the scroll values give its corner
        // and the viewport its size. The middle of the new block has to lie inside.
        const QRect view(scroll->horizontalScrollBar()->value(),
                         scroll->verticalScrollBar()->value(), scroll->viewport()->width(),
                         scroll->viewport()->height());
        QVERIFY2(view.contains(block.center().toPoint()),
                 qPrintable(QString("%1,%2 not in %3,%4 %5x%6")
                                .arg(block.center().x())
                                .arg(block.center().y())
                                .arg(view.x())
                                .arg(view.y())
                                .arg(view.width())
                                .arg(view.height())));
    }

    void newProjectEmptiesThePage() {
        EditProject p;
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4));
        page->setProject(std::move(p));
        QVERIFY(spinUntil([&] { return storedDraft().has_value(); }));
        page->selectTrack(page->state().project().audio[0]);
        // Makes a step that could be undone, so that the check after the new project means
        // something.
        page->setSelectedVolume(0.5);
        QVERIFY(page->undoButton()->isEnabled());
        QVERIFY(page->newProjectButton()->isVisible());
        QTest::mouseClick(page->newProjectButton(), Qt::LeftButton);
        QPushButton* ok = button("OK");
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().isEmpty(); }));
        QVERIFY(!page->state().unsaved);
        QVERIFY(spinUntil([&] { return !storedDraft().has_value(); }));
        // The ids start again from 1, as in a project that was never used.
        QCOMPARE(page->state().project().ids, qint64(1));
        // The old project's files are gone with it: nothing brings its tracks back.
        QVERIFY(!page->undoButton()->isEnabled());
        // The shortcut is tried as well as the button, since a disabled button alone does not show
        // that the key does nothing.
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(page->state().project().isEmpty());
    }

    // The sheet's Length typed with a decimal comma trims the sound; Cancel changes nothing.
    void theTrackSheetSetsATrack() {
        EditProject p;
        // The first sound starts at 2.5 and the second at 12.5. The sheet counts from the
        // project's start, the earliest track, so the second one reads 12.5 - 2.5 = 10.0.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4, 2.5));
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4, 12.5));
        page->setProject(std::move(p));
        const TrackPtr sound = page->state().project().audio[1];
        page->selectTrack(sound);

        // Done with nothing touched leaves the exact times.
        sound->trimmedTo = 2.038;
        const QString before = projectText(page->state().project());
        auto looking = page->editTrack(sound);
        auto* untouched = shown<TrackEditSheet>();
        QVERIFY(untouched);
        QCOMPARE(untouched->lengthField()->text(), QString("2.0"));
        QTest::mouseClick(untouched->doneButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return looking.isReady(); }));
        QCOMPARE(projectText(page->state().project()), before);
        // Back to the full length, so the second half of the test does not depend on the trim set
        // for the first.
        sound->trimmedTo.reset();

        auto editing = page->editTrack(sound);
        auto* sheet = shown<TrackEditSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->startField()->text(), QString("10.0"));
        sheet->lengthField()->selectAll();
        QTest::keyClicks(sheet->lengthField(), "3,25");
        // The end follows the typing: 10.0 + 3.25 = 13.25, shown with one decimal as "13.3". The
        // length itself is kept as 3.25.
        QCOMPARE(sheet->endField()->text(), QString("13.3"));
        sheet->levelSlider()->setValue(20);
        // Position 20 of the slider reads 50% and arrives in the track as a volume of 0.5.
        QCOMPARE(sheet->levelText()->text(), QString("50%"));
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return sound->playLength() == 3.25; }));
        QCOMPARE(sound->volume, 0.5);
        // The Start field showed 10.0 but was not touched, so the track keeps its own time and is
        // not moved to the shown one.
        QCOMPARE(sound->start, 12.5);
        QVERIFY(page->state().unsaved);
    }

    // The sheet's Higher swaps the photo's layer at once, as its own step: it stays after
    // Cancel, and one Ctrl+Z puts both photos back on their layers.
    void aLayerMoveFromTheSheetIsUndone() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        // The loop's number is both the start and the layer: the photos start at 1 and 2 seconds
        // and lie on layers 1 and 2.
        for (int layer : {1, 2}) {
            auto photo = track(p.nextId(), TrackKind::video, photoA, 2, layer);
            photo->isStill = true;
            photo->layer = layer;
            p.overlays.push_back(photo);
        }
        page->setProject(std::move(p));
        const TrackPtr low = page->state().project().overlays[0];
        auto editing = page->editTrack(low);
        auto* sheet = shown<TrackEditSheet>();
        QVERIFY(sheet && sheet->higherButton()->isEnabled());
        QTest::mouseClick(sheet->higherButton(), Qt::LeftButton);
        // Checked while the sheet is still open, because the swap does not wait for Done.
        QCOMPARE(low->layer, 2);
        QTest::mouseClick(button("Cancel"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return editing.isReady(); }));
        QCOMPARE(page->state().project().overlays[0]->layer, 2);
        // The button names the step it would take back, which shows that the layer move was
        // recorded by itself and not as part of the cancelled sheet.
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo layer order"));
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        // Read again from the project and not through `low`, so the check sees whichever track
        // objects the project holds after the undo.
        QCOMPARE(page->state().project().overlays[0]->layer, 1);
        QCOMPARE(page->state().project().overlays[1]->layer, 2);
        QVERIFY(spinUntil([&] {
            return storedDraft() && QString::fromStdString(storedDraft()->dump()) ==
                                        projectText(page->state().project());
        }));
    }

    // The photo length question follows the typing; until the end needs no number.
    void thePhotoLengthQuestion() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        page->setProject(std::move(p));
        // The photos are handed over as pairs of name and path, so the file chooser plays no part
        // here.
        auto adding = page->addPhotos({{"a.png", photoA}});
        auto* dialog = shown<PhotoLengthDialog>();
        QVERIFY(dialog);
        // The suggested 5 is selected, so the first key typed replaces it.
        QCOMPARE(dialog->field()->selectedText(), QString("5"));
        // One value just below the range, one just above it and one that is no number: all three
        // must block Next with the same sentence.
        for (const char* wrong : {"0.1", "14401", ""}) {
            dialog->field()->setText(wrong);
            QVERIFY2(!dialog->nextButton()->isEnabled(), wrong);
            QCOMPARE(dialog->errorLabel()->text(), QString("Use 0.2 to 14400."));
        }
        // The click lands 8 pixels from the left, on the round mark. A radio button takes clicks
        // only on its mark and text, and the middle of a wide one may lie beyond both.
        QTest::mouseClick(dialog->untilEndChoice(), Qt::LeftButton, {},
                          QPoint(8, dialog->untilEndChoice()->height() / 2));
        QVERIFY(dialog->untilEndChoice()->isChecked());
        QVERIFY(dialog->nextButton()->isEnabled() && !dialog->field()->isEnabled());
        QVERIFY(!dialog->errorLabel()->isVisible());
        QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
        // No layers yet: the photo goes on a new one from the playhead to the video's end.
        QVERIFY(spinUntil([&] { return page->state().project().overlays.size() == 1; }));
        // The playhead is at 0 and the video lasts 6 seconds, so the photo does too.
        QCOMPARE(page->state().project().overlays[0]->playLength(), 6.0);
    }

    // "Edit the sound…": a delete step and Done in the sound editor; the track takes the new
    // file and length, and only then does the sound editor forget its draft.
    void aSoundComesBackFromItsEditor() {
        EditProject p;
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 4, 0));
        // A link and a trim are set so that their loss on replacement, and their return on undo,
        // can be seen.
        p.audio[0]->linked = true;
        p.audio[0]->trimmedTo = 3;
        page->setProject(std::move(p));
        const TrackPtr sound = page->state().project().audio[0];
        auto editing = page->editTrack(sound);
        auto* sheet = shown<TrackEditSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->editorButton()->text(), QString("Edit the sound…"));
        QTest::mouseClick(sheet->editorButton(), Qt::LeftButton);
        audio::AudioEditPage* editor = nullptr;
        QVERIFY(spinUntil(
            [&] {
                editor = qobject_cast<audio::AudioEditPage*>(frame->navigator()->topPage());
                return editor && !editor->isOpening();
            },
            30000));
        editor->select(audio::TimeSpan{audio::TimeMs(0), audio::TimeMs(1000)});
        editor->useTool(audio::soundToolNamed("delete")->id);
        QVERIFY(spinUntil([&] { return !editor->busy(); }, 60000));
        editor->done();
        // The shared tone itself must stay as it is, so the track is expected to point at another
        // file.
        QVERIFY(spinUntil([&] { return sound->path != tone; }, 60000));
        QVERIFY(!sound->linked && !sound->trimmedTo);
        // The 3 seconds come from the new file, 4 less the deleted 1, and not from the old trim at
        // 3, which the line above has shown to be gone.
        QVERIFY(std::abs(sound->playLength() - 3.0) < 0.1);
        QVERIFY(std::abs(duration(sound->path) - sound->playLength()) < 0.05);
        QVERIFY(storedDraft());
        QCOMPARE(QString::fromStdString(storedDraft()->dump()),
                 projectText(page->state().project()));
        // The sound editor's draft is stored under the path of the sound it opened. It may go only
        // once the timeline's own draft holds the result, so a crash in between loses nothing.
        QVERIFY(spinUntil([&] {
            return !await(media::MediaDrafts::instance().load("audio_edit", tone)).has_value();
        }));
        // Undo puts the file back with the trim and link it lost; the draft follows, and Redo
        // brings the edited file again.
        const QString edited = page->state().project().audio[0]->path;
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo replace"));
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        // Taken from the project again, because `sound` may no longer be the object it holds after
        // an undo.
        const TrackPtr back = page->state().project().audio[0];
        QCOMPARE(back->path, tone);
        QVERIFY(back->linked && back->trimmedTo == 3.0);
        QVERIFY(spinUntil([&] {
            return storedDraft() && QString::fromStdString(storedDraft()->dump()) ==
                                        projectText(page->state().project());
        }));
        QTest::keyClick(page, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(page->state().project().audio[0]->path, edited);
    }

    // A downloaded sound, a slideshow of photos and a sound edited in the sound editor all live
    // in the project's own folder: with the temporary folder emptied (a restart) the project
    // reopens whole and says nothing is gone. A new project takes that folder away, never the
    // user's photos.
    void theProjectOutlivesTheTemporaryFolder() {
        orvane::testing::LoopbackServer server;
        QFile wav(tone);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray song = wav.readAll();
        server.routes["/song.wav"] = [song](QTcpSocket* socket) {
            orvane::testing::LoopbackServer::answer(socket, "200 OK", "audio/wav", song);
        };
        QTest::mouseClick(page->bottomButton("Link"), Qt::LeftButton);
        auto* link = shown<ui::OrvaneTextDialog>();
        QVERIFY(link);
        link->lineEdit()->setText(server.url("/song.wav"));
        QTest::mouseClick(link->confirmButton(), Qt::LeftButton);
        // The project has no video yet, so there are no lengths to compare and the sound goes in
        // without a question.
        QVERIFY(spinUntil([&] { return page->state().project().audio.size() == 1; }));

        auto adding = page->addPhotos({{"a.png", photoA}, {"b.png", photoB}});
        auto* length = shown<PhotoLengthDialog>();
        QVERIFY(length);
        length->field()->setText("2");
        QTest::mouseClick(length->nextButton(), Qt::LeftButton);
        // With no main video, the photos become one as a slideshow rather than layers. It has to
        // be made first, hence the longer wait.
        QVERIFY(spinUntil([&] { return page->state().project().video != nullptr; }, 60000));

        editInTheSoundEditor(page->state().project().audio[0]);
        expectNothingTemporary();
        const QString folder = page->state().folder;
        // The folder must lie directly in the folder of projects, not deeper and not elsewhere.
        QVERIFY(QFileInfo(folder).absolutePath() == QDir(projectsFolder()).absolutePath());
        // The page is about to be closed without asking, so the draft must hold the last change
        // before that.
        QVERIFY(spinUntil([&] {
            const auto stored = storedDraft();
            return stored &&
                   QString::fromStdString(stored->dump()) == projectText(page->state().project());
        }));
        const QString text = projectText(page->state().project());

        frame->navigator()->pop(page);
        page = nullptr;
        // Emptied between the two pages, so the new one has only the draft and the project's
        // folder to build on.
        emptyTemp();
        openPage();
        QCOMPARE(projectText(page->state().project()), text);
        QCOMPARE(page->state().folder, folder);
        // Files are checked after the page appears; the pause gives a message about a missing one
        // time to come up.
        QTest::qWait(500);
        QVERIFY2(!ui::NotificationBar::shownText().contains("gone"),
                 qPrintable(ui::NotificationBar::shownText()));

        QTest::mouseClick(page->newProjectButton(), Qt::LeftButton);
        QPushButton* ok = button("OK");
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().project().isEmpty(); }));
        // The project's folder goes with the project, while the user's photos and tone, which lie
        // outside it, stay.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(photoA).isFile() && QFileInfo(photoB).isFile() &&
                QFileInfo(tone).isFile());
    }

    // A draft of an older version points at a download and an edited sound in the temporary
    // folder: reading it copies them into the project's folder, stores the draft that points
    // there and only then lets the old files go; the project then reopens whole after the
    // temporary folder is emptied. Discard takes the folder away, never the user's video.
    void anOldDraftMovesOverWhenRead() {
        const QString download = QDir(temp()).filePath("edit_1712345678901234.wav");
        const QString edited =
            QDir(orvane::ffmpeg::workFolder()).filePath("1712345678901-1-0-cafe.wav");
        // Copies of the tone in two places, the top of the temporary folder and FFmpeg's work
        // folder. The page is expected to delete both, so the tone itself cannot be used.
        for (const QString& copy : {download, edited}) {
            QFile::remove(copy);
            QVERIFY(QFile::copy(tone, copy));
        }
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        p.addVideoSound(*p.video);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, download, 4));
        p.audio.push_back(track(p.nextId(), TrackKind::audio, edited, 4));
        p.audio.back()->name = "song.wav";
        media::MediaDrafts::instance().save(QString::fromLatin1(draftEditor),
                                            QString::fromLatin1(draftSource), p.toJson());
        reopen();
        // Three sounds: the clip's own, the download and the edited one.
        QCOMPARE(page->state().project().audio.size(), std::size_t(3));
        expectNothingTemporary();
        // The user's own video is used where it is and is not copied into the project's folder.
        QCOMPARE(page->state().project().video->path, clip);
        QVERIFY(!QFileInfo::exists(download) && !QFileInfo::exists(edited));
        const QString text = projectText(page->state().project());
        // The stored draft must already name the new places at this point, since the old files are
        // gone.
        QCOMPARE(QString::fromStdString(storedDraft()->dump()), text);
        const QString folder = page->state().folder;

        emptyTemp();
        reopen();
        QCOMPARE(projectText(page->state().project()), text);

        bool closed = false;
        // As in theDraftOutlivesThePage(), the question is answered while this coroutine waits,
        // and the lambda must outlive it.
        auto leaving = [&]() -> QCoro::Task<> {
            QCoro::Task<bool> asking = frame->navigator()->maybePop(page);
            closed = co_await std::move(asking);
        };
        auto run = leaving();
        QPushButton* discard = button("Discard");
        QVERIFY(discard);
        QTest::mouseClick(discard, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return closed; }));
        page = nullptr;
        // The project's folder goes with the discarded draft, but the clip and the tone it was
        // made from do not.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(clip).isFile() && QFileInfo(tone).isFile());
        openPage();
    }

    // The photo editor hands back JPEG bytes: the layer takes them under a name FFmpeg reads
    // them by, in the project's folder.
    void anEditedPhotoIsNamedForItsBytes() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        auto overlay = track(p.nextId(), TrackKind::video, photoA, 2);
        overlay->isStill = true;
        overlay->layer = 1;
        p.overlays.push_back(overlay);
        page->setProject(std::move(p));
        // setProject() takes the project over, so the track is fetched from the page's state
        // before it is followed.
        const TrackPtr photo = page->state().project().overlays[0];
        auto editing = page->editTrack(photo);
        auto* sheet = shown<TrackEditSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->editorButton()->text(), QString("Edit the photo…"));
        QTest::mouseClick(sheet->editorButton(), Qt::LeftButton);
        photo::PhotoEditorPage* editor = nullptr;
        // The photo editor is ready some time after its page is on top, and its tools can be used
        // only then.
        QVERIFY(spinUntil(
            [&] {
                editor = qobject_cast<photo::PhotoEditorPage*>(frame->navigator()->topPage());
                return editor && editor->editor() && editor->editor()->isReady();
            },
            30000));
        editor->editor()->openTool(platform::ImageEditorTool::cropRotate);
        editor->editor()->turn();
        editor->editor()->closeTool(true);
        QAbstractButton* done = editor->editor()->button("Done");
        QVERIFY(done);
        done->click();
        // The layer's new path shows that the timeline took the result; the click on Done does not
        // wait for it.
        QVERIFY(spinUntil([&] { return photo->path != photoA; }, 30000));
        QFile layer(photo->path);
        QVERIFY(layer.open(QIODevice::ReadOnly));
        // First the name is compared with what the bytes say, then with the type expected here.
        // The source was a .png, so keeping its extension would fail both checks.
        QCOMPARE(QFileInfo(photo->path).suffix(), pictureExtension(layer.readAll()));
        QCOMPARE(QFileInfo(photo->path).suffix(), QString("jpg"));
        expectNothingTemporary();
        QString log;
        // FFmpeg has to decode one frame of the layer in the same way the picture is given to it
        // elsewhere; its log is shown if it cannot.
        QVERIFY2(orvane::testing::runFfmpeg(
                     orvane::ffmpeg::pictureInput(photo->path) +
                         QStringList{"-frames:v", "1", env.path("layer_frame.png")},
                     &log),
                 qPrintable(log));
    }
};

// Makes the application object and runs the private slots as tests, with init() and cleanup()
// around each. The class is declared in a .cpp file, so the generated .moc must be included after
// it.
QTEST_MAIN(MediaEditFlowsTest)
#include "media_edit_flows_test.moc"
