/*
 * Checks the file groups and drives real file dialogs without a person. The dialog tests set a
 * timer first and then block in QCoro::waitFor(), whose event loop lets the timer find the dialog
 * among the top-level widgets, read it and close it. That order is essential: without a callback
 * waiting, nothing would close the dialog and the wait would not end. The remaining test compares
 * the groups' labels and endings with lists written out here.
 */
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvane::platform;

// Lets the data columns below carry a whole group. The macro has to stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(FileTypeGroup)

class FileChooserTest : public QObject {
    Q_OBJECT
private slots:
    // The desktop's dialog offers the asked group first and every file after it.
    void theDialogOffersTheGroupThenAllFiles() {
        QWidget window;
        window.show();
        QStringList filters;
        // Queued now but run only once the event loop turns inside waitFor(), by which time
        // openFile() has opened its dialog.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                    filters = dialog->nameFilters();
                    // Rejecting finishes the dialog, which resumes the coroutine with no answer.
                    dialog->reject();
                }
        });
        DialogFileChooser chooser;
        QCoro::Task<std::optional<QString>> asking = chooser.openFile(&window, FileTypes::sounds());
        const std::optional<QString> answer = QCoro::waitFor(std::move(asking));
        QVERIFY(!answer);
        // The whole filter line is compared, so adding or moving an ending in the sounds list
        // means changing this text too.
        QCOMPARE(filters, QStringList({"Sounds (*.m4a *.mp3 *.aac *.wav *.ogg *.oga *.opus *.flac"
                                       " *.wma *.aif *.aiff *.mka *.ac3 *.amr *.m4b)",
                                       "All files (*)"}));
    }

    // The installed program always asks the person: no variable of the environment answers
    // for them.
    void noVariableAnswersForTheDialog_data() {
        // The number picks the chooser method below: 0 asks openFile(), 1 openFiles() and 2
        // saveFile().
        QTest::addColumn<int>("question");
        QTest::newRow("one file") << 0;
        QTest::newRow("several files") << 1;
        QTest::newRow("where to save") << 2;
    }
    void noVariableAnswersForTheDialog() {
        QFETCH(int, question);
        // Both variables are set to usable values, so a chooser that read them would have
        // something to answer with and the checks below would notice.
        qputenv("ORVANE_PICK_FILE", "/tmp/picked.wav");
        qputenv("ORVANE_SAVE_FOLDER", "/tmp");
        QWidget window;
        window.show();
        bool shown = false;
        // Repeats every 10 ms instead of firing once, so a tick that comes before the dialog is
        // visible does no harm; a later one closes it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    shown = true;
                    dialog->reject();
                }
        });
        closer.start(10);
        DialogFileChooser chooser;
        QStringList answers;
        if (question == 0) {
            if (auto one = QCoro::waitFor(chooser.openFile(&window, FileTypes::sounds())))
                answers << *one;
        } else if (question == 1) {
            answers = QCoro::waitFor(chooser.openFiles(&window, FileTypes::images()));
        } else if (auto place =
                       QCoro::waitFor(chooser.saveFile(&window, "clip.mp4", FileTypes::videos()))) {
            answers << *place;
        }
        // Cleared before the checks, because a failing QVERIFY returns from the function at once
        // and would leave the variables set for later tests.
        qunsetenv("ORVANE_PICK_FILE");
        qunsetenv("ORVANE_SAVE_FOLDER");
        // Both checks are needed: an empty answer alone would also come from a chooser that never
        // showed a dialog.
        QVERIFY(shown);
        QCOMPARE(answers, QStringList());
    }

    // One list of endings per kind, whatever label a dialog gives it: every sound, video and
    // picture ending any editor offered.
    void eachKindHasOneListOfEndings_data() {
        QTest::addColumn<FileTypeGroup>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("endings");
        // Spelled out instead of taken from FileTypes, so that an ending dropped there makes a row
        // fail.
        const QStringList sounds{"m4a", "mp3", "aac",  "wav", "ogg", "oga", "opus", "flac",
                                 "wma", "aif", "aiff", "mka", "ac3", "amr", "m4b"};
        const QStringList videos{"mov", "wmv", "mkv", "mp4", "webm", "avi",  "mpeg", "mpg",
                                 "m4v", "3gp", "ogv", "ts",  "mts",  "m2ts", "flv"};
        const QStringList pictures{"jpg", "jpeg", "png",  "bmp",  "webp",
                                   "gif", "tif",  "tiff", "apng", "heic"};
        QTest::newRow("sounds") << FileTypes::sounds() << "Sounds" << sounds;
        QTest::newRow("songs") << FileTypes::sounds("Songs") << "Songs" << sounds;
        // The expected list is a copy with mp4 at its end, the place where soundsToAdd() appends
        // it.
        QTest::newRow("sounds to add")
            << FileTypes::soundsToAdd() << "Sounds" << (QStringList(sounds) << "mp4");
        QTest::newRow("videos") << FileTypes::videos() << "Videos" << videos;
        QTest::newRow("images") << FileTypes::images() << "Images" << pictures;
        QTest::newRow("photos") << FileTypes::images("Photos") << "Photos" << pictures;
    }
    void eachKindHasOneListOfEndings() {
        QFETCH(FileTypeGroup, group);
        QFETCH(QString, label);
        QFETCH(QStringList, endings);
        QCOMPARE(group.label, label);
        // List comparison includes the order, so the first ending, which save dialogs use as
        // default suffix, is fixed as well.
        QCOMPARE(group.extensions, endings);
    }

    // Each dialog is titled for what it asks and opens where the last file of its kind was
    // chosen, kept in the settings; a kept folder that is gone gives the home folder again.
    void theDialogSaysWhatItAsksAndOpensWhereTheLastOneWas_data() {
        // The kind is a plain name that the test turns into a group; any name other than the three
        // it compares with gives the images.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ending");
        QTest::newRow("a video") << "videos"
                                 << "Open a video"
                                 << "mkv";
        QTest::newRow("a sound") << "sounds"
                                 << "Open a sound"
                                 << "oga";
        QTest::newRow("a sound to add") << "soundsToAdd"
                                        << "Add a sound"
                                        << "mp4";
        QTest::newRow("a photo") << "images"
                                 << "Open a photo"
                                 << "webp";
    }
    void theDialogSaysWhatItAsksAndOpensWhereTheLastOneWas() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, ending);
        // Each row gets an empty settings file. The two sound rows share one place, so with common
        // settings the second would open in the first one's folder instead of the home folder.
        QTemporaryDir settings;
        SettingsStore::setInstance(
            std::make_unique<JsonSettingsStore>(settings.filePath("settings.json")));
        const FileTypeGroup group = kind == "videos"        ? FileTypes::videos()
                                    : kind == "sounds"      ? FileTypes::sounds()
                                    : kind == "soundsToAdd" ? FileTypes::soundsToAdd()
                                                            : FileTypes::images();
        QVERIFY(group.extensions.contains(ending));
        QTemporaryDir folder;
        const QString file = folder.filePath("chosen." + ending);
        // The dialog accepts only existing files, so an empty one is created for it to choose.
        QFile(file).open(QIODevice::WriteOnly);
        QWidget window;
        window.show();
        DialogFileChooser chooser;
        // Answers the dialog shown: with `pick` chosen, or cancelled; tells its title and folder.
        const auto ask = [&](const QString& pick) {
            // The callback writes to these by reference; they stay alive because waitFor() does
            // not return until the dialog has been answered.
            QString shownTitle, shownFolder;
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QFileDialog*>(w);
                        dialog && dialog->isVisible()) {
                        shownTitle = dialog->windowTitle();
                        shownFolder = QDir(dialog->directory()).absolutePath();
                        if (pick.isEmpty()) {
                            dialog->reject();
                        } else {
                            dialog->selectFile(pick);
                            // accept() is protected in QFileDialog, so it is called by name
                            // through the meta-object system.
                            QMetaObject::invokeMethod(dialog, "accept");
                        }
                    }
            });
            QCoro::Task<std::optional<QString>> asking = chooser.openFile(&window, group);
            const std::optional<QString> answer = QCoro::waitFor(std::move(asking));
            return std::tuple{answer, shownTitle, shownFolder};
        };
        const QString home =
            QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).absolutePath();
        // Nothing is kept yet, so the first dialog opens in the home folder; accepting the file
        // stores its folder.
        auto [first, firstTitle, firstFolder] = ask(file);
        QCOMPARE(firstTitle, title);
        QCOMPARE(firstFolder, home);
        QVERIFY(first);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(*first).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        // The second dialog is cancelled, yet it must already open in the folder kept by the
        // first.
        auto [second, secondTitle, secondFolder] = ask(QString());
        QVERIFY(!second);
        QCOMPARE(QFileInfo(secondFolder).canonicalFilePath(),
                 QFileInfo(folder.path()).canonicalFilePath());
        // The setting still names this folder, so startFolder() now has to notice that it is gone.
        QVERIFY(folder.remove());
        QCOMPARE(FileChooser::startFolder(group.place),
                 QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    }
};

// Supplies a main() with the application object that widgets need. The moc output is included
// below because the test class is declared in this source file.
QTEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
