/*
 * Hands files to the running program in two ways, as command line arguments and as drag and drop
 * events sent to the home screen, and checks which page ends up on top of the navigator. Each row
 * gets a new root over a settings file in the isolated folders. Opening goes on in the event loop,
 * so the tests first poll until the expected page is on top and then, separately, until that page
 * has finished loading. Files that cannot be opened must leave the home screen on top with one
 * exact sentence in the notification bar.
 */
#include "app/editor_home.h"
#include "app/open_with.h"
#include "app/root_app.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "platform/image_editor/view/image_editor.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvane;
using orvane::testing::spinUntil;

// A file handed to the program on its command line, as a file manager's "Open with" does.
class OpenWithTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // One folder for the whole run, so files stay from one test to the next: clip.mp4 is made for
    // both the command line row and the drop row, while nothing here makes gone.wav.
    QTemporaryDir media;
    std::unique_ptr<app::OrvanePlexaMediaEditorApp> root;

    QWidget* top() const { return root->navigator()->topPage(); }

private slots:
    void init() {
        // Set before the root is built, so whatever the root reads from the settings while it is
        // being made comes from the isolated file.
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        root = std::make_unique<app::OrvanePlexaMediaEditorApp>();
        root->resize(1100, 800);
        root->show();
    }
    void cleanup() { root.reset(); }

    void aSoundOpensTheSoundEditorOnIt() {
        const QString wav = orvane::testing::makeTone(media.path(), "birdsong.wav", 1.0, 1);
        // The second name belongs to no file. The path check below shows that the first argument
        // is the one opened and that the extra one does no harm.
        app::openFromCommandLine(root.get(), {wav, "ignored.wav"});
        QVERIFY(spinUntil([&] { return qobject_cast<audio::AudioEditPage*>(top()); }, 30000));
        auto* editor = qobject_cast<audio::AudioEditPage*>(top());
        QCOMPARE(editor->path(), wav);
        QVERIFY(spinUntil([&] { return !editor->isOpening(); }, 30000));
        // Read after the opening has ended, since a message set while loading would be missed by
        // an earlier look.
        QVERIFY(!editor->state().message);
    }

    // Dropped on the home screen, a sound opens in the sound editor as its card would.
    void aSoundDroppedOnTheHomeScreenOpensTheEditor() {
        const QString wav = orvane::testing::makeTone(media.path(), "dropped.wav", 1.0, 1);
        QWidget* home = top();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(wav)});
        // The point is in the home screen's own coordinates, because the events are sent straight
        // to that widget.
        const QPoint at = home->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QApplication passes a drop on to the widget that accepted the drag entering before it,
        // so the enter event has to be sent, and accepted, first. Both events hold a plain pointer
        // to the data, which therefore has to outlive them.
        QApplication::sendEvent(home, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(home, &drop);
        QVERIFY(spinUntil([&] { return qobject_cast<audio::AudioEditPage*>(top()); }, 30000));
        QCOMPARE(qobject_cast<audio::AudioEditPage*>(top())->path(), wav);
    }

    // A video or a picture, named on the command line or dropped on the home screen, opens in
    // its editor through the card's own flow.
    void videosAndPicturesOpenTheirEditors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dropped");
        // Two ways of handing over and two kinds of file give four rows. The picture's extension
        // is in capitals, so its rows also cover a name that is not in lower case.
        for (const bool dropped : {false, true}) {
            const char* how = dropped ? "dropped" : "command line";
            QTest::addRow("video, %s", how) << "clip.mp4" << dropped;
            QTest::addRow("picture, %s", how) << "wallpaper.PNG" << dropped;
        }
    }
    void videosAndPicturesOpenTheirEditors() {
        QFETCH(QString, name);
        QFETCH(bool, dropped);
        // The extension decides both which fixture is made and which editor is expected.
        const bool video = name.endsWith(".mp4");
        const QString path = video ? orvane::testing::makeVideo(media.path(), name, 1.0)
                                   : orvane::testing::makePicture(media.path(), name, 320, 180);
        QWidget* home = top();
        if (dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = home->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(home, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(home, &drop);
        } else {
            app::openFromCommandLine(root.get(), {path});
        }
        if (video) {
            // Two waits, because the page is on top before it has opened its file; the error is
            // looked at after the second.
            QVERIFY(spinUntil([&] { return qobject_cast<video::VideoEditPage*>(top()); }, 30000));
            auto* editor = qobject_cast<video::VideoEditPage*>(top());
            QVERIFY(spinUntil([&] { return editor->isOpen(); }, 30000));
            QVERIFY(!editor->state().error);
        } else {
            QVERIFY(spinUntil([&] { return qobject_cast<photo::PhotoEditorPage*>(top()); }, 30000));
            auto* page = qobject_cast<photo::PhotoEditorPage*>(top());
            // The editor is made once the page has looked for a photo kept from an earlier Done.
            QVERIFY(spinUntil([&] { return page->editor() && page->editor()->isReady(); }, 30000));
            auto* editor = page->editor();
            QVERIFY(editor->error().isEmpty());
        }
        // A successful opening is silent, so any sentence here means that something went wrong on
        // the way.
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }

    void aFileThatCannotBeOpenedStaysHome_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: the file is not made
        QTest::addColumn<QString>("said");
        // The %1 stands for the full path and is filled in by the test, because the folder is a
        // temporary one whose name is not known here.
        QTest::newRow("missing") << "gone.wav" << QByteArray()
                                 << "That did not work: There is no file at %1.";
        QTest::newRow("unknown kind")
            << "notes.txt" << QByteArray("words")
            << "That did not work: notes.txt is not a sound, video or picture this program can "
               "open. It opens sounds (m4a, mp3, aac, wav, ogg, oga, opus, flac, wma, aif, aiff, "
               "mka, ac3, amr, m4b), videos (mov, wmv, mkv, mp4, webm, avi, mpeg, mpg, m4v, 3gp, "
               "ogv, ts, mts, m2ts, flv) and pictures (jpg, jpeg, png, bmp, webp, gif, tif, tiff, "
               "apng, heic).";
    }
    void aFileThatCannotBeOpenedStaysHome() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        const QString path = media.filePath(name);
        if (!content.isEmpty()) {
            // The file is closed at the end of this block, which puts the words on disk before the
            // program looks at them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        app::openFromCommandLine(root.get(), {path});
        auto* home = qobject_cast<app::EditorHome*>(top());
        QVERIFY(home);
        // The refusal may come after openFromCommandLine has returned, so the sentence is compared
        // once the home screen is free again. Comparing the top page then shows that no editor was
        // left open.
        QVERIFY(spinUntil([&] { return !home->state().busy; }));
        QCOMPARE(top(), home);
        // For the missing file %1 becomes its path. The other sentence names the file itself and
        // has no %1, so arg leaves its words as they are.
        QCOMPARE(ui::NotificationBar::shownText(), said.arg(path));
    }

    void noFileLeavesTheHomeScreenAsItIs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("unreadable") << QStringList{""};
    }
    void noFileLeavesTheHomeScreenAsItIs() {
        QFETCH(QStringList, arguments);
        app::openFromCommandLine(root.get(), arguments);
        auto* home = qobject_cast<app::EditorHome*>(top());
        QVERIFY(home);
        // Checked at once, without running the event loop: with nothing to open, no flow may even
        // have been started.
        QVERIFY(!home->state().busy);
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }
};

QTEST_MAIN(OpenWithTest)
#include "open_with_test.moc"
