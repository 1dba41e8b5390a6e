// The timeline editor: empty, a sound alone, a full project (a video, two photo layers, three
// sounds, two cuts, with their frames and waves) wide and narrow, the selection panels for a track
// and a cut, crop mode, the track sheet for each kind of track, the questions on adding and saving,
// and the busy overlay of an export.
#include "gallery/shots.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/track_pictures.h"
#include "orvane_video_editor_advanced/track_sheet.h"
#include "platform/video_player/video_player.h"
#include "testing/media_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace orvane::gallery {
namespace {

using timeline::EditProject;
using timeline::EditTrack;
using timeline::MediaEditPage;
using timeline::TrackKind;
using timeline::TrackPtr;

// Sets up the timeline editor's screens by driving the real page with generated media. Each shot
// function receives an application frame, builds an EditProject from files in one shared temporary
// folder, and hands it to openPage, which pushes the page and waits for the video, the seek and
// the background pictures. Shots of a sheet or dialog then start one of the page's own flows and
// wait until its piece is visible. The waits run on the event loop through spin, so loading,
// painting and the flows go on meanwhile. The media must be made before a project's tracks are
// opened.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Runs the event loop until the condition holds or the time is up. It does not report which, so
// after a timeout the caller carries on with the page as it is. A condition that is never true
// turns it into a plain pause that still handles events.
void spin(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The id comes from the project passed in, so pass the one the track will join. The track is not
// added here; the caller puts it in the right list. Length and start are in seconds.
TrackPtr track(EditProject& p, TrackKind kind, const QString& path, const QString& name,
               double length, double start = 0) {
    auto t = std::make_shared<EditTrack>();
    t->id = p.nextId();
    t->kind = kind;
    t->path = path;
    t->name = name;
    t->length = length;
    t->start = start;
    return t;
}

QString media(const QString& name) {
    return folder().filePath(name);
}

// Runs its body once per process, since several shots share the files. The lengths given here have
// to agree with those that the projects write into their tracks: 12 for the video, 9 for the song,
// 4 for the waves.
void makeMedia() {
    static bool made = false;
    if (made)
        return;
    made = true;
    testing::makeVideo(folder().path(), "Beach day.mp4", 12.0, true, 1280, 720, 25);
    // Photo layers as people add them: a round logo and a line of words, both see-through.
    QImage logo(320, 320, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything see-through is
    // painted on it.
    logo.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the save below.
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xFF, 0xC1, 0x07));
        p.setPen(QPen(Qt::white, 12));
        // The 12-pixel pen straddles the edge, so the ring reaches from 14 to 306 and stays inside
        // the 320-pixel image.
        p.drawEllipse(QRectF(20, 20, 280, 280));
        QFont font;
        font.setPixelSize(110);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("OP"));
    }
    logo.save(media("Logo.png"));
    QImage title(1280, 720, QImage::Format_ARGB32_Premultiplied);
    title.fill(Qt::transparent);
    {
        QPainter p(&title);
        p.setRenderHint(QPainter::Antialiasing);
        // A half-dark band from 560 to 680 of the 720 rows keeps the white words readable over a
        // bright video; the rest stays transparent.
        p.fillRect(QRectF(0, 560, 1280, 120), QColor(0, 0, 0, 150));
        QFont font;
        font.setPixelSize(72);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 560, 1280, 120), Qt::AlignCenter, QStringLiteral("Summer at the sea"));
    }
    title.save(media("Title card.png"));
    // A song that rises and falls, so its wave shows on the timeline.
    const QString voice = testing::makeSpeechLike(folder().path(), "voice.wav", 9.0, 0.5);
    // The -y lets ffmpeg overwrite without asking, as nobody is there to answer.
    testing::runFfmpeg({"-i", voice, "-c:a", "aac", "-y", media("Summer song.m4a")});
    testing::makeTone(folder().path(), "Waves.wav", 4.0, 2, 44100, 220);
}

