// Each editor opened from the home screen over a draft that would hang or crash a careless
// reader: it opens within seconds as with no draft at all, and the file in the draft's place is
// left as it was.
#include "app/editor_home.h"
#include "app/tests/home_harness.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/modal.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "testing/await.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using orvane::testing::spinUntil;

// The home screen is opened anew for each row by init and closed by cleanup, while the folders,
// the two sources and the settings file last as long as the test object.
class HostileDraftsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QTemporaryDir media;
    app::testing::HomeHarness harness;
    QString sound;
    QString video;

    // Whether the editor on top has opened and shows its source.
    bool opened(const QString& card) const {
        if (card == "Edit a sound") {
            // The cast gives null while the home screen is still on top, so polling before the
            // editor has been pushed answers false instead of failing. The same holds for the two
            // casts below.
            const auto* page = qobject_cast<audio::AudioEditPage*>(harness.top());
            return page && !page->isOpening() && page->length().count() > 0;
        }
        if (card == "Edit a video") {
            const auto* page = qobject_cast<video::VideoEditPage*>(harness.top());
            return page && page->isOpen();
        }
        const auto* page = qobject_cast<timeline::MediaEditPage*>(harness.top());
        return page && page->state().loaded;
    }

private slots:
    void initTestCase() {
        ui::ModalEntry::setAnimationsEnabled(false);
        sound = orvane::testing::makeTone(media.path(), "tone.wav", 1.0);
        video = orvane::testing::makeVideo(media.path(), "clip.mp4", 1.0);
        // A failed check in initTestCase makes Qt Test skip the rows, so none of them runs with an
        // empty source path.
        QVERIFY(!sound.isEmpty() && !video.isEmpty());
    }
    void init() { harness.open(env.path("settings.json"), {1100, 800}); }
    void cleanup() { harness.close(); }

    void everyEditorOpensAsWithoutADraft_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("kind");
        // Three kinds of hostile file against three editors give nine rows. The card's text is
        // also what selects the editor, the source and the readiness check later on.
        for (const char* kind : {"deep", "fifo", "zero"}) {
            QTest::addRow("sound editor, %s", kind) << "Edit a sound" << kind;
            QTest::addRow("simple video editor, %s", kind) << "Edit a video" << kind;
            QTest::addRow("timeline, %s", kind) << "Advanced video editor" << kind;
        }
    }
    void everyEditorOpensAsWithoutADraft() {
        QFETCH(QString, card);
        QFETCH(QString, kind);
        // The timeline opens without picking a file: its draft is keyed by two fixed names instead
        // of a source path, and the file picker gets no answer.
        const bool timeline = card == "Advanced video editor";
        const QString editor = card == "Edit a sound"   ? audio::kAudioEditor
                               : card == "Edit a video" ? QString(video::kVideoEditor)
                                                        : QString(timeline::draftEditor);
        const QString source = card == "Edit a sound"   ? sound
                               : card == "Edit a video" ? video
                                                        : QString(timeline::draftSource);
        // The name comes from the same editor and source that the opened page stands for, because
        // a file under another key would never be read and the row would prove nothing. It has to
        // be in place before the card is tapped.
        const QString draft = QDir(media::MediaDrafts::instance().folder())
                                  .filePath(media::MediaDrafts::keyOf(editor, source) + ".json");
        orvane::testing::makeHostileFile(draft, kind);
        const QFileInfo before(draft);
        if (!timeline)
            harness.chooser().answer(source);
        harness.tapCard(card);
        // The answer is kept rather than checked at once, because a failing QVERIFY2 returns from
        // the function and releaseFifo would then not run.
        const bool shown = spinUntil([&] { return opened(card); }, 15000);
        orvane::testing::releaseFifo(draft);
        QVERIFY2(shown, "the editor did not open within 15 s");
        const QFileInfo after(draft);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.exists(), before.exists());
        // Rows for the same editor and source share one draft path, so it is cleared for the next
        // kind. For a link this removes the link, not what it points to.
        QFile::remove(draft);
    }
};

QTEST_MAIN(HostileDraftsTest)
#include "hostile_drafts_test.moc"
