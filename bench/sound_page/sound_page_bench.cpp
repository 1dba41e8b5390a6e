// Opening a 10-minute stereo sound in the editor against the bare conversion it starts with
// (taking turns, after a warm-up; medians), and the event loop's largest gap while edit steps
// run on it. The machine is shared and noisy: read the medians, not single runs.

#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "platform/settings/settings_store.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvane;

namespace {

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5. It needs at least one value, which main ensures by running one round or
// more.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each wait turns the event loop, which is what lets the page get on with its work. There is no
// time limit, so the predicate must also turn true when the work fails.
template <typename Pred> void spin(Pred done) {
    while (!done())
        QTest::qWait(1);
}

double bareConversion(const QString& tone) {
    QElapsedTimer t;
    t.start();
    const QString wav = QCoro::waitFor(ffmpeg::audioPreviewWav(tone));
    // Read before the file is removed, so the deletion is not timed.
    const double ms = t.elapsed();
    QFile::remove(wav);
    return ms;
}

// From pushing the page to its waveform on screen, starting without a draft.
double pageOpening(ui::AppFrame& frame, const QString& tone) {
    QCoro::waitFor(media::MediaDrafts::instance().clear("audio_edit", tone));
    // This deletes a whole folder of app data; main turns on the test mode of QStandardPaths
    // first, so it is not the user's own.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/audio_edit")
        .removeRecursively();
    QElapsedTimer t;
    t.start();
    frame.navigator()->pushRoute([tone] { return new audio::AudioEditPage(tone, {}); });
    auto* page = qobject_cast<audio::AudioEditPage*>(frame.navigator()->topPage());
    // The second condition ends the wait when an opening finishes without a sound.
    spin([&] { return page->state().sound || !page->isOpening(); });
    QApplication::processEvents(); // the paint of the waveform
    const double ms = t.elapsed();
    // The page may still be opening after its sound is there. That rest is not counted, but it has
    // to end before the page is popped.
    spin([&] { return !page->isOpening(); });
    if (!page->state().sound)
        std::printf("opening failed: %s\n", qPrintable(page->state().message.value_or("")));
    frame.navigator()->pop(page);
    QTest::qWait(50);
    return ms;
}

// The largest wait between two turns of the event loop while `tool` runs.
double largestGap(audio::AudioEditPage* page, const QString& tool) {
    QElapsedTimer clock;
    clock.start();
    // Starting at 0 makes the first beat count from the start of the clock. Beats at 1, 2, 45 and
    // 46 ms give a gap of 43.
    qint64 last = 0;
    qint64 gap = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gap = std::max(gap, now - last);
        last = now;
    });
    // The beat runs before the step starts, so work the step does at once, before returning to the
    // event loop, shows up as a late beat too.
    beat.start();
    orvane::edit::startOwned(nullptr, "bench", page->useTool(audio::soundToolNamed(tool)->id));
    spin([&] { return !page->busy(); });
    beat.stop();
    if (page->state().message)
        std::printf("%s failed: %s\n", qPrintable(tool), qPrintable(*page->state().message));
    return double(gap);
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is made, so it is set before that; a platform the
    // caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::SettingsStore::setInstance(
        std::make_unique<platform::JsonSettingsStore>(dir.filePath("settings.json")));
    ui::Theme::instance().install();
    const QString tone = orvane::testing::makeTone(dir.path(), "ten_minutes.m4a", 600, 2);

    ui::AppFrame frame;
    frame.resize(1100, 800);
    frame.show();
    // An empty page at the bottom, so popping the editor leaves a route in place.
    frame.navigator()->pushRoute([] { return new QWidget; });

    // Without an argument there are 5 rounds; atoi turns text that is no number into 0, which
    // becomes 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bareConversion(tone);
    pageOpening(frame, tone);
    std::vector<double> bare, opened, over;
    for (int i = 0; i < rounds; ++i) {
        double b = 0, o = 0;
        if (i % 2) {
            b = bareConversion(tone);
            o = pageOpening(frame, tone);
        } else {
            o = pageOpening(frame, tone);
            b = bareConversion(tone);
        }
        bare.push_back(b);
        opened.push_back(o);
        // The difference is taken within a round. Conversions of 100, 200, 300 and pages of 150,
        // 210, 400 differ by 50, 10, 100: a median of 50, though the medians themselves are only
        // 10 apart.
        over.push_back(o - b);
        std::printf("round %d: conversion %.0f ms, page to waveform %.0f ms\n", i + 1, b, o);
    }
    std::printf("opening a 10-minute stereo sound: conversion median %.0f ms, page median %.0f "
                "ms, beyond the conversion median %.0f ms (budget 200 ms)\n",
                median(bare), median(opened), median(over));

    frame.navigator()->pushRoute([tone] { return new audio::AudioEditPage(tone, {}); });
    auto* page = qobject_cast<audio::AudioEditPage*>(frame.navigator()->topPage());
    spin([&] { return !page->isOpening(); });
    std::vector<double> gaps;
    // The steps pile up on one page, so the second reverse works on the sound with the fade and
    // the echo in it.
    const QStringList tools = QStringList() << "reverse"
                                            << "fade-in"
                                            << "echo"
                                            << "reverse";
    for (const QString& tool : tools) {
        const double gap = largestGap(page, tool);
        gaps.push_back(gap);
        std::printf("step %s: largest event loop gap %.0f ms\n", qPrintable(tool), gap);
    }
    std::printf("while a step runs: largest gap over all steps %.0f ms, median %.0f ms (budget "
                "50 ms)\n",
                *std::max_element(gaps.begin(), gaps.end()), median(gaps));
    return 0;
}
