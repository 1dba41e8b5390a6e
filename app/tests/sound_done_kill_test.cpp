// The program killed at any moment between the sound editor's Done and the stored file loses
// nothing: afterwards either the finished sound is in the Music folder or the draft still
// resumes the edit.

#include "app/editor_home.h"
#include "app/root_app.h"
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_media/media_drafts.h"
#include "orvane_media/photo_library.h"
#include "orvane_ui/look.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

using namespace orvane;

namespace {

const char* const childVariable = "ORVANE_DONE_KILL_SOURCE";
// Each round starts a whole program: 30 keep the suite quick, ORVANE_KILL_ROUNDS=100 for a
// longer run.
int rounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORVANE_KILL_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 30;
}

// The child: opens the sound card on the source, which resumes the prepared draft, taps Done
// and exits once the flow has said the sound is saved.
int runChild(const QString& source) {
    platform::SettingsStore::setInstance(
        std::make_unique<platform::JsonSettingsStore>(QDir::home().filePath("settings.json")));
    platform::FileChooser::setInstance(
        std::make_unique<platform::ScriptedFileChooser>(QList<std::optional<QString>>{source}));
    app::OrvanePlexaMediaEditorApp root;
    root.resize(1000, 700);
    root.show();
    auto* home = qobject_cast<app::EditorHome*>(root.navigator()->topPage());
    for (ui::OrvaneCard* card : home->cards())
        if (card->accessibleName() == "Edit a sound")
            emit card->tapped();
    QAbstractButton* done = nullptr;
    const bool opened = orvane::testing::spinUntil(
        [&] {
            QWidget* page = root.navigator()->topPage();
            if (page == home)
                return false;
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
                if (b->accessibleName() == "Done" && b->isEnabled() && b->isVisible())
                    done = b;
            return done != nullptr;
        },
        30000);
    if (!opened)
        return 2;
    // Give the editor its opening, then Done.
    QTest::qWait(50);
    fputs("done\n", stdout);
    fflush(stdout);
    done->click();
    if (!orvane::testing::spinUntil(
            [] { return ui::NotificationBar::shownText().startsWith("Saved to your sounds: "); },
            30000))
        return 3;
    fputs("stored\n", stdout);
    fflush(stdout);
    return 0;
}

QStringList storedSounds() {
    return QDir(media::FolderPhotoLibrary::folderOf("Music/Orvane")).entryList(QDir::Files);
}

int lengthMs(const QString& path) {
    const auto info = orvane::testing::await(ffmpeg::FFmpegRunner::instance().probe(path));
    return info && info->duration ? int(info->duration->toDouble() * 1000) : -1;
}

} // namespace

class SoundDoneKillTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

    // The draft of an edit: a 1 s sound in the editor's work folder, where the source is 2 s.
    void prepareEdit(const QString& source, const QString& edited) {
        const QString folder = audio::workFolderOf(source);
        QDir().mkpath(folder);
        const QString work = QDir(folder).filePath(
            QStringLiteral("step-%1.wav").arg(QRandomGenerator::global()->generate()));
        QVERIFY(QFile::copy(edited, work));
        media::MediaDrafts& drafts = media::MediaDrafts::instance();
        drafts.save(audio::kAudioEditor, source, audio::writeDraft(work, std::nullopt, {}));
        drafts.flush();
        // Nothing kept in memory: every look at the draft below reads the file.
        QVERIFY(orvane::testing::spinUntil([&] { return !drafts.isWriting(); }));
    }

    // What reopening the editor would resume: the edited 1 s sound, or nothing.
    bool draftResumesTheEdit(const QString& source) {
        const auto document = orvane::testing::await(
            media::MediaDrafts::instance().load(audio::kAudioEditor, source));
        if (!document)
            return false;
        const audio::DraftReading reading = audio::readDraft(*document);
        return reading.work && std::abs(lengthMs(*reading.work) - 1000) < 60;
    }

private slots:
    void killedBetweenDoneAndTheStoredFileLosesNothing() {
        const QString media = env.path("media");
        QDir().mkpath(media);
        const QString source = orvane::testing::makeTone(media, "walk.wav", 2.0, 2);
        const QString edited = orvane::testing::makeTone(media, "edited.wav", 1.0, 2);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childVariable, source);

        int storedRounds = 0;
        int resumableRounds = 0;
        // How long Done takes to store the sound here, timed on a first run left to finish:
        // the kills are spread over that span and as much again, so both ends are hit on a
        // quick machine as on a loaded one.
        qint64 storing = 0;
        {
            if (!draftResumesTheEdit(source))
                prepareEdit(source, edited);
            QProcess child;
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(60000), qPrintable(child.readAllStandardError()));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(child.waitForFinished(60000));
            storing = clock.elapsed();
        }
        const int spread = int(std::clamp<qint64>(2 * storing, 40, 3000));
        for (int round = 0; round < rounds(); ++round) {
            const int storedBefore = int(storedSounds().size());
            if (!draftResumesTheEdit(source))
                prepareEdit(source, edited);
            QProcess child;
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(60000),
                     qPrintable(QString("round %1: exit %2: %3")
                                    .arg(round)
                                    .arg(child.exitCode())
                                    .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            // Somewhere between Done and a while after the file is stored.
            QTest::qWait(QRandomGenerator::global()->bounded(0, spread));
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                QVERIFY(child.waitForFinished(10000));
            }

            const QStringList stored = storedSounds();
            if (stored.size() > storedBefore) {
                ++storedRounds;
                QCOMPARE(int(stored.size()), storedBefore + 1);
                const QDir music(media::FolderPhotoLibrary::folderOf("Music/Orvane"));
                int newest = -1;
                for (const QString& name : stored)
                    newest = std::max(newest, lengthMs(music.filePath(name)));
                QVERIFY(std::abs(newest - 1000) < 80);
            } else {
                QVERIFY2(draftResumesTheEdit(source),
                         qPrintable(QString("round %1: the edit is lost").arg(round)));
                ++resumableRounds;
            }
        }
        qInfo("kills: %d within %d ms, the sound stored in %d, the draft resumable in %d", rounds(),
              spread, storedRounds, resumableRounds);
        QVERIFY(storedRounds > 0 && resumableRounds > 0);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(qEnvironmentVariable(childVariable));
    SoundDoneKillTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "sound_done_kill_test.moc"
