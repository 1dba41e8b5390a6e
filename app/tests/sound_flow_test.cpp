#include "app/editor_home.h"
#include "app/root_app.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_media/photo_library.h"
#include "orvane_ui/look.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using orvane::testing::spinUntil;

class SoundFlowTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    std::unique_ptr<app::OrvanePlexaMediaEditorApp> root;
    platform::ScriptedFileChooser* chooser = nullptr;

    app::EditorHome* home() const {
        return qobject_cast<app::EditorHome*>(root->navigator()->topPage());
    }
    void tapSoundCard() {
        for (ui::OrvaneCard* card : home()->cards())
            if (card->accessibleName() == "Edit a sound")
                emit card->tapped();
    }
    audio::AudioEditPage* editor() const {
        return qobject_cast<audio::AudioEditPage*>(root->navigator()->topPage());
    }

private slots:
    void init() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        auto scripted = std::make_unique<platform::ScriptedFileChooser>();
        chooser = scripted.get();
        platform::FileChooser::setInstance(std::move(scripted));
        root = std::make_unique<app::OrvanePlexaMediaEditorApp>();
        root->resize(1100, 800);
        root->show();
    }
    void cleanup() { root.reset(); }

    void cancellingThePickerSaysNothing() {
        tapSoundCard();
        QVERIFY(spinUntil([&] { return !home()->state().busy; }));
        QCOMPARE(chooser->asked().size(), 1);
        const platform::FileTypeGroup group = chooser->asked().first();
        QCOMPARE(group.label, QString("Sounds"));
        QCOMPARE(group.mimeTypes, QStringList{"audio/*"});
        QCOMPARE(group.extensions,
                 QStringList({"m4a", "mp3", "aac", "wav", "ogg", "opus", "flac"}));
        QVERIFY(ui::NotificationBar::shownText().isEmpty());
    }

    void anEditedSoundIsSavedToTheMusicFolder() {
        chooser->answer(orvane::testing::makeTone(media.path(), "birdsong.wav", 1.5, 2));
        app::EditorHome* start = home();
        tapSoundCard();
        QVERIFY(spinUntil([&] { return editor() && !editor()->isOpening(); }, 30000));
        QVERIFY(editor()->toolLabels().contains("Split at the play line"));
        editor()->select(audio::TimeSpan{0, 500});
        editor()->useTool(audio::ToolId::deleteSpan);
        QVERIFY(spinUntil([&] { return !editor()->busy(); }, 30000));
        editor()->done();
        QVERIFY(spinUntil([&] { return !start->state().busy; }, 30000));
        QCOMPARE(ui::NotificationBar::shownText(), QString("Saved to your sounds."));
        const QDir music(media::FolderPhotoLibrary::folderOf("Music/Orvane"));
        QCOMPARE(music.entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(SoundFlowTest)
#include "sound_flow_test.moc"
