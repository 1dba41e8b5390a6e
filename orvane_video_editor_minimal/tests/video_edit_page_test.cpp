/*
 * Drives the video edit page inside an app frame with clicks, keys and direct calls, and checks
 * what it shows, what it keeps as a draft and what video it hands back. Tests open the page
 * through editVideo(), whose answer is collected into a shared Outcome: `ended` is false while the
 * page is open, and an empty result afterwards means it was left without a video. The page works
 * asynchronously, so an action is followed by a wait for the state it should change, or by a short
 * fixed wait where nothing should change. The media folder and sample clip are shared by all tests
 * while the frame is new for each, and drafts are kept by video path, so a reused video's draft is
 * cleared before a test starts on it.
 */
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/text_field.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/words_picture.h"
#include "orvane_video_editor_minimal/crop_page.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "orvane_video_editor_minimal/video_edit_widgets.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "platform/video_view/video_view.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <numeric>
#include <sys/stat.h>

using namespace orvane;
using namespace orvane::video;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::spinUntil;

namespace {

// What became of one opened page. `ended` without a result means the page was left; `ended` false
// means it is still open, as after a stopped or failed Done.
struct Outcome {
    bool ended = false;
    std::optional<edit::EditResult<QString>> result;
};

// Holds its own share of the Outcome, so a page that ends after the test has opened another still
// writes to the one it was started with. The task open() drops goes on running, as a QCoro task
// starts at once and does not need its handle to finish.
QCoro::Task<> collect(QCoro::Task<std::optional<edit::EditResult<QString>>> task,
                      std::shared_ptr<Outcome> outcome) {
    outcome->result = co_await std::move(task);
    // Set last, so whoever sees `ended` can read the result without a further wait.
    outcome->ended = true;
}

// The work folder's files, to see that a stopped Done leaves none of its own.
QStringList workFiles() {
    // Hidden files count too, so a leftover whose name starts with a dot is noticed. The names
    // come sorted, which lets two listings be compared directly.
    return QDir(ffmpeg::workFolder()).entryList(QDir::Files | QDir::Hidden);
}

// Empty when no draft is kept for this video, so tests use it both to read a draft and to ask
// whether there is one.
std::optional<media::DraftDocument> draftFor(const QString& source) {
    return await(media::MediaDrafts::instance().load(kVideoEditor, source));
}

// Gives -1 when the file cannot be probed or has no duration, which fails a comparison with a real
// length: for an expected 1.5 s the difference is 2.5.
double seconds(const QString& path) {
    const auto info = await(ffmpeg::FFmpegRunner::instance().probe(path));
    return info && info->duration ? info->duration->toDouble() : -1;
}

} // namespace

