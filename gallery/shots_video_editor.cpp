// The simple video editor: with words, a song and a crop; its caption lines; the key sheet;
// the mirror chooser with its live tiles; a video that cannot be opened.
#include "gallery/shots.h"

#include "orvane_edit/owned_task.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/text_size.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "testing/media_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>

namespace orvane::gallery {
namespace {

using namespace std::chrono_literals;

// Shows the simple video editor in chosen states by way of its drafts. A shot describes the edits
// as VideoEditChoices, saves them as a draft under the clip's path, and opens the page on that
// path, which is all the page is given. The save therefore has to come before openPage. Most shots
// share one clip, so a draft left by one shot would be found by the next; each shot on that clip
// saves its own, a blank one where no edits are wanted. The temporary folder holds the clips, the
// song and the broken file.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Made on the first call, then the same path each time. That path is also the key the drafts are
// saved under.
QString clip() {
    static const QString path =
        testing::makeVideo(folder().path(), "beach.mp4", 6.0, true, 1280, 720, 25);
    return path;
}

// Handles events until the condition holds or the time runs out, without telling the caller which
// it was.
void spin(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits for either outcome, open or error, so a file that fails to load ends the wait at once and
// does not use up the 8 seconds. Only an open page has its player moved, to 2.4 seconds, which
// lies inside every trim used here.
video::VideoEditPage* openPage(ui::AppFrame& frame, const QString& path) {
    frame.navigator()->pushRoute([path] { return new video::VideoEditPage(path); });
    auto* page = qobject_cast<video::VideoEditPage*>(frame.navigator()->topPage());
    spin([page] { return page->isOpen() || page->state().error.has_value(); });
    if (page->isOpen()) {
        page->player()->seek(2400ms);
        spin([page] { return !page->player()->isSeeking(); });
    }
    spin([] { return false; }, 300);
    return page;
}

// The trim keeps 4.2 of the clip's 6 seconds, from 1.2 to 5.4, and the song lasts only 2, so it is
// shorter than what is kept.
void withWordsSongAndCrop(ui::AppFrame& frame) {
    const QString song = testing::makeTone(folder().path(), "Summer song.m4a", 2.0);
    video::VideoEditChoices c;
    c.trim = video::TimeSpan{1200ms, 5400ms};
    c.crop = edit::CropRect{0.1, 0.05, 0.85, 0.95};
    c.song = song;
    c.songName = QStringLiteral("Summer song.m4a");
    c.songVolume = 0.6;
    c.captions.push_back(video::PictureWords{
        {QStringLiteral("Day one"), QColor(0xFFFDD835), true, 1.4}, {0.5, 0.2}});
    c.captions.push_back(
        video::PictureWords{{QStringLiteral("by the sea"), Qt::white, false, 1.0}, {0.7, 0.8}});
    c.spoken = std::vector<ffmpeg::CaptionLine>{{0ms, 2000ms, QStringLiteral("Hello")}};
    media::MediaDrafts::instance().save(video::kVideoEditor, clip(), *video::draftOf(c));
    openPage(frame, clip());
}

// Three caption lines, the second chosen, the play line inside it so the preview shows it.
void captionLines(ui::AppFrame& frame) {
    video::VideoEditChoices c;
    // Covers the whole 6-second clip, so the times of the lines below can be read straight as
    // times in the clip.
    c.trim = video::TimeSpan{0ms, 6000ms};
    c.spoken = std::vector<ffmpeg::CaptionLine>{
        {300ms, 1800ms, QStringLiteral("Welcome to the beach")},
        {2000ms, 4200ms,
         QStringLiteral("The water was warmer than we thought, so we stayed in "
                        "until the sun went down")},
        {4400ms, 5800ms, QStringLiteral("See you next summer")}};
    media::MediaDrafts::instance().save(video::kVideoEditor, clip(), *video::draftOf(c));
    video::VideoEditPage* page = openPage(frame, clip());
    // Counted from 0, so this is the long line from 2000 to 4200 ms.
    page->chooseCaptionLine(1);
    // Any seek set off by the choice has to end first, or it could land after the one below and
    // move the play line away from 2400 ms.
    spin([page] { return !page->player()->isSeeking(); });
    page->player()->seek(2400ms);
    spin([page] { return !page->player()->isSeeking(); });
    spin([] { return false; }, 300);
    // The controls scroll; the shot is of the lines.
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(page->captionsPanel(), 0, 0);
    // Lets the scrolled position be painted.
    spin([] { return false; }, 100);
}

// Done at work: how far it has got, and its Stop. The video is long enough that Done is still
// going when the shot is taken.
void making(ui::AppFrame& frame) {
    // A clip of its own, kept apart from the shared one and made once. With the trim below, 58 of
    // its 60 seconds are left to work through.
    static const QString longClip =
        testing::makeVideo(folder().path(), "long beach.mp4", 60.0, true, 640, 360, 25);
    video::VideoEditChoices c;
    c.trim = video::TimeSpan{1000ms, 59000ms};
    c.captions.push_back(video::PictureWords{
        {QStringLiteral("Day one"), QColor(0xFFFDD835), true, 1.4}, {0.5, 0.2}});
    media::MediaDrafts::instance().save(video::kVideoEditor, longClip, *video::draftOf(c));
    video::VideoEditPage* page = openPage(frame, longClip);
    orvane::edit::startOwned(nullptr, "gallery", page->done());
    // Waits for the bar to count in thousandths as well as to have moved. A progress bar starts
    // with a maximum of 100, and a busy one without a measure has 0, so the value alone would not
    // show that real progress is being reported.
    spin([page] {
        return page->progressBar()->maximum() == 1000 && page->progressBar()->value() > 0;
    });
}

void keySheet(ui::AppFrame& frame) {
    // An empty draft replaces whatever an earlier shot saved for the shared clip, so words or a
    // crop from there don't show behind the sheet.
    media::MediaDrafts::instance().save(video::kVideoEditor, clip(),
                                        media::DraftDocument::object());
    video::VideoEditPage* page = openPage(frame, clip());
    orvane::edit::startOwned(nullptr, "gallery", page->showKeys());
    // A fixed pause, not a check that the sheet is up; the flow itself stays pending while the
    // sheet is open.
    spin([] { return false; }, 600);
}

// Same pattern as the key sheet: a blank draft, the page, then the flow started and left open. The
// pause also gives the live tiles time to draw.
void mirrorChooser(ui::AppFrame& frame) {
    media::MediaDrafts::instance().save(video::kVideoEditor, clip(),
                                        media::DraftDocument::object());
    video::VideoEditPage* page = openPage(frame, clip());
    orvane::edit::startOwned(nullptr, "gallery", page->chooseMirror());
    spin([] { return false; }, 600);
}

// The file exists but holds plain text, so the page ends in its error state and openPage leaves
// the player alone.
void cannotOpen(ui::AppFrame& frame) {
    const QString broken = testing::writeFile(folder().path(), "broken.mp4", "not a video");
    openPage(frame, broken);
}

} // namespace

void addVideoEditorShots() {
    addShot({"video_edit_page", 900, 1000, withWordsSongAndCrop});
    // A laptop's window and a narrow one: the picture takes the height the controls leave.
    addShot({"video_edit_page_1280", 1280, 720, withWordsSongAndCrop});
    addShot({"video_edit_page_600", 600, 720, withWordsSongAndCrop});
    addShot({"video_edit_captions", 900, 1100, captionLines});
    addShot({"video_edit_captions_600", 600, 1000, captionLines});
    addShot({"video_edit_captions_largest_text", 600, 1000, [](ui::AppFrame& frame) {
                 // Set before the page is built, so the page is laid out at this size from the
                 // start.
                 ui::TextSize::set(ui::TextSizeStep::largest);
                 captionLines(frame);
             }});
    addShot({"video_edit_making", 900, 1000, making});
    // Changes the shot added last, so nothing may come between this and the line above.
    shots().back().still = false; // a real Done runs in it
    addShot({"video_edit_keys", 900, 900, keySheet});
    addShot({"video_edit_keys_largest_text", 600, 900, [](ui::AppFrame& frame) {
                 ui::TextSize::set(ui::TextSizeStep::largest);
                 keySheet(frame);
             }});
    addShot({"video_edit_mirror_chooser", 900, 900, mirrorChooser});
    addShot({"video_edit_cannot_open", 700, 500, cannotOpen});
}

} // namespace orvane::gallery
