// The program killed at any moment after the photo editor has closed with its finished photo
// loses nothing: afterwards either the photo is in the Pictures folder, or opening the editor
// on the same photo again brings the finished one back.

#include "app/editor_home.h"
#include "app/root_app.h"
#include "orvane_media/photo_library.h"
#include "orvane_photo_editor/core/finished_photo.h"
#include "orvane_photo_editor/edit_photo.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/look.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/image_editor/view/image_editor.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace orvane;

namespace {

// Set by the parent to the photo's path. Its presence is what makes this same executable act as
// the child instead of running the tests.
const char* const childVariable = "ORVANE_PHOTO_KILL_SOURCE";
// The number of kills, 30 unless the variable holds a positive number: 5 gives 5 rounds, while 0,
// -1, a word or no variable at all give 30.
int rounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORVANE_KILL_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 30;
}

// The child: opens the photo card on the source, turns it a quarter and taps Done; says when
// the editor has closed with the photo and when the flow has stored it.
int runChild(const QString& source) {
    // The child makes no isolated environment of its own, so it finds its settings through the
    // home folder in the environment the parent passed on.
    platform::SettingsStore::setInstance(
        std::make_unique<platform::JsonSettingsStore>(QDir::home().filePath("settings.json")));
    platform::FileChooser::setInstance(
        std::make_unique<platform::ScriptedFileChooser>(QList<std::optional<QString>>{source}));
    app::OrvanePlexaMediaEditorApp root;
    root.resize(1000, 700);
    root.show();
    auto* home = qobject_cast<app::EditorHome*>(root.navigator()->topPage());
    for (ui::OrvaneCard* card : home->cards())
        if (card->accessibleName() == "Edit a photo")
            emit card->tapped();
    // The exit codes tell which wait ran out: 2 for the editor getting ready, 3 for the return to
    // the home screen, 4 for the notice that the photo was saved.
    platform::ImageEditor* editor = nullptr;
    if (!orvane::testing::spinUntil(
            [&] {
                auto* page = qobject_cast<photo::PhotoEditorPage*>(root.navigator()->topPage());
                editor = page ? page->editor() : nullptr;
                return editor && editor->isReady();
            },
            30000))
        return 2;
    editor->openTool(platform::ImageEditorTool::cropRotate);
    editor->turn();
    editor->closeTool(true);
    // Each word is flushed at once, because output to a pipe is buffered: the parent would
    // otherwise hear nothing until the child ends, and a killed child's words would be lost.
    fputs("done\n", stdout);
    fflush(stdout);
    editor->button("Done")->click();
    // The home screen on top again means the editor has handed its photo over. From here until
    // "stored" is the stretch in which the parent kills.
    if (!orvane::testing::spinUntil([&] { return root.navigator()->topPage() == home; }, 30000))
        return 3;
    fputs("closed\n", stdout);
    fflush(stdout);
    if (!orvane::testing::spinUntil(
            [] { return ui::NotificationBar::shownText() == "Saved to your photos."; }, 30000))
        return 4;
    fputs("stored\n", stdout);
    fflush(stdout);
    return 0;
}

// The end is recorded apart from the result, because an editor closed without a photo also ends,
// with an empty result.
struct Outcome {
    bool ended = false;
    std::optional<edit::EditResult<QByteArray>> result;
};

// Both arguments are taken by value, so the coroutine keeps them alive itself. The caller can drop
// the returned task and poll the shared outcome, even if the test function leaves early.
QCoro::Task<> collect(QCoro::Task<std::optional<edit::EditResult<QByteArray>>> task,
                      std::shared_ptr<Outcome> outcome) {
    outcome->result = co_await std::move(task);
    outcome->ended = true;
}

QStringList storedPhotos() {
    return QDir(media::FolderPhotoLibrary::folderOf("Pictures/Orvane")).entryList(QDir::Files);
}

// Turned a quarter, the 320x180 photo is 180 wide and 320 high.
bool turned(const QImage& image) {
    return image.size() == QSize(180, 320);
}

} // namespace

class PhotoDoneKillTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void killedAfterTheEditorHandedThePhotoOverLosesNothing() {
        const QString media = env.path("media");
        QDir().mkpath(media);
        const QString source = orvane::testing::makePicture(media, "walk.png", 320, 180);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The functions for the kept photo take the bytes of the opened photo, not its path, so
        // they are read once here and used in every round.
        const QByteArray opened = file.readAll();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childVariable, source);
        // Returns once the child has said something, which is "done" at the earliest. Nothing is
        // read here; the words stay in the process's buffer for the next call of until.
        const auto start = [&](QProcess& child) {
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            return child.waitForStarted() && child.waitForReadyRead(60000);
        };

        // Waits until the child says `word` (or has ended); what it said so far.
        const auto until = [](QProcess& child, const QByteArray& word, QByteArray& said) {
            // Ends on the word, on the child's end or after 30 s of silence. What was said is
            // added up across calls, so if "closed" and "stored" arrive together, the second call
            // finds its word without waiting.
            while (!said.contains(word) && child.state() != QProcess::NotRunning &&
                   child.waitForReadyRead(30000))
                said += child.readAllStandardOutput();
            said += child.readAllStandardOutput();
            return said.contains(word);
        };

        // How long the flow takes from the editor's close to the stored photo, from a run left
        // to its end: the kills fall in and around that time.
        qint64 took = 0;
        {
            QProcess child;
            QVERIFY(start(child));
            QByteArray said;
            QVERIFY(until(child, "closed", said));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(until(child, "stored", said));
            took = clock.elapsed();
            // An exit code of 0 shows that the child got through its whole flow, so the time
            // measured is that of a complete run.
            QVERIFY(child.waitForFinished(30000) && child.exitCode() == 0);
        }

        int storedRounds = 0;
        int keptRounds = 0;
        int closedRounds = 0;
        for (int round = 0; round < rounds(); ++round) {
            // Clears what the previous round may have left, which would otherwise pass for this
            // round's photo and hide a loss.
            photo::forgetFinishedPhoto(opened);
            // Photos from earlier rounds stay in the folder, so a photo counts as stored when
            // there are more than before the child started.
            const int storedBefore = int(storedPhotos().size());
            QProcess child;
            QVERIFY2(start(child), qPrintable(child.readAllStandardError()));
            QByteArray said;
            QVERIFY(until(child, "closed", said));
            ++closedRounds;
            // Busy-waited: a sleep of the test's own would be far coarser than the time taken.
            const qint64 wait = QRandomGenerator::global()->bounded(took + 1);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < wait) {
            }
            // The child may have ended by itself before the wait was over. If not, its end is
            // awaited after the kill, so that nothing is still being written when the folder is
            // counted.
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                QVERIFY(child.waitForFinished(10000));
            }
            const QStringList stored = storedPhotos();
            if (stored.size() > storedBefore) {
                ++storedRounds;
                continue;
            }
            // Looked at when the folder has gained nothing, as then the kept copy is the one place
            // left for the photo. Its size of 180x320 tells the finished photo from the 320x180
            // original.
            const std::optional<QByteArray> kept = photo::keptFinishedPhoto(opened);
            QVERIFY2(kept && turned(QImage::fromData(*kept)),
                     qPrintable(QString("round %1: the finished photo is lost").arg(round)));
            ++keptRounds;
        }
        qInfo("kills: %d, after the editor closed: %d, stored in %d, kept for the editor in %d",
              rounds(), closedRounds, storedRounds, keptRounds);
        QCOMPARE(closedRounds, rounds());
    }

    // The editor opened again on that photo brings the finished one back, and once stored it
    // is forgotten.
    void aKeptPhotoComesBackUntilStored() {
        const QString media = env.path("media");
        const QString source = orvane::testing::makePicture(media, "again.png", 320, 180);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray opened = file.readAll();
        // Plain red and already upright, so it cannot be mistaken for the source picture.
        QImage finished(180, 320, QImage::Format_RGB32);
        finished.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(finished.save(&buffer, "JPG"));
        // Stands in for an earlier run that ended after the editor's Done but before the photo was
        // stored.
        QVERIFY(photo::keepFinishedPhoto(opened, jpeg));

        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        ui::AppFrame frame;
        frame.resize(1000, 700);
        frame.show();
        // A plain page at the bottom of the navigator, so the editor has something to close back
        // to.
        frame.navigator()->pushRoute([] { return new QWidget; });
        auto outcome = std::make_shared<Outcome>();
        collect(photo::editPhoto(frame.navigator(), opened), outcome);
        photo::PhotoEditorPage* page = nullptr;
        QVERIFY(orvane::testing::spinUntil([&] {
            page = qobject_cast<photo::PhotoEditorPage*>(frame.navigator()->topPage());
            return page && page->editor() && page->editor()->isReady();
        }));
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("Your finished photo was not saved last time, so it opens as you "
                         "finished it."));
        // The editor is closed without an edit or a Done, and still has to give the photo back.
        // Comparing the exact bytes shows that it was not encoded again on the way.
        page->editor()->requestClose();
        QVERIFY(orvane::testing::spinUntil([&] { return outcome->ended; }));
        QVERIFY(outcome->result);
        QCOMPARE(outcome->result->value, jpeg);
        // Handing the photo over must not delete the kept file, or a kill before storing would
        // lose it. It goes when the caller reports through stored() that the photo has a place of
        // its own.
        QVERIFY(QFile::exists(photo::keptPhotoPath(opened)));
        outcome->result->stored();
        QVERIFY(!QFile::exists(photo::keptPhotoPath(opened)));
    }
};

// Written out instead of using QTEST_MAIN because the executable plays two parts. The child branch
// comes before the tests, or each child would run them and start children in turn.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(qEnvironmentVariable(childVariable));
    PhotoDoneKillTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "photo_done_kill_test.moc"
