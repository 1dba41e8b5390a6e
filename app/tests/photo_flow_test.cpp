#include "app/editor_home.h"
#include "app/root_app.h"
#include "app/tests/home_harness.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/photo_library.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/look.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/view/image_editor.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using orvane::testing::spinUntil;

class PhotoFlowTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;

    app::EditorHome* home() const { return harness.home(); }
    void tapPhotoCard() { harness.tapCard("Edit a photo"); }
    // Null while another page is on top, so the waits call it again on each turn and test it
    // first.
    platform::ImageEditor* editor() const {
        auto* page = qobject_cast<photo::PhotoEditorPage*>(harness.top());
        return page ? page->editor() : nullptr;
    }
    QStringList pictures() const {
        return QDir(media::FolderPhotoLibrary::folderOf("Pictures/Orvane")).entryList(QDir::Files);
    }

    // A 320x180 picture (made by name, or the file given) picked from the home screen, turned a
    // quarter and finished with Done.
    bool turnAndFinish(const QString& picture) {
        harness.chooser().answer(
            picture.contains('/') ? picture
                                  : orvane::testing::makePicture(media.path(), picture, 320, 180));
        tapPhotoCard();
        if (!spinUntil([&] { return editor() && editor()->isReady(); }))
            return false;
        editor()->openTool(platform::ImageEditorTool::cropRotate);
        editor()->turn();
        editor()->closeTool(true);
        editor()->button("Done")->click();
        return true;
    }

private slots:
    void init() { harness.open(env.path("settings.json"), {1100, 800}); }
    void cleanup() { harness.close(); }

    void cancellingThePickerSaysNothing() {
        tapPhotoCard();
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        // open() makes a new chooser for each test, so just this one tap is counted.
        QCOMPARE(harness.chooser().asked().size(), 1);
        QCOMPARE(harness.chooser().asked().first().label, QString("Images"));
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }

    // A picked photo, turned and finished, lands in Pictures/Orvane turned, named after it, with
    // the date it was taken and without where; the kept work file is gone once it is stored.
    void anEditedPhotoIsSavedToThePicturesFolder() {
        app::EditorHome* start = home();
        const QStringList workBefore = QDir(ffmpeg::workFolder()).entryList(QDir::Files);
        QVERIFY(
            turnAndFinish(orvane::testing::makeCameraPhoto(media.path(), "harbour.jpg", 320, 180)));
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 30000));
        QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your photos."));
        QCOMPARE(pictures(), QStringList{"harbour (edited).jpg"});
        const QString stored = QDir(media::FolderPhotoLibrary::folderOf("Pictures/Orvane"))
                                   .filePath(pictures().first());
        QFile saved(stored);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(platform::decodePicture(saved.readAll()).image.size(), QSize(180, 320));
        const QMap<QString, QString> tags = orvane::testing::pictureTags(stored);
        QCOMPARE(tags.value("DateTimeOriginal"), QString("2021:06:05 14:03:09"));
        QVERIFY2(!tags.contains("GPSLatitude"), qPrintable(tags.keys().join(", ")));
        QCOMPARE(QDir(ffmpeg::workFolder()).entryList(QDir::Files), workBefore);
    }

    // Closing the editor saves nothing and says nothing; a file that is no picture opens
    // with the editor's sentence and can only be closed.
    void closingSavesNothing() {
        // Compared with a count, not with zero, because an earlier test's picture may still be
        // there.
        const int before = int(pictures().size());
        harness.chooser().answer(
            orvane::testing::writeFile(media.path(), "notes.jpg", "not a picture"));
        app::EditorHome* start = home();
        tapPhotoCard();
        QVERIFY(spinUntil([&] { return editor() && !editor()->error().isEmpty(); }));
        QCOMPARE(editor()->error(), QString("This file is not a picture that can be opened."));
        editor()->requestClose();
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 30000));
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
        QCOMPARE(int(pictures().size()), before);
    }

    // A pipe or /dev/zero picked as the photo is refused with a sentence at once, the home
    // screen free again; it blocked the reading for ever or filled the memory.
    void aPhotoThatIsNoFileIsRefusedAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
    }
    void aPhotoThatIsNoFileIsRefusedAtOnce() {
        QFETCH(QString, kind);
        const QString path = QDir(media.path()).filePath("photo-" + kind + ".jpg");
        orvane::testing::makeHostileFile(path, kind);
        harness.chooser().answer(path);
        app::EditorHome* start = home();
        tapPhotoCard();
        const bool ended = spinUntil([&] { return !start->state().busy; }, 5000);
        orvane::testing::releaseFifo(path);
        QVERIFY(spinUntil([&] { return !start->state().busy; }));
        QVERIFY2(ended, "reading the photo did not end within 5 s");
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("That did not work: %1 is not a file that can be read (it is a pipe, a "
                         "device or a socket).")
                     .arg(path));
        QVERIFY(!editor());
    }

    // Pictures cannot be written: the finished photo is kept and the user asked until it is
    // saved or thrown away; a cancelled "Save elsewhere…" asks again, and throwing it away
    // leaves nothing behind.
    void aPhotoThatCannotBeSavedIsKeptUntilThrownAway() {
        const QString library =
            QFileInfo(media::FolderPhotoLibrary::folderOf("Pictures/Orvane")).path();
        // The folder has to go first, since a file cannot take its name; the plain file then makes
        // creating Pictures/Orvane below it fail.
        QDir(library).removeRecursively();
        QFile blocker(library);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QStringList workBefore = QDir(ffmpeg::workFolder()).entryList(QDir::Files);
        app::EditorHome* start = home();
        QVERIFY(turnAndFinish("blocked.png"));
        const auto pressWhenShown = [&](const QString& text) {
            QPushButton* found = harness.visibleButton(text, 30000);
            if (found)
                found->click();
            return found != nullptr;
        };
        // An empty optional answers the save picker as a cancel.
        harness.chooser().answerSave(std::nullopt);
        QVERIFY(pressWhenShown("Save elsewhere…"));
        QVERIFY(pressWhenShown("Throw away"));
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 30000));
        QCOMPARE(QDir(ffmpeg::workFolder()).entryList(QDir::Files), workBefore);
        QVERIFY(QFileInfo(library).isFile());
        // Frees the name again, so that the folder can be made by whatever runs next in this
        // environment.
        QFile::remove(library);
    }
};

QTEST_MAIN(PhotoFlowTest)
#include "photo_flow_test.moc"