// Times are chosen so that much overlaps at 3.2 seconds, where most shots put the play line: the
// video runs from 1.5 to 13.5, the logo from 2 to 7, the title from 1.5 to 4.5 and the song from 0
// to 9. The cuts, 5 to 6.5 and 10 to 11, lie clear of it. Moving a start or a length can empty
// those pictures.
EditProject fullProject() {
    makeMedia();
    EditProject p;
    p.video = track(p, TrackKind::video, media("Beach day.mp4"), "Beach day.mp4", 12, 1.5);
    // Comes before the other sounds are pushed, because shots pick sounds by their index in the
    // audio list.
    p.addVideoSound(*p.video);
    auto logo = track(p, TrackKind::video, media("Logo.png"), "Logo.png", 5, 2);
    logo->isStill = true;
    logo->layer = 1;
    logo->opacity = 0.8;
    p.overlays.push_back(logo);
    auto title = track(p, TrackKind::video, media("Title card.png"), "Title card.png", 3, 1.5);
    title->isStill = true;
    title->layer = 2;
    p.overlays.push_back(title);
    auto song = track(p, TrackKind::audio, media("Summer song.m4a"), "Summer song.m4a", 9, 0);
    song->volume = 0.6;
    p.audio.push_back(song);
    auto waves = track(p, TrackKind::audio, media("Waves.wav"), "Waves.wav", 4, 8);
    // Goes beyond the 4 seconds of the file, so the project also holds an extended sound.
    waves->extendedTo = 7;
    p.audio.push_back(waves);
    p.cuts.push_back(std::make_shared<timeline::TrimSection>(timeline::TrimSection{5, 6.5}));
    p.cuts.push_back(std::make_shared<timeline::TrimSection>(timeline::TrimSection{10, 11}));
    return p;
}

// Leaves the page settled at the given time. The steps depend on each other: the project goes in
// first, the seek waits for the video to be ready, and the pictures are awaited last.
MediaEditPage* openPage(ui::AppFrame& frame, EditProject project, double at) {
    frame.navigator()->pushRoute([] { return new MediaEditPage(QStringLiteral("null")); });
    auto* page = qobject_cast<MediaEditPage*>(frame.navigator()->topPage());
    // Worked out before the project is moved into the page, since it can't be relied on
    // afterwards. A null video or a still one has no readiness to wait for.
    const bool hasPlayer = project.video && !project.video->isStill;
    page->setProject(std::move(project));
    if (hasPlayer)
        spin([page] { return page->state().videoReady; });
    page->seek(at);
    if (page->videoPlayer())
        spin([page] { return !page->videoPlayer()->isSeeking(); });
    // A short pause first lets the page get as far as asking for its pictures; an idle check made
    // too early could pass before any work was queued.
    spin([] { return false; }, 300);
    // The frames along the video and the waves of the sounds, made in the background.
    spin([page] { return page->pictures()->idle(); }, 20000);
    // Gives the finished pictures time to be painted.
    spin([] { return false; }, 100);
    return page;
}

void empty(ui::AppFrame& frame) {
    openPage(frame, {}, 0);
}

// No video here, so openPage skips the wait for readiness. At 2 seconds only the song is under the
// play line; the waves run from 3 to 7.
void soundOnly(ui::AppFrame& frame) {
    makeMedia();
    EditProject p;
    p.audio.push_back(
        track(p, TrackKind::audio, media("Summer song.m4a"), "Summer song.m4a", 9, 0));
    p.audio.push_back(track(p, TrackKind::audio, media("Waves.wav"), "Waves.wav", 4, 3));
    openPage(frame, std::move(p), 2);
}

void full(ui::AppFrame& frame) {
    openPage(frame, fullProject(), 3.2);
}

// Compact rows: the full project with sixteen sounds more, every row in view.
void compact(ui::AppFrame& frame) {
    EditProject p = fullProject();
    // Even turns take the 9-second song and odd ones the 4-second waves, each starting 0.6 later
    // than the last. Take 1 starts at 0, Take 2 at 0.6, and Take 16 runs from 9 to 13.
    for (int i = 0; i < 16; ++i) {
        auto sound = track(p, TrackKind::audio, media(i % 2 ? "Waves.wav" : "Summer song.m4a"),
                           QStringLiteral("Take %1").arg(i + 1), i % 2 ? 4 : 9, 0.6 * i);
        p.audio.push_back(sound);
    }
    MediaEditPage* page = openPage(frame, std::move(p), 3.2);
    // Switched after the page has settled, so the pictures are waited for a second time in case
    // the new row height calls for others.
    page->setCompact(true);
    spin([page] { return page->pictures()->idle(); }, 20000);
    spin([] { return false; }, 100);
}

void trackSelected(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    // Taken from the page's state, because the project built here was moved into the page.
    page->selectTrack(page->state().project().audio[1]);
}

void cutSelected(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    page->selectCut(page->state().project().cuts[0]);
}

void cropMode(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 2.0);
    // Crop mode is entered before the rectangle is set, so the rectangle lands on an open crop.
    page->toggleCrop();
    page->setCropRect({0.12, 0.08, 0.8, 0.9});
    spin([] { return false; }, 200);
}

// A modal piece of the page, opened by one of its flows and left open for the picture.
template <typename T> void waitFor(ui::AppFrame& frame) {
    // Searches the frame's descendants by type and counts only visible ones, so a hidden piece of
    // the same type does not end the wait early. The pause after it leaves time for the piece to
    // settle.
    spin([&frame] {
        for (T* piece : frame.findChildren<T*>())
            if (piece->isVisible())
                return true;
        return false;
    });
    spin([] { return false; }, 200);
}

