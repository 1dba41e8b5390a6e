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

class FileChooserTest : public QObject {
    Q_OBJECT
private slots:
    // The desktop's dialog offers the asked group first and every file after it.
    void theDialogOffersTheGroupThenAllFiles() {
        qunsetenv("ORVANE_PICK_FILE");
        QWidget window;
        window.show();
        QStringList filters;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                    filters = dialog->nameFilters();
                    dialog->reject();
                }
        });
        DialogFileChooser chooser;
        QCoro::Task<std::optional<QString>> asking = chooser.openFile(&window, FileTypes::sounds());
        const std::optional<QString> answer = QCoro::waitFor(std::move(asking));
        QVERIFY(!answer);
        QCOMPARE(filters, QStringList({"Sounds (*.m4a *.mp3 *.aac *.wav *.ogg *.oga *.opus *.flac"
                                       " *.wma *.aif *.aiff *.mka *.ac3 *.amr *.m4b)",
                                       "All files (*)"}));
    }

    // Each dialog is titled for what it asks and opens where the last file of its kind was
    // chosen, kept in the settings; a kept folder that is gone gives the home folder again.
    void theDialogSaysWhatItAsksAndOpensWhereTheLastOneWas_data() {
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
        qunsetenv("ORVANE_PICK_FILE");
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
        QFile(file).open(QIODevice::WriteOnly);
        QWidget window;
        window.show();
        DialogFileChooser chooser;
        // Answers the dialog shown: with `pick` chosen, or cancelled; tells its title and folder.
        const auto ask = [&](const QString& pick) {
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
        auto [first, firstTitle, firstFolder] = ask(file);
        QCOMPARE(firstTitle, title);
        QCOMPARE(firstFolder, home);
        QVERIFY(first);
        QCOMPARE(QFileInfo(*first).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        auto [second, secondTitle, secondFolder] = ask(QString());
        QVERIFY(!second);
        QCOMPARE(QFileInfo(secondFolder).canonicalFilePath(),
                 QFileInfo(folder.path()).canonicalFilePath());
        QVERIFY(folder.remove());
        QCOMPARE(FileChooser::startFolder(group.place),
                 QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    }
};

QTEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
