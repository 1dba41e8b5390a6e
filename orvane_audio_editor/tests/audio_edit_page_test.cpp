/*
 * Drives the sound editor's page through real clicks, keys, drops and dialogs, and checks what
 * becomes of the sound, its history, its draft and its work files. A test opens the editor in a
 * fresh window on a generated tone, waits for the page to finish opening, works it, and reads the
 * outcome from the page's state. The editor's coroutine runs beside the test and leaves its answer
 * in a shared record when the page closes. Steps run ffmpeg in the background, so the order is to
 * start something, spin the event loop until the page is idle, and then compare. Lengths are
 * compared with a tolerance where a sound was converted or newly written.
 */
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/sound_spectrogram.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/busy_overlay.h"
#include "orvane_ui/fold_card.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>

using namespace orvane;
using namespace orvane::audio;
using orvane::testing::spinUntil;
using namespace std::chrono_literals;

// Lets keys_data() put an optional span in a column, which keys() fetches again by the same type.
// The macro specialises a Qt template, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<orvane::edit::TimeSpan>)

namespace {

// What editAudioRecording completed with, once it has.
struct Outcome {
    // Kept apart from the path, because an empty path alone cannot tell "still open" from "left by
    // Back".
    bool ended = false;
    // The finished sound, copied out of the result; stays empty after Back.
    std::optional<QString> path;
    // Held whole because its stored() is what lets go of the draft and the work folder; tests call
    // it when they play the caller who has saved the sound.
    std::optional<edit::EditResult<QString>> result;
};

// Both parameters are taken by value: the coroutine goes on after the call that started it has
// returned, so references would dangle. The shared record also stays alive when the test has
// meanwhile moved on to another one. A QCoro task starts at once, so the returned task can be
// dropped.
QCoro::Task<> collect(QCoro::Task<std::optional<edit::EditResult<QString>>> task,
                      std::shared_ptr<Outcome> outcome) {
    // Suspends until the editor closes, by Done or by Back.
    outcome->result = co_await std::move(task);
    if (outcome->result)
        outcome->path = outcome->result->value;
    // Set last, so a test that waits for this flag finds the path and the result already filled
    // in.
    outcome->ended = true;
}

// Blocks on the asynchronous load. The kind "audio_edit" and the source's path together are the
// key, the same pair missingMediaOpensAndSaysSo() saves under. Empty when no draft is kept, which
// is how a test sees that the edit was forgotten.
std::optional<media::DraftDocument> draftOf(const QString& source) {
    return orvane::testing::await(media::MediaDrafts::instance().load("audio_edit", source));
}

// Plain ints keep the sums and tolerances below short; in milliseconds an int reaches about 24
// days, far beyond the sounds made here.
int msOf(TimeMs t) {
    return int(t.count());
}

// Asks ffmpeg for the length of a written file, as a check that does not rest on what the page
// says. The seconds become whole milliseconds, cut off rather than rounded.
int probeMs(const QString& path) {
    const auto info = orvane::testing::await(ffmpeg::FFmpegRunner::instance().probe(path));
    // A file that cannot be probed gives -1, which lies far outside the 60 ms the callers allow
    // around lengths of 1.5 s and more, so it fails their comparison without a check of its own.
    if (!info || !info->duration)
        return -1;
    return int(info->duration->toDouble() * 1000);
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around every test
// and every row of its _data slot. So rows share no window, tone or page, while static settings
// such as the text size do carry over.
class AudioEditPageTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Replaced by the next init() and not reset in cleanup(), so the generated sounds outlast the
    // window that was working on them.
    std::unique_ptr<QTemporaryDir> media;
    std::unique_ptr<ui::AppFrame> frame;
    // Two seconds, two channels: the numbers in the tests, such as 2000 ms or a quarter of the
    // view at 500 ms, come from this.
    QString tone;
    // The record of the latest open(). A new one is made for each opening, so the end of an
    // earlier page cannot pass for the end of the present one.
    std::shared_ptr<Outcome> outcome;

    // Returns the page once it has stopped opening, or null when no editor page came up or it took
    // over 30 s. A page that found no sound to show is returned too; tests that care look at
    // state().sound. Null stands for failure because QVERIFY cannot be used in a function that
    // returns a value.
    AudioEditPage* open(const QString& path, KeepAsNew keep = {}) {
        outcome = std::make_shared<Outcome>();
        collect(editAudioRecording(frame->navigator(), path, std::move(keep)), outcome);
        // Looked up without spinning the event loop first, so the editor has to put its page on
        // the navigator before it first suspends.
        auto* page = qobject_cast<AudioEditPage*>(frame->navigator()->topPage());
        if (!page || !spinUntil([&] { return !page->isOpening(); }, 30000))
            return nullptr;
        return page;
    }
    // True as soon as the page is not busy, also when nothing had been started. Where it matters
    // that a step really began, the tests check busy() before they call this. False after a
    // minute, so a hung step fails and does not block the run.
    static bool idle(AudioEditPage* page) {
        return spinUntil([&] { return !page->busy(); }, 60000);
    }
    // A tool by its command-line name.
    static void step(AudioEditPage* page, const QString& tool) {
        // A QVERIFY that fails in here returns from this helper only: the test is marked as
        // failed, but its next lines still run.
        QVERIFY(soundToolNamed(tool));
        page->useTool(soundToolNamed(tool)->id);
        QVERIFY(idle(page));
        // A step that could not be done also ends in an idle page, with its reason in the message.
        // Without this check a refused step would go unnoticed until some later comparison failed.
        QVERIFY2(!page->state().message, qPrintable(page->state().message.value_or("")));
    }

private slots:
    void initTestCase() {
        // Settings live in the isolated folder, so the run neither depends on the user's own nor
        // changes them.
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        // The tests look for a dialog's fields and buttons right after opening it, which leaves no
        // time for an animation.
        ui::ModalEntry::setAnimationsEnabled(false);
    }
    void init() {
        media = std::make_unique<QTemporaryDir>();
        tone = orvane::testing::makeTone(media->path(), "tone.m4a", 2.0, 2);
        frame = std::make_unique<ui::AppFrame>();
        // The width counts: zoomsToTheSamples() works out milliseconds per pixel from these 1100
        // px.
        frame->resize(1100, 800);
        frame->show();
        // The page under the editor, which the editor goes back to.
        frame->navigator()->pushRoute([] { return new QWidget; });
    }
    void cleanup() {
        frame.reset();
        // Lets the event loop run what taking down the window left posted, before the next test
        // builds its own.
        QTest::qWait(20);
    }

    void opensOnAConversion() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const auto& s = page->state();
        QVERIFY(s.sound);
        QCOMPARE(s.sound->channels, quint16(2));
        // The tone is an M4A, whose sound is normally coded in blocks (1024 samples in AAC, about
        // 23 ms at 44.1 kHz), so the converted length may miss 2000 ms by a few blocks' worth.
        QVERIFY(qAbs(msOf(page->length()) - 2000) < 60);
        QCOMPARE(s.history.entries().size(), 1);
        // The conversion is both the first history entry and the base file, which is what "Back to
        // the recording" returns to later.
        QCOMPARE(s.history.baseFile, std::optional<QString>(s.history.current()));
        QCOMPARE(QFileInfo(s.history.current()).absolutePath(),
                 QFileInfo(s.workFolder).absoluteFilePath());
        QVERIFY(QFileInfo(s.workFolder).path().endsWith("audio_edit"));
        QCOMPARE(s.view.window, (TimeSpan{0ms, page->length()}));
        QVERIFY(!page->undoButton()->isEnabled() && !page->redoButton()->isEnabled());
        QVERIFY(page->doneButton()->button()->isEnabled());
        QVERIFY(!page->toolLabels().contains("Split at the play line"));
        QVERIFY(page->toolLabels().contains("Make mono"));
    }

