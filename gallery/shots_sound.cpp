// The sound editor: with a selection, while busy, with each tool card open, and a question.
#include "gallery/shots.h"

#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/folds.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/text_size.h"
#include "testing/media_fixtures.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::gallery {
namespace {

// The order matters: openEditor's `open` and the picture names in addSoundShots count through this
// list.
const char* const cardKeys[] = {"audio_edit.tools.edit", "audio_edit.tools.effects",
                                "audio_edit.tools.output"};

// Folder and tone are static, so the file is made once and outlives the windows that read it.
QString toneFile() {
    static QTemporaryDir dir;
    static const QString path = orvane::testing::makeTone(dir.path(), "tone.m4a", 6.0, 2);
    return path;
}

// Opens the editor on the tone with only the card `open` unfolded (-1: none), waits until its
// waveform shows, and selects 1.5 to 3.2 s.
audio::AudioEditPage* openEditor(ui::AppFrame& frame, int open) {
    // All three fold states are written before the page is built, since they are global and the
    // last shot may have left another card open. With open = 1 only the effects card is unfolded;
    // -1 matches none.
    for (int i = 0; i < 3; ++i)
        ui::OrvaneFolds::set(cardKeys[i], i == open);
    const QString path = toneFile();
    frame.navigator()->pushRoute([path] {
        return new audio::AudioEditPage(path, [](QString) -> QCoro::Task<> { co_return; });
    });
    auto* page = qobject_cast<audio::AudioEditPage*>(frame.navigator()->topPage());
    QElapsedTimer t;
    t.start();
    while (page->isOpening() && t.elapsed() < 20000)
        QTest::qWait(20);
    page->select(audio::TimeSpan{audio::TimeMs(1500), audio::TimeMs(3200)});
    page->moveTo(audio::TimeMs(1800));
    return page;
}

QCoro::Task<> neverEnding() {
    // The wait is on a signal that nothing sends, so the editor stays busy for as long as it is
    // pictured.
    QObject never;
    co_await qCoro(&never, &QObject::objectNameChanged);
}

} // namespace