// The picker is a plain function pointer, so the lambdas passed in cannot capture anything. It
// runs on the page's own project, which gives editTrack a track that the page holds.
void sheetFor(ui::AppFrame& frame, TrackPtr (*pick)(const EditProject&)) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    TrackPtr track = pick(page->state().project());
    page->selectTrack(track);
    // Started and not waited for: the flow stays pending while its sheet is open, and the shot
    // needs it open.
    orvane::edit::startOwned(nullptr, "gallery", page->editTrack(track));
    waitFor<timeline::TrackEditSheet>(frame);
}

void soundSheet(ui::AppFrame& frame) {
    sheetFor(frame, [](const EditProject& p) { return p.audio[1]; });
}

void videoSheet(ui::AppFrame& frame) {
    sheetFor(frame, [](const EditProject& p) { return p.video; });
}

void photoSheet(ui::AppFrame& frame) {
    sheetFor(frame, [](const EditProject& p) { return p.overlays[0]; });
}

void photoLength(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    orvane::edit::startOwned(
        nullptr, "gallery",
        page->addPhotos({{QStringLiteral("Logo.png"), media("Logo.png")},
                         {QStringLiteral("Title card.png"), media("Title card.png")}}));
    waitFor<timeline::PhotoLengthDialog>(frame);
}

// Uses a project of its own with just the 12-second video and its sound, then adds the 4-second
// waves by path.
void lengthQuestion(ui::AppFrame& frame) {
    makeMedia();
    EditProject p;
    p.video = track(p, TrackKind::video, media("Beach day.mp4"), "Beach day.mp4", 12, 0);
    p.addVideoSound(*p.video);
    MediaEditPage* page = openPage(frame, std::move(p), 0);
    orvane::edit::startOwned(nullptr, "gallery",
                             page->addPath(media("Waves.wav"), QStringLiteral("Waves.wav")));
    waitFor<ui::OrvaneDialogFrame>(frame);
}

void saveQuestion(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    orvane::edit::startOwned(nullptr, "gallery", page->save());
    waitFor<ui::OrvaneMenuSheet>(frame);
}

// Walks the whole way to a running export: answer the menu sheet with 0, confirm the name dialog
// as it stands, then wait for progress. Each step waits for the piece that the step before brings
// up.
void busyExport(ui::AppFrame& frame) {
    MediaEditPage* page = openPage(frame, fullProject(), 3.2);
    orvane::edit::startOwned(nullptr, "gallery", page->save());
    waitFor<ui::OrvaneMenuSheet>(frame);
    for (ui::OrvaneMenuSheet* sheet : frame.findChildren<ui::OrvaneMenuSheet*>())
        if (sheet->isVisible())
            ui::ModalEntry::closeWith(sheet, 0);
    waitFor<ui::OrvaneTextDialog>(frame);
    for (ui::OrvaneTextDialog* naming : frame.findChildren<ui::OrvaneTextDialog*>())
        if (naming->isVisible())
            naming->confirm();
    // Progress is optional and counts as 0 while unset, so the wait covers the time before the
    // export starts too. It ends once past 0.2, with up to a minute for slow machines.
    spin([page] { return page->state().progress.value_or(0) > 0.2; }, 60000);
}

} // namespace

// The name, the width, the height and the function make up a shot; the same function serves twice
// where only the width differs.
void addTimelineShots() {
    addShot({"timeline_empty", 900, 900, empty});
    addShot({"timeline_sound_only", 900, 900, soundOnly});
    addShot({"timeline_full", 1100, 900, full});
    addShot({"timeline_full_narrow", 600, 900, full});
    addShot({"timeline_compact", 1100, 1000, compact});
    addShot({"timeline_track_selected", 1100, 900, trackSelected});
    addShot({"timeline_cut_selected", 900, 900, cutSelected});
    addShot({"timeline_crop_mode", 900, 900, cropMode});
    addShot({"timeline_sheet_sound", 900, 900, soundSheet});
    addShot({"timeline_sheet_video", 900, 900, videoSheet});
    addShot({"timeline_sheet_photo", 900, 900, photoSheet});
    addShot({"timeline_photo_length", 900, 900, photoLength});
    addShot({"timeline_length_question", 900, 900, lengthQuestion});
    addShot({"timeline_save_question", 900, 900, saveQuestion});
    addShot({"timeline_busy_export", 900, 900, busyExport});
    // Applies to the shot added last, so it must stay directly after the busy export, whose
    // progress keeps moving.
    shots().back().still = false;
}

} // namespace orvane::gallery
