/*
 * Opens the real file dialog over a window, reads its name filters from a timer callback, and
 * cancels it so that the awaited answer comes back empty.
 */
#include "platform/file_chooser/file_chooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

using namespace orvane::platform;

class FileChooserTest : public QObject {
    Q_OBJECT
private slots:
    // The desktop's dialog offers the asked group first and every file after it.
    void theDialogOffersTheGroupThenAllFiles() {
        // With this variable set, openFile() would answer its path and show no dialog.
        qunsetenv("ORVANE_PICK_FILE");
        QWidget window;
        window.show();
        QStringList filters;
        // Runs once waitFor() turns the event loop, when openFile() has already opened the dialog.
        // Without the reject() the wait would not end.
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
        QCOMPARE(filters, QStringList({"Sounds (*.m4a *.mp3 *.aac *.wav *.ogg *.opus *.flac)",
                                       "All files (*)"}));
    }
};

QTEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
