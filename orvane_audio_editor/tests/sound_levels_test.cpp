// The page's Loudness tool and voice clean-up on real sounds, measured by ffmpeg on the history
// entry each step wrote.
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/overlay.h"
#include "platform/settings/settings_store.h"
#include "platform/sound_engine/sound_engine.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace orvane;
using namespace orvane::audio;
using orvane::testing::spinUntil;
using namespace std::chrono_literals;

// Drives the audio editor page inside a real application frame and judges each tool by measuring
// the sound it wrote, not only by what the page says. Each test run generates a recording in a
// fresh folder, opens it with open(), uses tools as a user would, and waits by spinning until the
// page's state shows the result. The history's current entry is then measured over a chosen range
// and compared with a target or with the source. The isolated environment lasts for the whole
// class, while the folder and frame are replaced for every run.
class SoundLevelsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Holds the generated sounds. It is replaced only in the next init(), after cleanup() has
    // destroyed the frame, so the files outlive the page that has them open.
    std::unique_ptr<QTemporaryDir> media;
    std::unique_ptr<ui::AppFrame> frame;

    // Gives null both when the top page is not an audio editor and when opening outlasts the wait.
    // The caller checks the pointer, because QVERIFY cannot be used in a function that returns a
    // value.
    AudioEditPage* open(const QString& path) {
        editAudioRecording(frame->navigator(), path);
        auto* page = qobject_cast<AudioEditPage*>(frame->navigator()->topPage());
        if (!page || !spinUntil([&] { return !page->isOpening(); }, 30000))
            return nullptr;
        return page;
    }
    static bool idle(AudioEditPage* page) {
        return spinUntil([&] { return !page->busy(); }, 60000);
    }
    // The search starts at the window, not the page, and is repeated on each pass, so a dialog's
    // widget is found even if it is created after the call.
    template <typename T> T* shown(AudioEditPage* page, const char* name) {
        T* found = nullptr;
        spinUntil([&] {
            found = page->window()->findChild<T*>(name);
            return found && found->isVisible();
        });
        return found;
    }
    static QPushButton* button(AudioEditPage* page, const QString& text) {
        for (QPushButton* b : page->window()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

private slots:
    void initTestCase() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        // With animations off, the tests need not allow for dialogs sliding or fading before their
        // widgets can be used.
        ui::ModalEntry::setAnimationsEnabled(false);
    }
    // Qt Test runs this before each data row as well as each test, so the three loudness rows
    // share no page or history.
    void init() {
        media = std::make_unique<QTemporaryDir>();
        frame = std::make_unique<ui::AppFrame>();
        frame->resize(1100, 800);
        frame->show();
        frame->navigator()->pushRoute([] { return new QWidget; });
    }
    void cleanup() {
        frame.reset();
        // Lets events still queued when the frame went away be delivered before the next run
        // builds its own.
        QTest::qWait(20);
    }

    // The dialog shows what the range measures; a preset or a typed target is reached within
    // half a LU with true peaks under the ceiling, and the page shows the result by the target.
    void loudnessReachesTheChosenTarget_data() {
        QTest::addColumn<QString>("choice"); // a preset's radio, or a typed target
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("selection");
        QTest::newRow("podcast, whole sound") << "preset0" << -16.0 << false;
        QTest::newRow("streaming, bursts held") << "preset1" << -14.0 << false;
        QTest::newRow("typed, a selection") << "-19.5" << -19.5 << true;
    }
    void loudnessReachesTheChosenTarget() {
        QFETCH(QString, choice);
        QFETCH(double, target);
        QFETCH(bool, selection);
        const QString voice =
            orvane::testing::makeSpeechLike(media->path(), "voice.wav", 3.0, 0, 0, true, 0.6);
        const orvane::testing::R128 before = orvane::testing::ebur128Of(voice);
        AudioEditPage* page = open(voice);
        QVERIFY(page);
        if (selection)
            page->select(TimeSpan{1000ms, 2500ms});
        page->useTool(ToolId::loudness);
        auto* measured = shown<QLabel>(page, "measured");
        QVERIFY(measured);
        // The figure is rounded to a whole number and given a true minus sign, so -22.6 is looked
        // for as −23. It was measured over the whole file, so it is not required of the dialog
        // when only a selection is measured.
        QVERIFY2(measured->text().contains(
                     QString::number(before.integrated, 'f', 0).replace('-', QChar(0x2212))) ||
                     selection,
                 qPrintable(measured->text()));
        if (choice.startsWith("preset")) {
            page->window()->findChild<QRadioButton*>(choice)->setChecked(true);
        } else {
            auto* typed = page->window()->findChild<QLineEdit*>("target");
            // A typo is told and kept; the dialog stays.
            QTest::keyClicks(typed, "loud");
            button(page, "Apply")->click();
            QVERIFY(shown<QLabel>(page, "problem"));
            QCOMPARE(typed->text(), QString("loud"));
            // Typing adds to what the field holds; without clearing, the target would read
            // "loud-19.5".
            typed->clear();
            QTest::keyClicks(typed, choice);
        }
        button(page, "Apply")->click();
        // The opened sound is the first entry and the applied step the second. Waiting for the
        // count comes first, since idle() alone would pass at once if the work had not begun.
        QVERIFY(spinUntil([&] { return page->state().history.entries().size() == 2; }, 30000));
        QVERIFY(idle(page));
        QVERIFY2(!page->state().message, qPrintable(page->state().message.value_or("")));
        // The result is measured over the same range the tool was given; the untouched sound
        // around a selection would otherwise shift the figure.
        const qint64 from = selection ? 1000 : 0;
        const qint64 to = selection ? 2500 : -1;
        const orvane::testing::R128 after =
            orvane::testing::ebur128Of(page->state().history.current(), from, to);
        // For a target of -16, anything from -16.5 to -15.5 passes.
        QVERIFY2(std::abs(after.integrated - target) <= 0.5,
                 qPrintable(QString::number(after.integrated)));
        QVERIFY2(after.truePeak <= -1.0, qPrintable(QString::number(after.truePeak)));
        QVERIFY(!page->loudnessLabel()->isHidden());
        // QString::number drops a trailing zero, so -16.0 is expected as "−16" while -19.5 keeps
        // its decimal.
        const QString t = QString::number(target).replace('-', QChar(0x2212));
        QVERIFY2(page->loudnessLabel()->text().startsWith("Now ") &&
                     page->loudnessLabel()->text().contains("(target " + t + " LUFS)"),
                 qPrintable(page->loudnessLabel()->text()));
        // Undo takes the figures away with the step they belong to.
        page->undo();
        QVERIFY(idle(page));
        QVERIFY(page->loudnessLabel()->isHidden());
    }

    // Learnt from the hiss alone before the voice, the clean-up takes the hiss band down by
    // 12 dB or more while the voice's band moves by under 1 dB; A/B then plays the sound before
    // the clean-up from the same place, and back.
    void cleanUpTakesOutTheLearntNoise() {
        const QString noisy =
            orvane::testing::makeSpeechLike(media->path(), "noisy.wav", 4.0, 1.0, 0.05, false, 1.0);
        AudioEditPage* page = open(noisy);
        QVERIFY(page);
        page->useTool(ToolId::cleanUpVoice);
        QVERIFY(ui::NotificationBar::shownText().contains("Learn the noise first"));
        page->select(TimeSpan{0ms, 900ms});
        page->useTool(ToolId::learnNoise);
        QVERIFY(idle(page));
        // Must hold before the next line reads through the optional; on failure the test ends here
        // with the page's message.
        QVERIFY2(page->state().noise, qPrintable(page->state().message.value_or("")));
        QCOMPARE(page->state().noise->bands.size(), 15);
        // Drops the stretch used for learning, so the clean-up is not applied with only those 900
        // ms selected.
        page->select(std::nullopt);
        page->useTool(ToolId::cleanUpVoice);
        QSlider* strength = nullptr;
        QVERIFY(spinUntil([&] { return strength = page->window()->findChild<QSlider*>("value"); }));
        QCOMPARE(strength->value(), strength->maximum() / 2 - 1); // 18 dB of 6..36
        button(page, "Apply")->click();
        QVERIFY(spinUntil([&] { return page->state().history.entries().size() == 2; }, 30000));
        QVERIFY(idle(page));
        const QString clean = page->state().history.current();
        // Both files are measured over the same stretch, starting past the part the noise was
        // learnt from. A hiss going from -40 to -52 dB would just pass.
        const double hissBefore = orvane::testing::bandLevel(noisy, 1500, -1, 4000, 16000);
        const double hissAfter = orvane::testing::bandLevel(clean, 1500, -1, 4000, 16000);
        const double voiceBefore = orvane::testing::bandLevel(noisy, 1500, -1, 100, 1200);
        const double voiceAfter = orvane::testing::bandLevel(clean, 1500, -1, 100, 1200);
        QVERIFY2(hissBefore - hissAfter >= 12,
                 qPrintable(QString("%1 -> %2 dB").arg(hissBefore).arg(hissAfter)));
        // The absolute difference also fails a voice band that got louder.
        QVERIFY2(std::abs(voiceBefore - voiceAfter) < 1,
                 qPrintable(QString("%1 -> %2 dB").arg(voiceBefore).arg(voiceAfter)));

        QVERIFY(!page->compareButton()->isHidden());
        QVERIFY(spinUntil([&] { return page->compareButton()->isEnabled(); }));
        QCOMPARE(page->state().original, std::optional(page->state().history.entries().at(0)));
        // The start is well away from zero, so a switch that restarted the sound would show as a
        // position under 2.0 seconds.
        page->moveTo(2000ms);
        page->playPause();
        QVERIFY(page->state().playing);
        QTest::qWait(150);
        page->switchOriginal();
        QVERIFY(page->state().hearingOriginal);
        QVERIFY(page->state().playing);
        // The button names what the next press will play, so it offers the clean-up while the
        // original is heard.
        QCOMPARE(page->compareButton()->text(), QString("Hear the clean-up"));
        // The original's voice goes on from where the clean one was, not from the start.
        auto& engine = platform::SoundEngine::instance();
        // The voice is read from the state again after each switch, not kept, since a switch may
        // put another one in its place.
        QVERIFY(engine.isValidVoice(page->state().voice));
        QVERIFY2(engine.position(page->state().voice) >= 2.0,
                 qPrintable(QString::number(engine.position(page->state().voice))));
        page->switchOriginal();
        QVERIFY(!page->state().hearingOriginal);
        QVERIFY(engine.position(page->state().voice) >= 2.0);
        page->playPause();
        // A step after it ends the comparison: its original is no longer the one before.
        page->undo();
        QVERIFY(idle(page));
        QVERIFY(page->compareButton()->isHidden());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SoundLevelsTest)
#include "sound_levels_test.moc"