void addSoundShots() {
    addShot({"sound_selection", 1100, 820, [](ui::AppFrame& f) { openEditor(f, -1); }});
    addShot({"sound_busy", 1100, 820, [](ui::AppFrame& f) {
                 // openEditor returns only after its wait for the tone, so the busy state starts
                 // on a page that has already been opened.
                 orvane::edit::startOwned(
                     nullptr, "gallery", openEditor(f, -1)->run("Taking out noise…", &neverEnding));
             }});
    const char* const names[] = {"sound_card_edit", "sound_card_effects", "sound_card_output"};
    for (int i = 0; i < 3; ++i)
        addShot({names[i], 1100, 1000, [i](ui::AppFrame& f) { openEditor(f, i); }});
    // Narrow windows at the standard and the largest text size: nothing may be cut off.
    for (int width : {420, 600})
        for (bool largest : {false, true})
            addShot({QString("sound_%1_%2").arg(width).arg(largest ? "largest" : "standard"), width,
                     900, [largest](ui::AppFrame& f) {
                         // The size is settled before openEditor, so the page is built at it. The
                         // change is global, and openShot sets the size anew for the next shot.
                         ui::TextSize::apply(&f);
                         if (largest)
                             ui::TextSize::set(ui::TextSizeStep::largest);
                         openEditor(f, 0);
                     }});
    // Closer than the peaks: a line through the samples, then a dot on each.
    for (int span : {20, 4})
        addShot(
            {QString("sound_samples_%1ms").arg(span), 1100, 820, [span](ui::AppFrame& f) {
                 audio::AudioEditPage* page = openEditor(f, -1);
                 // The selection is cleared because it covers the whole stretch to be shown. For
                 // span 20 the view is then 1500 to 1520 ms with the play line at 1510; for span 4
                 // it is 1500 to 1504 with the line at 1502.
                 page->select(std::nullopt);
                 page->setView(audio::TimeSpan{audio::TimeMs(1500), audio::TimeMs(1500 + span)});
                 page->moveTo(audio::TimeMs(1500 + span / 2));
                 QElapsedTimer t;
                 t.start();
                 // The samples may arrive some time after the view is set, and a picture taken
                 // before that would not show them.
                 while (!page->waveform()->samples() && t.elapsed() < 5000)
                     QTest::qWait(20);
             }});
    addShot({"sound_keys", 1100, 820, [](ui::AppFrame& f) {
                 ui::ModalEntry::setAnimationsEnabled(false);
                 orvane::edit::startOwned(nullptr, "gallery", openEditor(f, -1)->showKeys());
             }});
    // The Loudness dialog with the selection's measurement, wide and narrow at the largest text.
    for (int width : {1100, 600})
        addShot({QString("sound_loudness_%1").arg(width), width, 900, [width](ui::AppFrame& f) {
                     ui::ModalEntry::setAnimationsEnabled(false);
                     ui::TextSize::apply(&f);
                     // Only the 600 px shot gets the largest text; the 1100 px one keeps the size
                     // that openShot was given.
                     if (width < 1100)
                         ui::TextSize::set(ui::TextSizeStep::largest);
                     audio::AudioEditPage* page = openEditor(f, 1);
                     orvane::edit::startOwned(nullptr, "gallery",
                                              page->useTool(audio::ToolId::loudness));
                     QElapsedTimer t;
                     t.start();
                     // The dialog can be up before its figures are. The widget named "measured" is
                     // taken as the sign that the measurement is in, for up to 10 s.
                     while (!f.findChild<QWidget*>("measured") && t.elapsed() < 10000)
                         QTest::qWait(20);
                 }});
    // The spectrogram of a voice-like sound with the ruler above it, wide and at 600 px with the
    // largest text; and the ruler of a close zoom over the wave.
    for (int width : {1100, 600})
        addShot({QString("sound_spectrogram_%1").arg(width), width, 900, [width](ui::AppFrame& f) {
                     ui::TextSize::apply(&f);
                     if (width < 1100)
                         ui::TextSize::set(ui::TextSizeStep::largest);
                     // Both widths run this same lambda, so they share these statics: the voice
                     // file is made once and stays until the program ends.
                     static QTemporaryDir dir;
                     static const QString voice =
                         orvane::testing::makeSpeechLike(dir.path(), "voice.wav", 6.0, 0.5, 0.05);
                     ui::OrvaneFolds::set(cardKeys[0], false);
                     f.navigator()->pushRoute([] {
                         return new audio::AudioEditPage(
                             voice, [](QString) -> QCoro::Task<> { co_return; });
                     });
                     auto* page = qobject_cast<audio::AudioEditPage*>(f.navigator()->topPage());
                     QElapsedTimer t;
                     t.start();
                     while (page->isOpening() && t.elapsed() < 20000)
                         QTest::qWait(20);
                     page->select(audio::TimeSpan{audio::TimeMs(1500), audio::TimeMs(3200)});
                     page->moveTo(audio::TimeMs(1800));
                     page->showSpectrogram(true);
                     // The clock is not restarted, so the 30 s include the opening: if that took 5
                     // s, 25 s are left for the spectrogram.
                     while (!page->waveform()->spectrogram() && t.elapsed() < 30000)
                         QTest::qWait(20);
                 }});
    addShot({"sound_ruler_zoomed", 1100, 820, [](ui::AppFrame& f) {
                 audio::AudioEditPage* page = openEditor(f, -1);
                 // The view is 400 ms wide from 1500, so the play line at 1800 stands three
                 // quarters across, and the selection, which ends at 3200, runs out at the right
                 // edge.
                 page->setView(audio::TimeSpan{audio::TimeMs(1500), audio::TimeMs(1900)});
             }});
    addShot({"sound_put_in_silence", 1100, 820, [](ui::AppFrame& f) {
                 ui::ModalEntry::setAnimationsEnabled(false);
                 // The editor is opened with its edit card unfolded before useTool starts, and the
                 // task then stays suspended on the tool's question, which is what the picture
                 // shows.
                 orvane::edit::startOwned(nullptr, "gallery",
                                          openEditor(f, 0)->useTool(audio::ToolId::putInSilence));
             }});
}

} // namespace orvane::gallery