// The page driven as a user would, on videos made per run, with real drafts and ffmpeg.
class VideoEditPageTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Made once and kept for the whole run, so a video made by one test or data row can be used
    // again by a later one.
    QString dir;
    QString video;
    std::unique_ptr<ui::AppFrame> frame;
    // Belongs to the page opened last: open() puts a new one here each time.
    std::shared_ptr<Outcome> outcome;

    // Opens the page and waits up to 20 s until it is either open or showing an error. It returns
    // the page in both cases, and also when the wait runs out, so callers check isOpen() or the
    // error themselves. Null means that the top page is not an edit page.
    VideoEditPage* open(const QString& path) {
        outcome = std::make_shared<Outcome>();
        collect(editVideo(frame->navigator(), path), outcome);
        // Read without a wait: editVideo() must have pushed its page by the time collect() first
        // suspends.
        auto* page = qobject_cast<VideoEditPage*>(frame->navigator()->topPage());
        if (!page)
            return nullptr;
        spinUntil([&] { return page->isOpen() || page->state().error; }, 20000);
        // Lets pending layout and paint events run before a test measures or clicks the page.
        QTest::qWait(50);
        return page;
    }

    // Looks through the whole frame, so sheets lying over the page are found as well. Hidden
    // widgets are passed over, and null means none is showing yet, which callers wait on.
    template <typename T> T* find() const {
        const auto all = frame->findChildren<T*>();
        for (T* w : all)
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Matches the accessible name or the text, so a button that shows no text can be found by name
    // too. The whole name must match: "Mirror" does not find "Mirror: Selfie".
    QAbstractButton* button(const QString& name) const {
        const auto all = frame->findChildren<QAbstractButton*>();
        for (QAbstractButton* b : all)
            if (b->isVisible() && (b->accessibleName() == name || b->text() == name))
                return b;
        return nullptr;
    }
    // Answers the open text sheet with `text`, or with its Remove button.
    void answerText(const QString& text, bool remove = false) {
        QVERIFY(spinUntil([&] { return find<ui::TextEntrySheet>() != nullptr; }));
        auto* sheet = find<ui::TextEntrySheet>();
        if (remove) {
            QTest::mouseClick(sheet->removeButton(), Qt::LeftButton);
            return;
        }
        // Replaces all that the field holds, so the answer is the same whether the sheet opened
        // empty or on existing words.
        sheet->field()->setPlainText(text);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    }
    // Waits for the button first, because the dialog holding it may appear some time after the
    // call that asked for it. The effect of the click is for the caller to wait on.
    void tap(const QString& name) {
        QVERIFY(spinUntil([&] { return button(name) != nullptr; }));
        QTest::mouseClick(button(name), Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        // Set before any page is made, so settings are read from and written to the isolated
        // folder.
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        // Without animations, sheets and dialogs do not have to be waited for while they move.
        ui::ModalEntry::setAnimationsEnabled(false);
        dir = env.path("media");
        QDir().mkpath(dir);
        // The tests count on these figures: the 3 s for the trim sums, and 320 by 180, which is
        // 16:9, for the picture's shape.
        video = orvane::testing::makeVideo(dir, "clip.mp4", 3.0, true, 320, 180);
        QVERIFY(!video.isEmpty());
    }
    // Runs before each test and each data row.
    void init() {
        frame = std::make_unique<ui::AppFrame>();
        frame->resize(900, 900);
        frame->show();
        // An empty page at the bottom, so that the edit page can be popped and the navigator still
        // has a page to show.
        frame->navigator()->pushRoute([] { return new QWidget; });
        // The clip is the same file in many tests, and a trim or caption left in its draft by one
        // would come back in the next.
        await(media::MediaDrafts::instance().clear(kVideoEditor, video));
    }
    // Destroys the frame with its pages, then gives the event loop a moment to finish what they
    // left pending before the next test starts.
    void cleanup() {
        frame.reset();
        QTest::qWait(20);
    }

    void aVideoThatCannotBeOpenedShowsWhy() {
        // The name says video and the content does not, so the failure comes from reading the file
        // and not from its suffix.
        const QString broken = orvane::testing::writeFile(dir, "broken.mp4", "not a video");
        VideoEditPage* page = open(broken);
        QVERIFY(page && page->state().error);
        QVERIFY(page->state().error->startsWith("Could not open the video: "));
        QVERIFY(page->centreMessage()->isVisible());
        QVERIFY(!page->doneButton()->button()->isEnabled());
        QVERIFY(!page->controls()->isVisible());
    }

    void trimHandlesKeepHalfASecond() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        QVERIFY(page->doneButton()->button()->isEnabled());
        const TimeMs length = page->state().length;
        // The length is read from the made file and may differ a little from the 3 s asked for, so
        // later checks use `length` and not 3000.
        QVERIFY(std::abs(length.count() - 3000) < 100);
        TrimSlider* slider = page->trimSlider();
        QCOMPARE(slider->span(), (TimeSpan{0ms, length}));

        // Dragging the end handle to 0.3 s would leave less than 500 ms: refused.
        QTest::mousePress(slider, Qt::LeftButton, {}, slider->handleCentre(length).toPoint());
        QTest::mouseMove(slider, slider->handleCentre(300ms).toPoint());
        // A refused move leaves the span as it was: the end stays at the full length and is not
        // set to the nearest allowed 500 ms.
        QCOMPARE(page->state().choices.trim, (TimeSpan{0ms, length}));
        // To 2 s it is taken, and the picture shows the frame under the handle.
        QTest::mouseMove(slider, slider->handleCentre(2000ms).toPoint());
        const TimeSpan trimmed = *page->state().choices.trim;
        // The pointer goes to a whole pixel, and with 3000 ms in a window 900 pixels wide a pixel
        // stands for at least 3.3 ms, so the end cannot be expected at 2000 exactly.
        QVERIFY(std::abs(trimmed.end.count() - 2000) < 20);
        QVERIFY(spinUntil([&] {
            return std::abs(page->player()->position().count() - trimmed.end.count()) < 50;
        }));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->handleCentre(2000ms).toPoint());
        QVERIFY(page->trimTimes()->text().endsWith(slider->handleText(trimmed.end)));
        // The draft is written some time after the handle is let go, so it is waited for. Its
        // "end" is a number in milliseconds, and whole milliseconds of this size are exact in a
        // double.
        QVERIFY(spinUntil([&] {
            const auto draft = draftFor(video);
            return draft && (*draft)["end"].get<double>() == double(trimmed.end.count());
        }));

        // I at 1.8 s would leave 0.2 s: refused; at 1 s taken.
        await(page->player()->seekTo(1800ms));
        page->setTrimStartHere();
        // The end is at about 2000 here from the drag above, and the start must stay where it was,
        // not move to 1500.
        QCOMPARE(page->state().choices.trim->start, 0ms);
        await(page->player()->seekTo(1000ms));
        page->setTrimStartHere();
        QVERIFY(std::abs(page->state().choices.trim->start.count() - 1000) < 50);
    }

    void wordsAreAddedDraggedAndRemoved() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->addText();
        answerText("Hello there");
        QVERIFY(spinUntil([&] { return page->state().choices.captions.size() == 1; }));
        QCOMPARE(page->state().choices.captions[0].position, kNewWordsAt);

        // Dragged far past the right and bottom edges, the words stop at the edge.
        WordsLayer* layer = page->picture()->words();
        // The words' box is worked out from the layer's own captions and size, so the press lands
        // in their middle whatever the font or window size.
        const QPoint start =
            wordsBox(layer->captions()[0], QSizeF(layer->size())).center().toPoint();
        QTest::mousePress(layer, Qt::LeftButton, {}, start);
        // A short move and then a jump, both with the button down, make this a drag; the click
        // further down, without a move, counts as a tap.
        QTest::mouseMove(layer, start + QPoint(10, 10));
        QTest::mouseMove(layer, start + QPoint(layer->width() * 3, layer->height() * 3));
        QTest::mouseRelease(layer, Qt::LeftButton, {},
                            start + QPoint(layer->width() * 3, layer->height() * 3));
        // 1 is the limit in each direction, however far the pointer goes: a drag by three layer
        // widths and heights ends there too.
        QCOMPARE(page->state().choices.captions[0].position, QPointF(1, 1));

        // Tapping them opens the sheet on them; Remove takes them away.
        const QPoint at = wordsBox(layer->captions()[0], QSizeF(layer->size())).center().toPoint();
        QTest::mouseClick(layer, Qt::LeftButton, {}, at);
        answerText({}, true);
        QVERIFY(spinUntil([&] { return page->state().choices.captions.empty(); }));

        // An empty answer when adding adds nothing.
        page->addText();
        answerText("   ");
        // Nothing should change, so there is no state to wait for; the pause gives a wrongly added
        // caption time to show up. An answer of spaces counts as empty.
        QTest::qWait(50);
        QVERIFY(page->state().choices.captions.empty());
    }

    // The picture takes the height the controls leave: beside them in a wide window, above
    // them in a narrow one, where the controls are no taller than they need (no empty band
    // under them) and at most 45 % of the page.
    void thePictureFillsTheFreeHeight_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("tallest"); // the picture at least this high
        QTest::addColumn<bool>("beside");
        // A 16:9 picture 450 high is 800 wide, which leaves 480 of the 1280 for the controls
        // beside it.
        QTest::newRow("laptop, 1280x720") << QSize(1280, 720) << 450 << true;
        QTest::newRow("narrow, 600x720") << QSize(600, 720) << 200 << false;
        // Here the width is the limit: at 600 wide a 16:9 picture is at most 337 high, so 330 asks
        // for nearly the full width.
        QTest::newRow("narrow and tall, 600x1400") << QSize(600, 1400) << 330 << false;
    }
    void thePictureFillsTheFreeHeight() {
        QFETCH(QSize, window);
        QFETCH(int, tallest);
        QFETCH(bool, beside);
        // Resized before the page is opened, so its first layout is already made for this window.
        frame->resize(window);
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        QTest::qWait(50);
        const QRect shown = page->picture()->pictureRect();
        QVERIFY2(shown.height() >= tallest, qPrintable(QString::number(shown.height())));
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Both rectangles are brought into the page's coordinates, as the two widgets need not
        // share a parent.
        const QRect panel(scroll->mapTo(page, QPoint(0, 0)), scroll->size());
        const QRect picture(page->picture()->mapTo(page, QPoint(0, 0)), page->picture()->size());
        // Checked both ways: in a narrow window the controls must not be beside the picture.
        // QRect's right() is the last column inside it, so a panel that adjoins the picture still
        // passes.
        QCOMPARE(panel.left() >= picture.right(), beside);
        if (!beside) {
            QVERIFY(panel.height() <= int(page->height() * 0.45));
            const int content = page->controls()->heightForWidth(page->width());
            // The panel must be as high as its content or the cap, whichever is less, give or take
            // a pixel. On a page 1000 high the cap is 450: content of 300 needs a panel of 299 to
            // 301, and content of 600 one of 449 or 450.
            QVERIFY2(panel.height() >= std::min(content, int(page->height() * 0.45)) - 1 &&
                         panel.height() <= content + 1,
                     qPrintable(QString("%1 of %2").arg(panel.height()).arg(content)));
        }
    }

    void shapeChoicesAndCrop() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->chooseMirror();
        tap("Selfie (left to right)");
        QVERIFY(spinUntil([&] { return page->state().choices.mirror == Mirror::selfie; }));
        QCOMPARE(page->tool("mirror")->text(), QString("Mirror: Selfie"));

        page->chooseRotation();
        tap("Right (90°)");
        // Counted in quarter turns to the right, so 90° is 1.
        QVERIFY(spinUntil([&] { return page->state().choices.turns == 1; }));
        // Turning keeps the mirror chosen before.
        QCOMPARE(page->state().choices.mirror, Mirror::selfie);
        // Turned a quarter, the 16:9 picture stands upright.
        const QRect shown = page->picture()->pictureRect();
        QVERIFY(shown.height() > shown.width());

        page->chooseCrop();
        QVERIFY(spinUntil([&] { return qobject_cast<CropPage*>(frame->navigator()->topPage()); }));
        auto* crop = qobject_cast<CropPage*>(frame->navigator()->topPage());
        // The crop page shows the picture already mirrored and turned, so the user crops what the
        // edit page shows. This is also why a crop cannot outlive a change of either.
        QCOMPARE(crop->view()->mirrored(), true);
        QCOMPARE(crop->view()->quarterTurns(), 1);
        QTest::mouseClick(crop->okButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return page->state().choices.crop.has_value(); }));
        // OK without moving anything still sets a crop, the default one, so it differs from having
        // no crop.
        QCOMPARE(*page->state().choices.crop, edit::defaultCrop);
        QCOMPARE(page->tool("crop")->text(), QString("Crop: change"));

        // The same rotation again keeps the crop; "No mirror" changes the shape and drops it.
        page->chooseRotation();
        tap("Right (90°)");
        QTest::qWait(50);
        QVERIFY(page->state().choices.crop);
        page->chooseMirror();
        tap("No mirror");
        QVERIFY(spinUntil([&] { return page->state().choices.mirror == Mirror::none; }));
        QVERIFY(!page->state().choices.crop);
        // Dropping the crop leaves the rotation alone.
        QCOMPARE(page->state().choices.turns, 1);
    }

    void leavingAndComingBackResumes() {
        const QString song = orvane::testing::makeTone(dir, "song.m4a", 1.0);
        // Answers the page's request for a file from a list, here with one song, so no real dialog
        // opens.
        platform::FileChooser::setInstance(
            std::make_unique<platform::ScriptedFileChooser>(QList<std::optional<QString>>{song}));
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->chooseSong();
        QVERIFY(spinUntil([&] { return page->state().choices.song.has_value(); }));
        QCOMPARE(page->state().choices.songName, QString("song.m4a"));
        QVERIFY(page->songRow()->isVisible());
        QCOMPARE(page->muteLabel()->text(), QString("Remove the video's own sound"));
        page->setMute(true);
        QVERIFY(!page->keepSoundRow()->isVisible());
        page->moveTrim(TimeSpan{500ms, 2500ms});
        // Stores what moveTrim() set. The caption added next gets no such call, so it must reach
        // the draft by itself for the comparison at the end to hold.
        page->keepDraft();
        page->addText();
        answerText("Again");
        QVERIFY(spinUntil([&] { return page->state().choices.captions.size() == 1; }));
        // Taken after the last change, as all of it has to come back: song and its name, mute,
        // trim and caption.
        const VideoEditChoices before = page->state().choices;

        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        // Leaving is not Done, so the caller gets no video.
        QVERIFY(!outcome->result);

        VideoEditPage* again = open(video);
        QVERIFY(again && again->isOpen());
        // Compared as a whole, so a choice the draft does not carry shows up here, provided this
        // test sets it and the comparison covers it.
        QCOMPARE(again->state().choices, before);
    }

    // A draft whose song is gone or was replaced by a file of another kind, and a video that
    // is gone or is no video: the page opens as far as it can, says what is missing and keeps
    // the draft for another try.
    void missingMediaOpensAndSaysSo_data() {
        QTest::addColumn<QString>("source"); // "video", "gone", "text" or "sound"
        QTest::addColumn<QString>("song");   // "gone", "text", "picture" or "pipe"
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("songKept");
        QTest::addColumn<QString>("said"); // the notification, or the page's error's beginning
        const QString unplayable = "The song \u201cMy song\u201d cannot be played: its file is no "
                                   "longer a sound. Choose another song or remove it.";
        // A song that is gone is dropped from the choices, while one whose file is still there but
        // is no sound stays chosen, so the user can see it and replace it.
        QTest::newRow("song gone") << "video"
                                   << "gone" << true << false
                                   << "The song \u201cMy song\u201d is gone, so it was left out.";
        QTest::newRow("song replaced by a text") << "video"
                                                 << "text" << true << true << unplayable;
        QTest::newRow("song replaced by a picture") << "video"
                                                    << "picture" << true << true << unplayable;
        QTest::newRow("song replaced by a pipe") << "video"
                                                 << "pipe" << true << true << unplayable;
        // The song plays no part when the video itself fails; the error is what is expected, and
        // just its beginning is compared.
        QTest::newRow("video gone") << "gone"
                                    << "gone" << false << false << "Could not open the video: ";
        QTest::newRow("video replaced by a text")
            << "text"
            << "text" << false << false
            << "Could not open the video: The file \u201cnotes.mp4\u201d cannot be played: it is "
               "damaged or not a video.";
        QTest::newRow("video replaced by a sound")
            << "sound"
            << "gone" << false << false
            << "Could not open the video: The file \u201csound.mp4\u201d has no picture to show.";
    }
    void missingMediaOpensAndSaysSo() {
        QFETCH(QString, source);
        QFETCH(QString, song);
        QFETCH(bool, opens);
        QFETCH(bool, songKept);
        QFETCH(QString, said);
        QString path = video;
        if (source == "gone")
            path = dir + "/gone.mp4";
        if (source == "text")
            path = orvane::testing::writeFile(dir, "notes.mp4", "not a video");
        if (source == "sound") {
            path = dir + "/sound.mp4";
            // QFile::copy() does not overwrite, so an older copy has to go first. The same holds
            // for the picture below, and mkfifo() also fails on an existing name.
            QFile::remove(path);
            QVERIFY(QFile::copy(orvane::testing::makeTone(dir, "tone.wav", 2.0), path));
        }
        // Never created under this name, so it stands for a song that was deleted.
        QString songPath = dir + "/gone.mp3";
        if (song == "text")
            songPath = orvane::testing::writeFile(dir, "song.mp3", "not a song");
        // Opening a pipe for reading blocks until something opens it for writing, and nothing does
        // here. The page has to notice that it is no ordinary file, or it would hang instead of
        // saying so.
        if (song == "pipe") {
            songPath = dir + "/pipe.mp3";
            QFile::remove(songPath);
            QCOMPARE(::mkfifo(QFile::encodeName(songPath).constData(), 0600), 0);
        }
        if (song == "picture") {
            songPath = dir + "/picture.mp3";
            QFile::remove(songPath);
            QVERIFY(
                QFile::copy(orvane::testing::makePicture(dir, "picture.png", 64, 36), songPath));
        }
        VideoEditChoices choices;
        choices.trim = TimeSpan{500ms, 2000ms};
        choices.song = songPath;
        choices.songName = "My song";
        // Written directly, as if an earlier visit had left it, because the page needs to meet a
        // draft whose files have changed since.
        media::MediaDrafts::instance().save(kVideoEditor, path, *draftOf(choices));

        VideoEditPage* page = open(path);
        QVERIFY(page);
        QCOMPARE(page->isOpen(), opens);
        if (opens) {
            // The trim comes back even when the song is dropped or cannot be played.
            QCOMPARE(page->state().choices.trim, choices.trim);
            QCOMPARE(page->state().choices.song.has_value(), songKept);
            QVERIFY(spinUntil([&] { return ui::NotificationBar::shownText() == said; }));
        } else {
            QVERIFY2(page->state().error && page->state().error->startsWith(said),
                     qPrintable(page->state().error.value_or("no error")));
        }
        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        // Neither opening with something missing nor leaving again may remove the draft.
        QVERIFY(draftFor(path));
        // init() clears the draft of the shared clip alone, so the other paths used here are
        // tidied up by this test.
        await(media::MediaDrafts::instance().clear(kVideoEditor, path));
    }

    // I and O with the arrow keys, as a user sets a trim on a frame: Done's video starts on the
    // frame shown at I and ends on the frame shown at O, copied or re-encoded, at each rate.
    void keysTrimToTheFramesShown_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<int>("start"); // where I is pressed, after a step on and back
        QTest::addColumn<int>("end");   // where O is pressed, after a step back and on
        QTest::addColumn<bool>("words");
        // Tells which way Done went: a copy keeps the source's h264, while a new encoding gives
        // mpeg4.
        QTest::addColumn<QString>("codec");
        // At 25 a second a frame lasts 40 ms, so 1010 lies in frame 25 (1000 to 1040) and 2010 in
        // frame 50.
        QTest::newRow("25, words") << "25" << false << 1010 << 2010 << true << "mpeg4";
        // From keyframe 24 to frame 39, which nothing later is needed for: a copy.
        QTest::newRow("25, copied") << "25" << false << 960 << 1570 << false << "h264";
        // Frames do not fall on whole milliseconds at this rate: 31 frames last 1033.33 ms, so
        // 1033 is just under an edge, where a rounding error would give the neighbouring frame. At
        // 29.97 it is 1034.37 and 1034.
        QTest::newRow("30") << "30" << false << 1033 << 2033 << false << "mpeg4";
        QTest::newRow("29.97, words") << "30000/1001" << false << 1034 << 2035 << true << "mpeg4";
        QTest::newRow("variable") << "25" << true << 1000 << 2010 << false << "mpeg4";
        QTest::newRow("variable, copied") << "25" << true << 960 << 1570 << false << "h264";
    }
    void keysTrimToTheFramesShown() {
        QFETCH(QString, rate);
        QFETCH(bool, variable);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, words);
        QFETCH(QString, codec);
        // The rate is part of the name, so each kind of video is made once and then reused. The
        // slash of "30000/1001" would be read as a folder and becomes a dash; replace() changes
        // its string, hence the copy.
        const QString name = QString("numbered-%1%2.mp4")
                                 .arg(QString(rate).replace('/', '-'))
                                 .arg(variable ? "-vfr" : "");
        QString source = QDir(dir).filePath(name);
        if (!QFile::exists(source))
            source = orvane::testing::makeNumberedVideo(dir, name, rate, variable);
        QVERIFY(!source.isEmpty());
        // Several rows use the same file, and the trim set by an earlier row would otherwise be
        // resumed.
        await(media::MediaDrafts::instance().clear(kVideoEditor, source));
        VideoEditPage* page = open(source);
        QVERIFY(page && page->isOpen());
        platform::VideoPlayer* player = page->player();
        // The number on screen once the seek asked for by a key has been drawn.
        const auto shownAfter = [&](Qt::Key key) {
            QTest::keyClick(page, key);
            spinUntil([&] { return !player->isSeeking(); });
            QTest::qWait(30);
            // Read off the picture itself, so the expected frames do not rest on the page's or the
            // player's own idea of the position.
            return orvane::testing::frameNumber(player->currentFrame());
        };
        await(player->seekTo(std::chrono::milliseconds(start)));
        shownAfter(Qt::Key_Right);
        const int first = shownAfter(Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_I);
        await(player->seekTo(std::chrono::milliseconds(end)));
        shownAfter(Qt::Key_Left);
        const int last = shownAfter(Qt::Key_Right);
        QTest::keyClick(page, Qt::Key_O);
        // A step on and back must return to the very millisecond it left, such as 1010, and not to
        // the frame's start at 1000.
        QCOMPARE(page->state().choices.trim, (TimeSpan{TimeMs(start), TimeMs(end)}));
        // Also guards the size worked out below, which needs `last` not to be before `first`.
        QVERIFY2(first >= 0 && last > first, qPrintable(QString("%1 %2").arg(first).arg(last)));
        if (words) {
            page->addText();
            answerText("Hi");
            QVERIFY(spinUntil([&] { return page->state().choices.captions.size() == 1; }));
        }
        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return outcome->ended; }, 60000));
        QVERIFY(outcome->result);

        // Both ends are included: from 25 to 50 gives 26 numbers. One picture missing, repeated or
        // out of order at any place fails the comparison.
        std::vector<int> expected(std::size_t(last - first + 1));
        std::iota(expected.begin(), expected.end(), first);
        QCOMPARE(orvane::testing::frameNumbers(outcome->result->value), expected);
        QCOMPARE(orvane::testing::hiddenPictures(outcome->result->value), 0);
        const auto info = await(ffmpeg::FFmpegRunner::instance().probe(outcome->result->value));
        QVERIFY(info && info->firstStream("video"));
        QCOMPARE(info->firstStream("video")->codec, codec);
    }

    // After every key the seek bar reads out the frame on the screen, to the frame.
    void keysReadOutTheFrameShown_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("readouts"); // after Right, Right, Shift+Right, Left,
                                                   // Shift+Left, Home and End
        QTest::newRow("25") << "25" << 1010
                            << QStringList{"0:01:01", "0:01:02", "0:02:02", "0:02:01",
                                           "0:01:01", "0:00:00", "0:03:24"};
        QTest::newRow("29.97") << "30000/1001" << 1034
                               << QStringList{"0:01:01", "0:01:02", "0:02:02", "0:02:01",
                                              "0:01:01", "0:00:00", "0:03:29"};
    }
    void keysReadOutTheFrameShown() {
        QFETCH(QString, rate);
        QFETCH(int, start);
        QFETCH(QStringList, readouts);
        const QString name = QString("numbered-%1.mp4").arg(QString(rate).replace('/', '-'));
        QString source = QDir(dir).filePath(name);
        if (!QFile::exists(source))
            source = orvane::testing::makeNumberedVideo(dir, name, rate, false);
        QVERIFY(!source.isEmpty());
        await(media::MediaDrafts::instance().clear(kVideoEditor, source));
        VideoEditPage* page = open(source);
        QVERIFY(page && page->isOpen());
        platform::VideoPlayer* player = page->player();
        await(player->seekTo(std::chrono::milliseconds(start)));
        QTest::qWait(30);
        // 1010 ms at 25 a second is 25.25 frames, so the frame shown is number 25, the first of
        // the second second.
        QCOMPARE(page->scrubber()->leftText(), QString("0:01:00"));
        const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys{{Qt::Key_Right, {}},
                                                                {Qt::Key_Right, {}},
                                                                {Qt::Key_Right, Qt::ShiftModifier},
                                                                {Qt::Key_Left, {}},
                                                                {Qt::Key_Left, Qt::ShiftModifier},
                                                                {Qt::Key_Home, {}},
                                                                {Qt::Key_End, {}}};
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(page, keys[i].first, keys[i].second);
            // The readout and the picture are compared once the seek has ended; before that the
            // picture could still be the previous key's.
            QVERIFY(spinUntil([&] { return !player->isSeeking(); }, 5000));
            QTest::qWait(30);
            const QString readout = page->scrubber()->leftText();
            QCOMPARE(readout, readouts[i]);
            // The readout names the frame the picture shows.
            QCOMPARE(qint64(orvane::testing::frameNumber(player->currentFrame())),
                     frameAt(player->position(), player->frameRate(), page->state().length));
        }
        // The end is the whole video's: O there keeps every frame.
        QTest::keyClick(page, Qt::Key_O);
        QCOMPARE(page->state().choices.trim->end, page->state().length);
        QCOMPARE(page->trimTimes()->text(), "0:00:00 – " + readouts.last());
        // Hovering the bar tells the time to the millisecond and the frame there.
        VideoScrubber* bar = page->scrubber();
        // Matches a first line such as "0:02.000 · frame 50". The line break is part of the
        // pattern, because more text, such as the key hints, comes after it.
        QVERIFY(bar->hoverText(bar->width() / 2.0)
                    .contains(QRegularExpression(R"(^0:0\d\.\d{3} · frame \d+\n)")));
    }

    // The keys are listed where a user looks: the key sheet (F1, ?, the Keys button) and the
    // tooltips of the controls they work on.
    void keysAreListed() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        QVERIFY(page->trimSlider()->toolTip().contains("I: start at the play line"));
        QVERIFY(page->trimSlider()->toolTip().contains("O: end at the play line"));
        QVERIFY(
            page->scrubber()->hoverText(10).contains("Left / Right: a frame · Shift: a second"));
        QVERIFY(page->picture()->playButton()->toolTip().contains("(Space)"));
        // Inside the loop `open` is the way of opening taken from the list and hides the fixture's
        // open().
        for (const auto& open : QList<std::function<void()>>{
                 [&] { QTest::keyClick(page, Qt::Key_F1); },
                 [&] { QTest::keyClick(page, Qt::Key_Question); }, [&] { tap("Keys"); }}) {
            open();
            QWidget* sheet = nullptr;
            // Looked up anew on each try, since the sheet may not exist until the key or click has
            // been handled.
            QVERIFY(spinUntil([&] {
                sheet = frame->findChild<QWidget*>("videoKeys");
                return sheet && sheet->isVisible();
            }));
            QStringList shown;
            for (QLabel* label : sheet->findChildren<QLabel*>())
                shown << label->text();
            // Whole label texts are compared, so "I" needs a label of its own and is not met by a
            // word containing the letter.
            for (const char* key : {"Space", "I", "O", "Left / Right", "Shift+Left / Shift+Right",
                                    "Home / End", "F1 / ?"})
                QVERIFY2(shown.contains(key), key);
            QTest::keyClick(sheet, Qt::Key_Escape);
            // Waits until the sheet is gone from the tree, not just hidden, so the next round
            // cannot find the old one.
            QVERIFY(spinUntil([&] { return !frame->findChild<QWidget*>("videoKeys"); }));
        }
    }

    // Done shows how much of the work is done and can be stopped; Back while it runs asks, and
    // either keeps it running or stops it. A stopped Done leaves no file in the work folder.
    void doneCanBeFollowedStoppedAndLeft() {
        // A minute of video gives Done enough work to be caught, stopped and left halfway.
        const QString longVideo = QDir(dir).filePath("long.mp4");
        if (!QFile::exists(longVideo))
            QVERIFY(!orvane::testing::makeVideo(dir, "long.mp4", 60.0, true, 640, 360).isEmpty());
        await(media::MediaDrafts::instance().clear(kVideoEditor, longVideo));
        VideoEditPage* page = open(longVideo);
        QVERIFY(page && page->isOpen());
        page->moveTrim(TimeSpan{1000ms, page->state().length});
        page->addText();
        // Words have to be drawn into the pictures, so Done cannot simply copy the stream and be
        // finished at once.
        answerText("Long");
        QVERIFY(spinUntil([&] { return page->state().choices.captions.size() == 1; }));
        const VideoEditChoices choices = page->state().choices;
        // Taken before the first Done and compared after each stop, so files that were already in
        // the folder do not matter.
        const QStringList before = workFiles();
        auto& runner = ffmpeg::FFmpegRunner::instance();

        // Progress as a share of the work, with Stop beside it.
        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        // The bar counts in thousandths of the work, so a value of 250 is 25 %. The maximum is
        // waited for first, as the value means a share only with that range.
        QVERIFY(spinUntil([&] { return page->progressBar()->maximum() == 1000; }, 20000));
        QVERIFY(spinUntil([&] { return page->progressBar()->value() > 0; }, 20000));
        QVERIFY(page->progressBar()->value() < 1000);
        QVERIFY(page->progressText()->text().contains(" %"));
        QVERIFY(page->stopButton()->isVisible());
        QTest::mouseClick(page->stopButton(), Qt::LeftButton);
        // Both are needed: the page may be idle again while the stopped ffmpeg is still ending,
        // and its files are checked below.
        QVERIFY(spinUntil([&] { return !page->state().busy && runner.runningCount() == 0; }));
        // Stopping is not a failure and not an answer: the page stays open with no error and the
        // choices untouched.
        QVERIFY(!outcome->ended);
        QVERIFY(!page->state().error);
        QCOMPARE(page->state().choices, choices);
        QCOMPARE(workFiles(), before);

        // Back while it runs, answered to stay: it runs on.
        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return runner.runningCount() > 0; }));
        // Asks the page first, which lets it put the question; pop(), used in the other tests,
        // takes the page away without one.
        frame->navigator()->maybePop(page);
        tap("Cancel");
        // Staying changes nothing that could be waited for, so this gives a wrongly stopped Done
        // time to show.
        QTest::qWait(300);
        // Still at work (between two of its runs, on a loaded machine, none may be going).
        QVERIFY(page->state().busy);
        QCOMPARE(frame->navigator()->topPage(), page);

        // Answered to leave: the page goes, the runs end and their files with them.
        frame->navigator()->maybePop(page);
        tap("OK");
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        QVERIFY(!outcome->result);
        // The page goes first and the clearing up may finish after it, so runs and files are
        // waited for together.
        QVERIFY(spinUntil([&] { return runner.runningCount() == 0 && workFiles() == before; }));
    }

    void doneGivesTheVideoAndTheDraftGoesOnlyWhenStored() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->moveTrim(TimeSpan{1000ms, 2500ms});
        page->addText();
        answerText("Done!");
        QVERIFY(spinUntil([&] { return page->state().choices.captions.size() == 1; }));
        page->done();
        // Checked without a wait: done() must be busy before it returns. With the controls off,
        // the choices cannot be changed under a running Done.
        QVERIFY(page->state().busy);
        QVERIFY(!page->controls()->isEnabled());
        QVERIFY(spinUntil([&] { return outcome->ended; }, 60000));
        QVERIFY(outcome->result);
        const QString result = outcome->result->value;
        // The result is a file of its own; the source is not edited in place.
        QVERIFY(result != video);
        // From 1000 to 2500 ms is 1.5 s, with some room because a video ends on a whole frame.
        QVERIFY(std::abs(seconds(result) - 1.5) < 0.15);
        // Done alone does not end the draft. It goes when the caller reports the video as stored,
        // so if storing fails the user can still go back to the edit.
        QVERIFY(draftFor(video));
        outcome->result->stored();
        QVERIFY(spinUntil([&] { return !draftFor(video); }));
    }

    // With nothing chosen there is nothing to make, so the caller gets the source's own path and
    // not a new file.
    void nothingChangedGivesTheSource() {
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->done();
        QVERIFY(spinUntil([&] { return outcome->ended; }));
        QCOMPARE(outcome->result->value, video);
    }

    void aFailingDoneKeepsEverything() {
        const QString broken = orvane::testing::writeFile(dir, "broken.mp3", "not a sound");
        platform::FileChooser::setInstance(
            std::make_unique<platform::ScriptedFileChooser>(QList<std::optional<QString>>{broken}));
        VideoEditPage* page = open(video);
        QVERIFY(page && page->isOpen());
        page->chooseSong();
        // The file is taken as the song although it is no sound; the fault comes out when Done has
        // to read it.
        QVERIFY(spinUntil([&] { return page->state().choices.song.has_value(); }));
        page->setMute(true);
        const VideoEditChoices before = page->state().choices;
        const QStringList made = QDir(QFileInfo(broken).path()).entryList(QDir::Files);
        page->done();
        // The outcome never ends here, so the wait is on `busy`. That cannot pass too early, as
        // done() sets it before returning.
        QVERIFY(spinUntil([&] { return !page->state().busy; }, 60000));
        QCOMPARE(page->state().error,
                 std::optional<QString>(
                     "Could not make the video: broken.mp3 cannot be read as a sound."));
        QVERIFY(page->errorLabel()->isVisible());
        QCOMPARE(page->state().choices, before);
        // The page stays open after a failure, so the user can change the song and press Done
        // again.
        QVERIFY(!outcome->ended);
        const auto draft = draftFor(video);
        // Even the song that caused the failure stays in the draft, as nothing is taken out
        // without the user.
        QVERIFY(draft && draft->contains("song"));
        QVERIFY(page->controls()->isEnabled());
    }
};

// Makes the application object the widgets need and runs the private slots as tests. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(VideoEditPageTest)
#include "video_edit_page_test.moc"
