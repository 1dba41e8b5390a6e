// The sound editor: with a selection, while busy, with each tool card open, and a question.
#include "gallery/shots.h"

#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/folds.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "testing/media_fixtures.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::gallery {
namespace {

const char* const cardKeys[] = {"audio_edit.tools.edit", "audio_edit.tools.effects",
                                "audio_edit.tools.output"};

QString toneFile() {
    static QTemporaryDir dir;
    static const QString path = orvane::testing::makeTone(dir.path(), "tone.m4a", 6.0, 2);
    return path;
}

// Opens the editor on the tone with only the card `open` unfolded (-1: none), waits until its
// waveform shows, and selects 1.5 to 3.2 s.
audio::AudioEditPage* openEditor(ui::AppFrame& frame, int open) {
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
    page->select(audio::TimeSpan{1500, 3200});
    page->moveTo(1800);
    return page;
}

QCoro::Task<> neverEnding() {
    QObject never;
    co_await qCoro(&never, &QObject::objectNameChanged);
}

} // namespace

void addSoundShots() {
    addShot({"sound_selection", 1100, 820, [](ui::AppFrame& f) { openEditor(f, -1); }});
    addShot({"sound_busy", 1100, 820,
             [](ui::AppFrame& f) { openEditor(f, -1)->run("Taking out noise…", &neverEnding); }});
    const char* const names[] = {"sound_card_edit", "sound_card_effects", "sound_card_output"};
    for (int i = 0; i < 3; ++i)
        addShot({names[i], 1100, 1000, [i](ui::AppFrame& f) { openEditor(f, i); }});
    addShot({"sound_put_in_silence", 1100, 820, [](ui::AppFrame& f) {
                 ui::ModalEntry::setAnimationsEnabled(false);
                 openEditor(f, 0)->useTool(audio::ToolId::putInSilence);
             }});
}

} // namespace orvane::gallery