    // The switch's line says what the switch does; the bar names the file being edited.
    void saysWhatItDoesAndOnWhat() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        QCOMPARE(page->keepPitchLine()->text(),
                 QString("The pitch stays as recorded at every speed."));
        QCOMPARE(page->appBar()->title(), QString("tone.m4a"));
        QCOMPARE(page->appBar()->titleToolTip(), QString("Edit sound"));
    }

    // Pressing a tool must not move the list under the pointer: the next click lands on the
    // button the user aimed at.
    void theToolListStaysWhereTheUserLeftIt() {
        // Small enough that the opened cards do not fit and the list has to scroll.
        frame->resize(700, 520);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        // Opens the closed cards by sending the signal a press on them would send. Open ones are
        // left out, since the same signal would close them.
        for (ui::OrvaneFoldCard* card : page->cards())
            if (!card->isOpen())
                emit card->toggled();
        QScrollArea* list = page->toolList();
        QScrollBar* bar = list->verticalScrollBar();
        // Waits for the layout to give the list room to scroll. With the bar stuck at 0 the
        // comparisons below would hold without showing anything.
        QVERIFY(spinUntil([&] { return bar->maximum() > 200; }));
        QPushButton* reverse = page->toolButton(soundToolNamed("reverse")->id);
        list->ensureWidgetVisible(reverse);
        const int at = bar->value();
        // The focus matters here: when a focused button is disabled, Qt hands the focus to the
        // next widget, and a scroll area scrolls to a child that gets it that way.
        reverse->setFocus();
        QTest::mouseClick(reverse, Qt::LeftButton);
        QVERIFY(page->busy());
        // Compared twice, here while the step runs and again when it has ended, because the page
        // changes its buttons at both moments.
        QCOMPARE(bar->value(), at);
        QVERIFY(idle(page));
        QCOMPARE(bar->value(), at);
    }

    // At any width and text size: no tool sticks out sideways, and the time line is one line.
    void toolsFitTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("step");
        // Three widths by two text sizes make six rows. The size travels as an int and is cast
        // back in the test.
        for (int width : {420, 600, 1100})
            for (auto step : {ui::TextSizeStep::standard, ui::TextSizeStep::largest})
                QTest::addRow("%d px, %s", width, ui::infoOf(step).name) << width << int(step);
    }
    void toolsFitTheWidth() {
        QFETCH(int, width);
        QFETCH(int, step);
        ui::TextSize::apply(frame.get());
        ui::TextSize::set(ui::TextSizeStep(step));
        frame->resize(width, 800);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        for (ui::OrvaneFoldCard* card : page->cards())
            if (!card->isOpen())
                emit card->toggled();
        // Gives the opened cards and the new text size time to be laid out before positions are
        // measured.
        QTest::qWait(50);
        QScrollArea* list = page->toolList();
        // The viewport's width leaves out the scroll bar, so a button reaching under the bar
        // counts as sticking out.
        const int room = list->viewport()->width();
        for (const QString& label : page->toolLabels()) {
            // The page gives labels only, so each is looked up in the tool table to get the id and
            // with it the button. A label without a tool leaves this null and fails.
            QPushButton* b = nullptr;
            for (const SoundTool& tool : soundTools())
                if (QString::fromUtf8(tool.label) == label)
                    b = page->toolButton(tool.id);
            QVERIFY(b);
            // The button's rectangle in the viewport's coordinates. right() is the last pixel
            // inside it: a button at 10 that is 390 wide ends at 399, which still fits a room of
            // 400.
            const QRect r(b->mapTo(list->viewport(), QPoint(0, 0)), b->size());
            QVERIFY2(r.right() < room, qPrintable(label));
        }
        QLabel* time = page->findChildren<QLabel*>().value(0);
        // The time line is recognised by its text, as in "0:00.00 of 0:02.00".
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text().contains(" of "))
                time = l;
        // Less than two lines high means that the text has not wrapped; the check of its width
        // further down means that it is not cut off either.
        QVERIFY(time->height() < time->fontMetrics().height() * 2);
        // The view's buttons are there whole, beside the times or below them.
        for (QPushButton* b :
             {page->zoomOutButton(), page->zoomInButton(), page->selectAllButton()})
            QVERIFY2(b->isVisible() && b->width() >= b->minimumSizeHint().width(),
                     qPrintable(b->accessibleName()));
        QVERIFY(time->width() >= time->fontMetrics().horizontalAdvance(time->text()));
        // The text size is a static setting and not the window's, so it is put back for the tests
        // that follow.
        ui::TextSize::set(ui::TextSizeStep::standard);
    }

    // The keys, as (keys, state -> what changed), pressed on the page as the user would.
    void keys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("play");
        QTest::addColumn<std::optional<TimeSpan>>("selection");
        QTest::addColumn<TimeSpan>("window");
        // A small language that keys() splits at the spaces: "play 1100" is the play line's place,
        // "select 0 end" a selection, "window half", "window all" or a length the view, "shorter
        // 500" the length lost, "entries 2" the history's size, and "done" and "keys" stand alone.
        // "end" means the sound's length.
        QTest::addColumn<QString>("expect");
        const std::optional<TimeSpan> none;
        // The exact length is known only once the sound is open, so keys() exchanges this empty
        // span for the real one.
        const TimeSpan all{0ms, 0ms}; // the whole sound
        QTest::newRow("Home") << "Home" << false << 1000 << none << all << "play 0";
        QTest::newRow("End") << "End" << false << 1000 << none << all << "play end";
        // The view is 1500 - 500 = 1000 ms long, a tenth of that is 100, and 1000 + 100 gives
        // 1100. In the next row the view is 2000 ms long, so Left goes back by 200 to 800.
        QTest::newRow("Right: a tenth of the view")
            << "Right" << false << 1000 << none << TimeSpan{500ms, 1500ms} << "play 1100";
        QTest::newRow("Left") << "Left" << false << 1000 << none << TimeSpan{0ms, 2000ms}
                              << "play 800";
        // The view is 500 ms long, so a whole view on from 600 is 1100, beyond the window's end at
        // 1000.
        QTest::newRow("Ctrl+Right: a whole view")
            << "Ctrl+Right" << false << 600 << none << TimeSpan{500ms, 1000ms} << "play 1100";
        QTest::newRow("Shift+Right selects") << "Shift+Right" << false << 1000 << none
                                             << TimeSpan{0ms, 2000ms} << "select 1000 1200";
        QTest::newRow("Shift+Home selects to the start")
            << "Shift+Home" << false << 1000 << none << all << "select 0 1000";
        QTest::newRow("Shift+End selects to the end")
            << "Shift+End" << false << 500 << none << all << "select 500 end";
        QTest::newRow("Home while busy still moves")
            << "Home" << true << 1000 << none << all << "play 0";
        QTest::newRow("Ctrl+= zooms in") << "Ctrl+=" << false << 0 << none << all << "window half";
        // Zooming out doubles the view, from 500 ms to 1000 ms.
        QTest::newRow("Ctrl+- zooms out")
            << "Ctrl+-" << false << 0 << none << TimeSpan{500ms, 1000ms} << "window 1000";
        QTest::newRow("Ctrl+0 shows all")
            << "Ctrl+0" << false << 0 << none << TimeSpan{500ms, 600ms} << "window all";
        QTest::newRow("Ctrl+A") << "Ctrl+A" << false << 0 << none << all << "select 0 end";
        QTest::newRow("Delete takes the selection out")
            << "Del" << false << 0 << std::optional(TimeSpan{0ms, 500ms}) << all << "shorter 500";
        QTest::newRow("Delete while busy does nothing")
            << "Del" << true << 0 << std::optional(TimeSpan{0ms, 500ms}) << all << "entries 2";
        QTest::newRow("Ctrl+S is Done") << "Ctrl+S" << false << 0 << none << all << "done";
        QTest::newRow("Ctrl+S while busy does nothing")
            << "Ctrl+S" << true << 0 << none << all << "entries 2";
        QTest::newRow("F1 shows the keys") << "F1" << false << 0 << none << all << "keys";
        QTest::newRow("? shows the keys") << "?" << false << 0 << none << all << "keys";
    }
    void keys() {
        QFETCH(QString, keys);
        QFETCH(bool, busy);
        QFETCH(int, play);
        QFETCH(std::optional<TimeSpan>, selection);
        QFETCH(TimeSpan, window);
        QFETCH(QString, expect);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        // Qt reports a focus widget only while the window is active, and the key below is sent to
        // that widget.
        QApplication::setActiveWindow(frame.get());
        const int length = msOf(page->length());
        page->setView(window == TimeSpan{0ms, 0ms} ? TimeSpan{0ms, TimeMs(length)} : window);
        page->select(selection);
        page->moveTo(TimeMs(play));
        if (busy) {
            // The selection is set again after this step, so that Delete would have something to
            // take out if it were let through.
            step(page, "reverse"); // a second entry, so "entries 2" shows nothing more ran
            page->select(selection);
            // Left running on purpose: the key has to arrive while this second step is under way,
            // and the event loop does not spin in between.
            page->useTool(soundToolNamed("reverse")->id);
            QVERIFY(page->busy());
        }
        const QKeyCombination combination = QKeySequence(keys)[0];
        // Sent to the widget that has the focus, as from a keyboard. A key it does not use travels
        // up through its parents, so a child that kept Home or Delete for itself would make its
        // row fail.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        if (busy)
            QVERIFY(idle(page));
        const auto& s = page->state();
        const QStringList what = expect.split(' ');
        // Reads a number from the expectation, or the length of the opened sound for "end".
        auto ms = [&](const QString& word) { return word == "end" ? length : word.toInt(); };
        if (what[0] == "play") {
            QCOMPARE(s.view.play, TimeMs(ms(what[1])));
        } else if (what[0] == "select") {
            QCOMPARE(s.view.selection,
                     std::optional(TimeSpan{TimeMs(ms(what[1])), TimeMs(ms(what[2]))}));
        } else if (what[0] == "window") {
            const int w = msOf(s.view.window.length());
            // Half of an odd length is no whole millisecond: 2001 ms gives 1000 or 1001, so one
            // either way is allowed.
            if (what[1] == "half")
                QVERIFY(qAbs(w - length / 2) <= 1);
            else if (what[1] == "all")
                QCOMPARE(s.view.window, (TimeSpan{0ms, TimeMs(length)}));
            else
                QCOMPARE(w, what[1].toInt());
        } else if (what[0] == "shorter") {
            // Delete has only now started its step; the wait above is for rows that were busy
            // before the key.
            QVERIFY(idle(page));
            QVERIFY(qAbs(msOf(page->length()) - (length - what[1].toInt())) < 5);
        } else if (what[0] == "entries") {
            // For "entries 2" the history holds three: the conversion, the first reverse and the
            // reverse that was running. A fourth would mean that the key had started something
            // after all.
            QCOMPARE(s.history.entries().size(), what[1].toInt() + 1); // + the step it waited on
        } else if (what[0] == "done") {
            QVERIFY(spinUntil([&] { return outcome->ended; }, 30000));
            // No edit was made, so Done gives back the source's own path.
            QCOMPARE(outcome->path, std::optional<QString>(tone));
        } else if (what[0] == "keys") {
            QVERIFY(page->keysShown());
            QVERIFY(page->window()->findChild<QWidget*>("soundKeys"));
        }
    }

    // Zoomed in to the samples, the play-line keys move it from sample to sample.
    void keysKeepThePlayLineOnSamples() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        QApplication::setActiveWindow(frame.get());
        // Four milliseconds is the shortest view the model allows, where single samples stand
        // apart.
        page->setView({1000ms, 1004ms});
        page->moveTo(1000ms);
        // Two steps right and one left come to one step right. In steps of 1 ms, or 44.1 samples,
        // rounded to a sample each time, the line goes from 44100 to 44144, to 44188 and back to
        // 44144, so the rounding does not add up.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
            QTest::keyClick(target, key);
        }
        // 1001 ms is no sample at 44.1 kHz; the sample nearest it is.
        QCOMPARE(page->state().view.play, sampleTime(44144, 44100));
    }

    // Times to the hundredth in a short view; the selection's ends can be typed.
    void selectionEdgesCanBeTyped() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        // A 2 s sound: hundredths.
        QVERIFY2(QRegularExpression("^0:00\\.00 of 0:02\\.\\d\\d$")
                     .match(page->positionLabel()->text())
                     .hasMatch(),
                 qPrintable(page->positionLabel()->text()));
        page->typeSelection();
        // The dialog is found through the window and not the page, by the object names of its two
        // fields; enterApplies() uses the same names.
        auto* start = page->window()->findChild<QDoubleSpinBox*>("start");
        auto* end = page->window()->findChild<QDoubleSpinBox*>("end");
        QVERIFY(start && end);
        QCOMPARE(start->decimals(), 3);
        start->setValue(0.25);
        end->setValue(0.5);
        QPushButton* apply = nullptr;
        // Takes the visible button with that text, so one in a hidden part of the window is not
        // pressed by mistake.
        for (QPushButton* b : page->window()->findChildren<QPushButton*>())
            if (b->text() == "Apply" && b->isVisible())
                apply = b;
        QVERIFY(apply);
        apply->click();
        // The click only answers the dialog; the selection may reach the state some turns of the
        // event loop later.
        QVERIFY(spinUntil([&] { return page->state().view.selection.has_value(); }));
        QCOMPARE(page->state().view.selection, std::optional(TimeSpan{250ms, 500ms}));
        QCOMPARE(page->selectionLabel()->text(), QString("Selected 0:00.25 – 0:00.50 (0:00.25)"));
    }

    // A file dropped on the page goes in as "Add a sound" puts it: at the play line.
    void aDroppedFileIsAdded() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const QString other = orvane::testing::makeTone(media->path(), "other.wav", 1.0, 2);
        page->moveTo(1000ms);
        // Drag and drop events refer to this data without owning it, so it has to outlive both
        // events and is deleted by hand at the end.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(other)});
        const QPoint at = page->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Sent by hand, since no real drag takes place. In a real one Qt delivers the drop only
        // after the page has accepted the drag, which is why that is checked first.
        QApplication::sendEvent(page, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &drop);
        // Shows that the drop itself began a step; idle() would be content with a page that had
        // ignored it.
        QVERIFY(page->busy());
        QVERIFY(idle(page));
        QVERIFY(qAbs(msOf(page->length()) - 3000) < 60);
        delete data;
    }

    // Closer than the peaks go, the view's own samples are read (no more) and drawn.
    void zoomsToTheSamples() {
        // 12 s: at 1100 px the whole sound is more than 10 ms a column, so peaks.
        AudioEditPage* page = open(orvane::testing::makeTone(media->path(), "twelve.wav", 12.0, 2));
        QVERIFY(page);
        QVERIFY(!page->waveform()->samples());
        page->setView({1000ms, 1020ms});
        // The samples are read in the background, so the view goes without them for a moment after
        // the zoom.
        QVERIFY(spinUntil([&] { return page->waveform()->samples() != nullptr; }, 10000));
        const auto samples = page->waveform()->samples();
        QVERIFY(samples->covers({1000ms, 1020ms}));
        // 20 ms at 44.1 samples a millisecond are 882, and 3 more allow for the ends falling
        // between samples. Reading much beyond the view would break this.
        QVERIFY(samples->values.size() <= size_t(20 * 44.1 + 3));
        page->setView({1500ms, 1504ms}); // as close as it goes: a few hundred samples
        // The samples read before lie around 1000 to 1020 ms and cannot cover this window, so this
        // turns true when the new ones have arrived.
        QVERIFY(spinUntil([&] { return page->waveform()->samples()->covers({1500ms, 1504ms}); }));
        // A tap this close puts the play line on a sample (1501.333 ms is none).
        SoundWaveform* w = page->waveform();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 3, w->height() / 2));
        const SoundTime play = page->state().view.play;
        // The sample nearest 1501.333 ms is number 66209, at about 1501.338 ms. It rounds to 1501
        // but is not 1501, which shows that the play line keeps more than milliseconds.
        QVERIFY(roundedMs(play) == 1501ms && play != 1501ms);
        // Going to a sample's number and back gives the same time only when the time was exactly
        // on a sample.
        QCOMPARE(sampleTime(sampleIndexAt(play, 44100), 44100), play);
        page->setView({0ms, page->length()});
        QVERIFY(spinUntil([&] { return !page->waveform()->samples(); }));
    }

    void dragSelects() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        SoundWaveform* w = page->waveform();
        const int y = w->height() / 2;
        // On a sound of 2000 ms shown whole, a quarter of the width is 500 ms and half of it 1000
        // ms. A pixel is about 2 ms here, so the 20 ms allowed below are some ten pixels.
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(w->width() / 4, y));
        QTest::mouseMove(w, QPoint(w->width() / 3, y));
        QTest::mouseMove(w, QPoint(w->width() / 2, y));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() / 2, y));
        const auto sel = page->state().view.selection;
        QVERIFY(sel);
        // The ends are finer than milliseconds and are rounded before they are compared.
        QVERIFY(qAbs(msOf(roundedMs(sel->start)) - msOf(page->length()) / 4) < 20);
        QVERIFY(qAbs(msOf(roundedMs(sel->end)) - msOf(page->length()) / 2) < 20);
        QCOMPARE(page->playButton()->toolTip(), QString("Play the selection"));
    }

    void cutUndoRedo() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const int length = msOf(page->length());
        page->select(TimeSpan{500ms, 1000ms});
        step(page, "cut");
        // A reference to the page's state, not a copy, so the checks after undo and redo see the
        // new values through it.
        const auto& s = page->state();
        QCOMPARE(s.history.entries().size(), 2);
        QVERIFY(qAbs(msOf(page->length()) - (length - 500)) < 30);
        // What was cut began at 500 ms, and the play line is left at that place.
        QCOMPARE(s.view.play, 500ms);
        QVERIFY(s.history.clip && QFile::exists(*s.history.clip));
        const QStringList files = s.history.entries();

        page->undo();
        QVERIFY(idle(page));
        QCOMPARE(s.history.index(), 0);
        // Exact, because Undo shows the first entry's own file again; nothing is converted or
        // computed anew. Lengths of files a step has written get a tolerance.
        QCOMPARE(msOf(page->length()), length);
        QVERIFY(page->redoButton()->isEnabled());
        page->redo();
        QVERIFY(idle(page));
        QCOMPARE(s.history.index(), 1);
        QVERIFY(qAbs(msOf(page->length()) - (length - 500)) < 30);
        for (const QString& f : files)
            QVERIFY(QFile::exists(f));
        // The clip stays for Paste after Undo.
        QVERIFY(QFile::exists(*s.history.clip));
    }

    void pastes_data() {
        QTest::addColumn<bool>("withSelection");
        QTest::newRow("at the play line") << false;
        QTest::newRow("over the selection") << true;
    }
    void pastes() {
        QFETCH(bool, withSelection);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const int length = msOf(page->length());
        // Called directly and not through step(), because with an empty clip Paste has nothing to
        // do and must not start a run.
        page->useTool(audio::ToolId::paste);
        QVERIFY(!page->busy()); // nothing copied yet
        page->select(TimeSpan{0ms, 500ms});
        step(page, "copy");
        page->select(withSelection ? std::optional<TimeSpan>(TimeSpan{1000ms, 1200ms})
                                   : std::nullopt);
        page->moveTo(1500ms);
        step(page, "paste");
        // The copied 500 ms go in, and a selection's 200 ms go out for them: 2000 becomes 2500 at
        // the play line, or 2300 over the selection.
        const int expected = withSelection ? length + 500 - 200 : length + 500;
        QVERIFY2(qAbs(msOf(page->length()) - expected) < 40,
                 qPrintable(QString::number(msOf(page->length()))));
        // A selection wins over the play line: the paste lands at its start, 1000 ms, although the
        // line had been moved to 1500 ms.
        QCOMPARE(page->state().view.play, withSelection ? 1000ms : 1500ms);
        QCOMPARE(page->state().view.selection, std::nullopt);
    }

    void effectKeepsTheSelection() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        page->select(TimeSpan{300ms, 900ms});
        step(page, "fade-in");
        // A fade leaves the length alone, so the same span still marks the same part, ready for
        // another effect.
        QCOMPARE(page->state().view.selection, (std::optional<TimeSpan>(TimeSpan{300ms, 900ms})));
        QCOMPARE(page->state().history.entries().size(), 2);
    }

    // The view switch: the spectrogram of the entry shown, the tone on its row in the theme's
    // colours, kept through zooms, each history entry's own, and the wave back.
    void showsTheSpectrogram() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        SoundWaveform* view = page->waveform();
        QVERIFY(!view->spectrogram());
        QTest::mouseClick(page->spectrogramButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return view->spectrogram() != nullptr; }, 20000));
        // Held on to so that later checks can tell by identity whether the view shows this picture
        // or another one.
        const auto first = view->spectrogram();

        const QImage shot = view->grab().toImage();
        const SpectrumScale scale = spectrumScale(44100);
        auto colourAt = [&](const QImage& image, double hz) {
            // Turns a frequency into a pixel through the scale's rows, aiming at the row's middle.
            // With 100 rows on a 400 px image, row 30 would be read at 30.5 x 4 = 122.
            const int y = int((scale.rowOf(hz) + 0.5) * image.height() / scale.rows);
            return image.pixelColor(image.width() * 3 / 4, y);
        };
        // The three colour differences added up, from 0 to 765; below 60 means about 20 off per
        // colour on average.
        auto distance = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                   qAbs(a.blue() - b.blue());
        };
        const ui::ColorScheme& scheme = ui::Theme::scheme();
        // The tone sounds at 440 Hz, so its row has the strong colour, while 5000 Hz is silent and
        // stays near the background.
        QVERIFY(distance(colourAt(shot, 440), scheme.onSurface) < 60);
        QVERIFY(distance(colourAt(shot, 5000), scheme.surfaceContainerLow) < 30);

        // Zoomed, the same picture serves, and the ruler follows the view.
        page->setView(TimeSpan{500ms, 1000ms});
        // The same object, so a zoom has not measured the sound again.
        QCOMPARE(view->spectrogram(), first);
        QCOMPARE(page->ruler()->window(), (TimeSpan{500ms, 1000ms}));
        page->setView(TimeSpan{0ms, page->length()});

        // A step shows its own; Undo the one measured before, at once.
        page->select(TimeSpan{0ms, 2000ms});
        step(page, "silence");
        // The selection goes before the colours are read from the screen, so that its own drawing
        // is not in the picture.
        page->select(std::nullopt);
        // There may be no picture for a moment while the new entry is measured, so the wait is for
        // one that exists and is not the first.
        QVERIFY(
            spinUntil([&] { return view->spectrogram() && view->spectrogram() != first; }, 20000));
        QVERIFY(distance(colourAt(view->grab().toImage(), 440), scheme.surfaceContainerLow) < 30);
        page->undo();
        QVERIFY(idle(page));
        QVERIFY(view->spectrogram());
        QVERIFY(distance(colourAt(view->grab().toImage(), 440), scheme.onSurface) < 60);

        QTest::mouseClick(page->spectrogramButton(), Qt::LeftButton);
        QVERIFY(!view->spectrogram());
    }

    void doneWithoutChangeGivesTheSource() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const QString folder = page->state().workFolder;
        // Counts the M4A files in ffmpeg's work folder before Done; the same count afterwards
        // shows that no file was written for an unchanged sound.
        const int before = QDir(ffmpeg::workFolder()).entryList({"*.m4a"}).size();
        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        QCOMPARE(outcome->path, std::optional<QString>(tone));
        QCOMPARE(QDir(ffmpeg::workFolder()).entryList({"*.m4a"}).size(), before);
        // Only starts the forgetting, which runs in the background, hence the wait for the folder
        // to go.
        outcome->result->stored();
        QVERIFY(spinUntil([&] { return !QDir(folder).exists(); }));
    }

    void doneAfterAChangeWritesAnM4a() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        page->select(TimeSpan{0ms, 500ms});
        step(page, "delete");
        // Read before Done, as the length the written M4A is measured against.
        const int length = msOf(page->length());
        const QString folder = page->state().workFolder;
        page->done();
        QVERIFY(spinUntil([&] { return outcome->ended; }, 30000));
        QVERIFY(outcome->path && outcome->path->endsWith(".m4a"));
        QVERIFY2(qAbs(probeMs(*outcome->path) - length) < 60,
                 qPrintable(QString::number(probeMs(*outcome->path))));
        // Until the caller has stored the sound, the edit can still be resumed.
        QVERIFY(QDir(folder).exists());
        const std::optional<media::DraftDocument> kept = draftOf(tone);
        // The draft names its work file under "work", and the file itself must still be there: a
        // draft without it could not bring the edit back.
        QVERIFY(kept && QFile::exists(QString::fromStdString(kept->value("work", ""))));
        outcome->result->stored();
        QVERIFY(spinUntil([&] { return !QDir(folder).exists(); }));
        QVERIFY(!draftOf(tone));
    }

    // The same sound opened again while the stored one is still being forgotten: the new
    // page starts afresh and the forgetting takes none of its files.
    void reopeningRightAfterStoringKeepsTheNewPagesFiles() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        page->select(TimeSpan{0ms, 500ms});
        step(page, "delete");
        page->done();
        QVERIFY(spinUntil([&] { return outcome->ended; }, 30000));
        // Copied out first, because open() puts a new record in place of this one.
        auto stored = outcome->result;
        stored->stored();
        page = open(tone);
        QVERIFY(page);
        QVERIFY2(!page->state().message, qPrintable(page->state().message.value_or("")));
        QVERIFY(page->state().history.baseFile);
        // Time for a forgetting that is still under way to do its harm, before the new page's file
        // is looked for.
        QTest::qWait(300);
        QVERIFY(QFile::exists(page->state().history.current()));
        step(page, "delete");
        QVERIFY(QFile::exists(page->state().history.current()));
    }

    // Leaving by Back and opening the same sound again keeps the whole history: Undo back to
    // the recording, Redo to the last step, and "Back to the recording" as one step.
    void leavingAndReopeningResumes() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        const int length = msOf(page->length());
        page->select(TimeSpan{200ms, 700ms});
        // Fills the clip but adds no history entry. Silence and Delete add one each, so with the
        // conversion there are three, and the undo below leaves the page on the middle one.
        step(page, "copy");
        step(page, "silence");
        page->select(TimeSpan{0ms, 500ms});
        step(page, "delete");
        page->undo();
        QVERIFY(idle(page));
        OutputSettings settings;
        settings.volume = 1.5;
        settings.semitones = -2;
        page->setSettings(settings, true);
        // Copies, since the page and its state go away with Back.
        const QStringList entries = page->state().history.entries();
        const QString entry = page->state().history.current();
        const QString base = *page->state().history.baseFile;
        const QString clip = *page->state().history.clip;
        QCOMPARE(entries.size(), 3);
        frame->navigator()->pop(page); // Back
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        QCOMPARE(outcome->path, std::nullopt);

        page = open(tone);
        QVERIFY(page);
        const auto& s = page->state();
        QCOMPARE(s.history.entries(), entries);
        QCOMPARE(s.history.current(), entry);
        QCOMPARE(s.history.clip, std::optional<QString>(clip));
        QCOMPARE(s.history.baseFile, std::optional<QString>(base));
        QVERIFY(s.settings == settings);
        for (const QString& f : entries + QStringList{clip})
            QVERIFY(QFile::exists(f));
        // Three entries make two steps, as the first is the recording itself.
        QVERIFY(page->historyLine()->text().startsWith("Undo keeps 2 steps: "));
        QVERIFY(page->historyLine()->text().endsWith(" on disk, 2.0 GB at most."));

        // The page was left one step back, so the last step must still be there to redo after
        // reopening.
        QVERIFY(page->redoButton()->isEnabled());
        page->redo();
        QVERIFY(idle(page));
        QCOMPARE(s.history.index(), 2);
        QVERIFY(qAbs(msOf(page->length()) - (length - 500)) < 30);
        page->undo();
        QVERIFY(idle(page));
        page->undo();
        QVERIFY(idle(page));
        QCOMPARE(s.history.current(), base);
        QCOMPARE(msOf(page->length()), length);
        QVERIFY(!page->backToRecordingButton()->isEnabled());

        // From the last step, one tap gives the recording back, and one Undo the edits.
        page->redo();
        QVERIFY(idle(page));
        page->redo();
        QVERIFY(idle(page));
        QVERIFY(page->backToRecordingButton()->isEnabled());
        QTest::mouseClick(page->backToRecordingButton(), Qt::LeftButton);
        QVERIFY(idle(page));
        QVERIFY2(!s.message, qPrintable(s.message.value_or("")));
        QCOMPARE(s.history.current(), base);
        // Going back to the recording is added as a fourth entry that names the base file again.
        // The three before it stay, which is why one Undo brings the edits back.
        QCOMPARE(s.history.entries().size(), 4);
        QCOMPARE(msOf(page->length()), length);
        page->undo();
        QVERIFY(idle(page));
        QCOMPARE(s.history.index(), 2);
        QVERIFY(qAbs(msOf(page->length()) - (length - 500)) < 30);
        page->redo();
        QVERIFY(idle(page));
        const QString last = s.history.current();

        // With the work file gone, a new conversion starts, with the settings kept.
        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        // The page was left on the recording, so the base file is also the current work file, and
        // removing it takes away what the draft points to.
        QCOMPARE(last, base);
        QVERIFY(QFile::remove(base));
        page = open(tone);
        QVERIFY(page);
        // Read through the page from here on, because s refers to the state of the page that was
        // just left.
        QVERIFY(page->state().sound);
        QVERIFY(page->state().history.baseFile);
        QCOMPARE(page->state().history.current(), *page->state().history.baseFile);
        QVERIFY(page->state().settings == settings);
    }

    // A draft whose files are gone or were replaced by files of another kind, and a source
    // that is gone or is no sound: the page opens on what is left and says what is missing.
    void missingMediaOpensAndSaysSo_data() {
        QTest::addColumn<QString>("source");  // "tone", "gone" or "text"
        QTest::addColumn<QString>("work");    // "", "wav", "gone", "picture"
        QTest::addColumn<QString>("clip");    // "", "gone", "text"
        QTest::addColumn<bool>("opens");      // a sound is shown
        QTest::addColumn<QString>("message"); // its beginning; empty for none
        const QString lost = "The edits kept for this sound are gone, so it opens as recorded.";
        QTest::newRow("work gone") << "tone"
                                   << "gone"
                                   << "" << true << lost;
        QTest::newRow("work replaced by a picture") << "tone"
                                                    << "picture"
                                                    << "" << true << lost;
        QTest::newRow("clip gone") << "tone"
                                   << "wav"
                                   << "gone" << true << "";
        QTest::newRow("clip replaced by a text") << "tone"
                                                 << "wav"
                                                 << "text" << true << "";
        // Editing goes on from the work file, so a missing source alone keeps nothing from
        // opening.
        QTest::newRow("source gone, work kept") << "gone"
                                                << "wav"
                                                << "" << true << "";
        // The message is compared by its beginning, since the reason that follows it depends on
        // the failure.
        QTest::newRow("source and work gone") << "gone"
                                              << "gone"
                                              << "" << false << "Could not open the sound: ";
        QTest::newRow("source is a text named .m4a") << "text"
                                                     << ""
                                                     << "" << false << "Could not open the sound: ";
    }
    void missingMediaOpensAndSaysSo() {
        QFETCH(QString, source);
        QFETCH(QString, work);
        QFETCH(QString, clip);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        const QString dir = media->path();
        QString path = tone;
        if (source == "gone")
            path = dir + "/gone.m4a";
        if (source == "text")
            path = orvane::testing::writeFile(dir, "words.m4a", "not a sound at all");
        // Without a work file no draft is written, and the page has to open from the source alone.
        if (!work.isEmpty()) {
            QString workFile = dir + "/gone.wav";
            if (work == "wav")
                workFile = orvane::testing::makeTone(dir, "kept.wav", 1.0);
            // A picture under a sound's file name: it exists and its name looks right, so only
            // reading it can show that it is no sound.
            if (work == "picture")
                QVERIFY(QFile::rename(orvane::testing::makePicture(dir, "p.jpg"),
                                      workFile = dir + "/picture.wav"));
            QString clipFile;
            if (clip == "gone")
                clipFile = dir + "/gone-clip.wav";
            if (clip == "text")
                clipFile = orvane::testing::writeFile(dir, "clip.wav", "words");
            OutputSettings settings;
            settings.volume = 1.5;
            // Put in place before the editor opens, as an earlier session would have left it.
            media::MediaDrafts::instance().save(
                "audio_edit", path,
                writeDraft(workFile,
                           clipFile.isEmpty() ? std::nullopt : std::optional<QString>(clipFile),
                           settings));
        }
        AudioEditPage* page = open(path);
        QVERIFY(page);
        QCOMPARE(bool(page->state().sound), opens);
        QCOMPARE(page->state().message.has_value(), !message.isEmpty());
        if (!message.isEmpty())
            QVERIFY2(page->state().message->startsWith(message),
                     qPrintable(*page->state().message));
        if (opens) {
            // A clip that is gone or no sound is dropped without a message, as the rows with a bad
            // clip expect none.
            QVERIFY(!page->state().history.clip);
            // The settings come from the draft even when its work file was lost, so the volume is
            // still 1.5 on the sound opened as recorded.
            QCOMPARE(page->state().settings.volume, work.isEmpty() ? 1.0 : 1.5);
        }
        // Leaving keeps the draft for another try; opening again does the same, no loop.
        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        page = open(path);
        QVERIFY(page);
        QCOMPARE(bool(page->state().sound), opens);
    }

    // Cancel stops the step's own run, not one another page has going beside it.
    void cancelLeavesTheHistory() {
        // A minute of sound, so that the noise reduction is still running when Cancel is pressed.
        AudioEditPage* page = open(orvane::testing::makeTone(media->path(), "long.wav", 60, 2));
        QVERIFY(page);
        // Silence read at its natural speed (-re) and written nowhere. With no duration given it
        // goes on until it is cancelled.
        QStringList endless;
        endless << "-re"
                << "-f"
                << "lavfi"
                << "-i"
                << "anullsrc"
                << "-f"
                << "null"
                << "-";
        const ffmpeg::RunHandle other =
            orvane::testing::await(ffmpeg::FFmpegRunner::instance().start(endless));
        const QStringList before = page->state().history.entries();
        edit::startOwned(nullptr, "test", page->useTool(audio::ToolId::reduceNoiseStrong));
        // One run is the endless one, so more than one means that the step's own ffmpeg has
        // started. Cancelling earlier would not show which run gets stopped.
        QVERIFY(spinUntil([] { return ffmpeg::FFmpegRunner::instance().runningCount() > 1; }));
        QVERIFY(page->cancelButton()->isEnabled());
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        // Off at once, before the run has ended, so Cancel cannot be pressed a second time.
        QVERIFY(!page->cancelButton()->isEnabled());
        QCOMPARE(page->busyOverlay()->label()->text(), QString("Cancelling…"));
        QVERIFY(idle(page));
        QCOMPARE(page->state().message, std::optional<QString>("Cancelled. Nothing was changed."));
        QCOMPARE(page->state().history.entries(), before);
        QCOMPARE(page->state().history.index(), 0);
        QVERIFY(other->isRunning());
        // Ended and waited for here, so that the run does not go on into the next test and its
        // count of runs.
        other->cancel();
        QVERIFY(spinUntil([&] { return !other->isRunning(); }));
    }

    // A work file deleted from outside: the step, the undo and the redo that need it say so
    // and move nothing.
    void aStepWhoseWorkFileIsGoneMovesNothing() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        page->select(TimeSpan{0ms, 500ms});
        step(page, "delete");
        page->select(TimeSpan{100ms, 400ms});
        step(page, "silence");
        const QStringList entries = page->state().history.entries();
        const TimeSpan selection{200ms, 600ms};
        page->select(selection);
        const QString gone = page->state().history.current();
        QVERIFY(QFile::remove(gone));
        // Not through step(), which would take the message expected here for a failure.
        page->useTool(audio::ToolId::deleteSpan);
        QVERIFY(idle(page));
        QCOMPARE(page->state().message,
                 std::optional<QString>("A work file of this sound is gone."));
        QCOMPARE(page->state().history.entries(), entries);
        QCOMPARE(page->state().history.index(), 2);
        QCOMPARE(page->state().view.selection, std::optional(selection));
        // Three entries less the removed one make two files: the refused step has left no output
        // of its own.
        QCOMPARE(QDir(page->state().workFolder).entryList({"step-*"}).size(), 2);

        // Undo to an entry that is gone stays where it is; the one before it still works.
        const QString middle = entries.at(1);
        // Another entry's sound under the missing name is enough, as only the file's presence and
        // its being a sound matter from here on.
        QVERIFY(QFile::copy(entries.at(0), gone)); // the current one back
        QVERIFY(QFile::remove(middle));
        page->undo();
        QVERIFY(idle(page));
        QCOMPARE(page->state().message,
                 std::optional<QString>("A work file of this sound is gone."));
        // The index may move only after the entry's file has been found; otherwise the page would
        // stand on an entry it cannot play.
        QCOMPARE(page->state().history.index(), 2);
        QVERIFY(page->state().source); // the current entry still plays
    }

    // A second window on the same sound would delete this one's undo files: it opens nothing.
    void aSecondWindowOnTheSameSoundOpensNothing() {
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        page->select(TimeSpan{0ms, 500ms});
        step(page, "delete");
        const QStringList entries = page->state().history.entries();

        ui::AppFrame second;
        second.resize(900, 700);
        second.show();
        second.navigator()->pushRoute([] { return new QWidget; });
        // A record of its own, since open() works on the first window and would replace that
        // window's record.
        auto other = std::make_shared<Outcome>();
        collect(editAudioRecording(second.navigator(), tone), other);
        auto* page2 = qobject_cast<AudioEditPage*>(second.navigator()->topPage());
        QVERIFY(page2 && spinUntil([&] { return !page2->isOpening(); }, 30000));
        QCOMPARE(page2->state().message,
                 std::optional<QString>("This sound is open in another window."));
        QVERIFY(!page2->doneButton()->button()->isEnabled());
        for (const QString& file : entries)
            QVERIFY(QFile::exists(file));

        // Once the first has closed, the sound opens again, on the kept draft.
        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        page = open(tone);
        QVERIFY(page && page->state().sound);
        QCOMPARE(page->state().history.current(), entries.last());
    }

    // Done while it plays stops the sound and goes on: as it was, or saved with the settings.
    void doneWhilePlaying_data() {
        QTest::addColumn<double>("volume");
        QTest::newRow("nothing changed: the source") << 1.0;
        QTest::newRow("louder: a new M4A") << 1.5;
    }
    void doneWhilePlaying() {
        QFETCH(double, volume);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        // With volume 1.0 these have to equal the settings of an untouched sound; otherwise Done
        // would write a new file and the first row would fail.
        page->setSettings({volume, 1.0, true, 0.0}, true);
        page->playPause();
        QVERIFY(page->state().playing);
        QCOMPARE(page->playButton()->toolTip(), QString("Pause"));
        // The silent clock moves the play line on.
        QVERIFY(spinUntil([&] { return page->state().view.play > 100ms; }, 3000));
        // Pressed while the sound still plays, without a pause first.
        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return outcome->ended; }, 30000));
        QVERIFY(outcome->path);
        if (volume == 1.0)
            QCOMPARE(*outcome->path, tone);
        else
            QVERIFY(outcome->path->endsWith(".m4a") && qAbs(probeMs(*outcome->path) - 2000) < 60);
    }

    // A 5.1 sound whose voice is in the centre: the page says once that edits come out in
    // stereo, and Make mono keeps the voice at the centre's weight in the mix.
    void manyChannelsAreMixedDown() {
        const QString six = QDir(media->path()).filePath("centre.wav");
        // One expression per channel, in the order of 5.1: front left, front right, centre, LFE,
        // back left, back right. Only the third has a tone, at half of full scale.
        QVERIFY(orvane::testing::runFfmpeg(
            QStringList() << "-f"
                          << "lavfi"
                          << "-i"
                          << "aevalsrc=0|0|0.5*sin(2*PI*440*t)|0|0|0:c=5.1:s=44100:d=1"
                          << "-c:a"
                          << "pcm_s16le" << six));
        AudioEditPage* page = open(six);
        QVERIFY(page && page->state().sound);
        QCOMPARE(page->state().sound->channels, quint16(6));
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("This sound has 6 channels: edits mix it down to stereo."));
        QVERIFY(page->toolLabels().contains("Make mono"));
        step(page, "mono");
        // Read from the work file itself, so the check is on the written samples and not on the
        // page's picture of them.
        const SoundWav mono = SoundWav::readNow(page->state().history.current());
        QCOMPARE(int(mono.channels), 1);
        // The weights add up to 3.4142, so the tone at 0.5 should come out at about 0.1464.
        const float loudest = *std::max_element(mono.peaks.begin(), mono.peaks.end());
        // Centre 1 of 0.7071 + 0.7071 + 1 + 0.5 + 0.5 (LFE left out): 0.2929 of the voice.
        QVERIFY2(std::abs(loudest - 0.5 * 0.2929) < 0.003, qPrintable(QString::number(loudest)));
    }

    // A slider the pointer touched leaves the keys to the play line; reached with Tab it
    // takes them.
    void slidersTakeTheKeysOnlyFromTab_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("key");
        QTest::newRow("volume, Home") << "volume" << int(Qt::Key_Home);
        QTest::newRow("speed, End") << "speed" << int(Qt::Key_End);
        QTest::newRow("pitch, Left") << "pitch" << int(Qt::Key_Left);
    }
    void slidersTakeTheKeysOnlyFromTab() {
        QFETCH(QString, slider);
        QFETCH(int, key);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        QApplication::setActiveWindow(frame.get());
        // Focus can be told apart only in an active window, and becoming active may take the
        // window system a moment.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        for (ui::OrvaneFoldCard* card : page->cards())
            if (!card->isOpen())
                emit card->toggled();
        QSlider* s = slider == "volume"  ? page->volumeSlider()
                     : slider == "speed" ? page->speedSlider()
                                         : page->pitchSlider();
        // Once its card has opened and the list has scrolled to it.
        QVERIFY(spinUntil([&] {
            // Scrolled to again on every try, because the list grows while the card opens. An
            // empty visible region means that the slider is still clipped away, where a click
            // would miss it.
            page->toolList()->ensureWidgetVisible(s);
            return s->isVisible() && !s->visibleRegion().isEmpty();
        }));
        page->moveTo(1000ms);
        QTest::mouseClick(s, Qt::LeftButton, {}, s->rect().center());
        // Read after the click, which may itself have moved the slider; what counts is that the
        // key changes nothing more.
        const OutputSettings touched = page->state().settings;
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != s);
        QTest::keyClick(focus ? focus : page, Qt::Key(key));
        QCOMPARE(page->state().settings, touched);
        QVERIFY(page->state().view.play != 1000ms);
        // With the focus from Tab the slider moves, and the play line stays.
        const SoundTime play = page->state().view.play;
        // The reason given with the focus is what differs from the click above, and what the
        // slider has to go by.
        s->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s, Qt::Key(key));
        QVERIFY(!(page->state().settings == touched));
        QCOMPARE(page->state().view.play, play);
    }

    // Enter presses Apply from the dialog's slider or a typed number, as in desktop dialogs.
    void enterApplies_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("put in silence, from its slider") << "silence";
        QTest::newRow("the typed selection, from its number") << "selection";
    }
    void enterApplies() {
        QFETCH(QString, dialog);
        AudioEditPage* page = open(tone);
        QVERIFY(page);
        QApplication::setActiveWindow(frame.get());
        const int length = msOf(page->length());
        if (dialog == "silence") {
            page->useTool(ToolId::putInSilence);
            // The dialog's slider has to get the focus by itself; the Return below is sent to
            // whatever has it.
            QVERIFY(spinUntil([&] { return qobject_cast<QSlider*>(QApplication::focusWidget()); }));
        } else {
            page->typeSelection();
            auto* start = page->window()->findChild<QDoubleSpinBox*>("start");
            QVERIFY(start);
            start->setFocus();
            start->selectAll();
            QTest::keyClicks(start, "0.25");
            auto* end = page->window()->findChild<QDoubleSpinBox*>("end");
            end->setValue(0.5);
            // Back to the first number, so that Return is pressed in a field the user has typed
            // in.
            start->setFocus();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(idle(page));
        if (dialog == "silence") {
            // Polled, since the step may begin only after idle() has looked. Applying without
            // touching the slider puts in 1000 ms.
            QVERIFY(spinUntil([&] { return qAbs(msOf(page->length()) - (length + 1000)) < 30; }));
        } else {
            QVERIFY(spinUntil([&] { return page->state().view.selection.has_value(); }));
            QCOMPARE(page->state().view.selection, std::optional(TimeSpan{250ms, 500ms}));
        }
        // Return has closed the dialog too, and no other one is left open over the page.
        QVERIFY(frame->overlay()->entries().empty());
    }

    // +20 dB on a tone at half scale would clip: the loudest sample stays under full scale,
    // and the page says how far it went.
    void louderNeverClipsInSilence() {
        const QString loud = QDir(media->path()).filePath("loud.wav");
        QVERIFY(orvane::testing::runFfmpeg(QStringList()
                                           << "-f"
                                           << "lavfi"
                                           << "-i"
                                           << "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1"
                                           << "-c:a"
                                           << "pcm_s16le" << loud));
        AudioEditPage* page = open(loud);
        QVERIFY(page);
        page->useTool(ToolId::louder);
        QSlider* slider = nullptr;
        QVERIFY(spinUntil([&] { return slider = page->window()->findChild<QSlider*>("value"); }));
        // +20 dB is ten times the amplitude: 0.5 would become 5.0, far over full scale, so the
        // page has to hold back.
        slider->setValue(slider->maximum()); // +20 dB
        QPushButton* apply = nullptr;
        for (QPushButton* b : page->window()->findChildren<QPushButton*>())
            if (b->text() == "Apply" && b->isVisible())
                apply = b;
        QVERIFY(apply);
        apply->click();
        // The step starts some time after the click, and idle() alone would return before it had
        // begun.
        QVERIFY(spinUntil([&] { return page->busy(); }));
        QVERIFY(idle(page));
        QCOMPARE(page->state().history.entries().size(), 2);
        const SoundWav louder = SoundWav::readNow(page->state().history.current());
        const float loudest = *std::max_element(louder.peaks.begin(), louder.peaks.end());
        // 6.0 dB of room, rounded down: 0.5 x 10^(6.0 / 20) = 0.9976.
        QVERIFY2(std::abs(loudest - 0.9976f) < 0.001f, qPrintable(QString::number(loudest)));
        QCOMPARE(ui::NotificationBar::shownText(),
                 QString("Made it 6.0 dB louder, not 20 dB: more would clip the loudest part."));
    }
};

// Makes the application object and runs the test slots. The class has Q_OBJECT in a source file
// and not in a header, so the moc output has to be included after it.
QTEST_MAIN(AudioEditPageTest)
#include "audio_edit_page_test.moc"
