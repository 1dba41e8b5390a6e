#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/crop_overlay.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"
#include "orvane_video_editor_advanced/media_edit_page.h"
#include "orvane_video_editor_advanced/media_preview.h"
#include "orvane_video_editor_advanced/sound_mixer.h"
#include "orvane_video_editor_advanced/timeline_canvas.h"
#include "orvane_video_editor_advanced/track_pictures.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "platform/video_player/video_player.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace orvane;
using namespace orvane::timeline;
using orvane::testing::spinUntil;
using orvane::timeline::testing::track;

namespace {

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, keys);
    QApplication::sendEvent(w, &event);
}

// A drag as a hand makes it: pressed, moved in steps, let go; `between` runs before the let-go.
void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers keys = Qt::NoModifier,
          const std::function<void()>& between = {}) {
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
    for (int i = 1; i <= 5; ++i)
        send(w, QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton, keys);
    if (between)
        between();
    send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, keys);
}

// Press and release at one point with no move between them, so the page sees a tap and not a drag.
void click(QWidget* w, QPointF at) {
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Players report whole milliseconds while projects count in seconds: 2500 ms becomes 2.5.
double seconds(std::chrono::milliseconds ms) {
    return double(ms.count()) / 1000.0;
}

// How far one player strays from the playhead over a playback: offsets in seconds, player
// position less where the playhead says it should be.
struct Drift {
    std::vector<double> offsets;
    double median() const {
        std::vector<double> a;
        for (double o : offsets)
            a.push_back(std::abs(o));
        std::sort(a.begin(), a.end());
        return a.empty() ? 0 : a[a.size() / 2];
    }
    // The offset nine in ten ticks stay within: a single tick the machine was late to look
    // at says nothing of the players.
    double mostly() const {
        std::vector<double> a;
        for (double o : offsets)
            a.push_back(std::abs(o));
        std::sort(a.begin(), a.end());
        return a.empty() ? 0 : a[a.size() * 9 / 10];
    }
    double worst() const {
        double w = 0;
        for (double o : offsets)
            w = std::max(w, std::abs(o));
        return w;
    }
    QString text() const {
        std::vector<double> a = offsets;
        std::sort(a.begin(), a.end());
        return QString("median %1 ms (signed %4), worst %2 ms over %3 ticks")
            .arg(median() * 1000, 0, 'f', 0)
            .arg(worst() * 1000, 0, 'f', 0)
            .arg(offsets.size())
            .arg(a.empty() ? 0 : a[a.size() / 2] * 1000, 0, 'f', 0);
    }
};

// JPEG bytes with an EXIF block that says how the picture is to be turned (1 to 8).
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    const char entry[] = {0x00, 0x01, // one entry
                          0x01, 0x12,
                          0x00, 0x03, // Orientation, SHORT
                          0x00, 0x00,
                          0x00, 0x01, // one value
                          0x00, char(orientation),
                          0x00, 0x00, // the value
                          0x00, 0x00,
                          0x00, 0x00}; // no next block
    tiff.append(entry, sizeof entry);
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((app1.size() + 2) >> 8)).append(char((app1.size() + 2) & 0xff));
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

// The bounding box of the pixels that `is` picks; empty when none.
template <typename Pick> QRect boxOf(const QImage& image, Pick is) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isRed(const QColor& c) {
    return c.red() > 160 && c.green() < 90 && c.blue() < 90;
}

bool isBlue(const QColor& c) {
    return c.blue() > 160 && c.red() < 90 && c.green() < 90;
}

// The mean difference of two same-sized pictures, over the three channels, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

// How far apart two boxes' edges are, in pixels; a box missing from one side is far.
int edgeGap(QRect a, QRect b) {
    if (a.isEmpty() != b.isEmpty())
        return 1000;
    if (a.isEmpty())
        return 0;
    return std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()),
                     std::abs(a.right() - b.right()), std::abs(a.bottom() - b.bottom())});
}
} // namespace

// The page on media made per run, with the real players (sound to mpv's null output).
class MediaEditPageTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // These paths are filled once in initTestCase and shared by the tests. The clip has a sound
    // track, so it also serves as the source of audio tracks.
    QString dir;
    QString clip;
    QString photo;
    std::unique_ptr<ui::AppFrame> frame;
    // Owned by the frame through its navigator; valid between init and cleanup.
    MediaEditPage* page = nullptr;

    // A 6 s video with its own sound and a cut from 1 s to 2 s.
    EditProject clipProject() const {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6);
        p.addVideoSound(*p.video);
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{1, 2}));
        return p;
    }
    void open(EditProject project) {
        page->setProject(std::move(project));
        if (page->state().project().video && !page->state().project().video->isStill)
            spinUntil(
                [&] { return page->state().videoReady || !page->preview()->message().isEmpty(); },
                20000);
        QTest::qWait(20);
    }
    // A sound track's voice in the page's mixer.
    bool soundPlays(const TrackPtr& t) const { return page->mixer()->isPlaying(t->id); }
    double soundAt(const TrackPtr& t) const { return page->mixer()->position(t->id); }

private slots:
    void initTestCase() {
        // Keeps settings in the test's own directory; it has to happen before a page is created
        // that could read them.
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        ui::ModalEntry::setAnimationsEnabled(false);
        dir = env.path("media");
        QDir().mkpath(dir);
        clip = orvane::testing::makeVideo(dir, "clip.mp4", 6.0, true, 160, 90);
        photo = orvane::testing::makePicture(dir, "logo.png", 80, 80);
        QVERIFY(!clip.isEmpty() && !photo.isEmpty());
    }
    void init() {
        // Qt Test calls this before each test function, so no state of the page carries over from
        // one to the next.
        frame = std::make_unique<ui::AppFrame>();
        frame->resize(900, 900);
        frame->show();
        frame->navigator()->pushRoute([] { return new QWidget; });
        // The page lies on top of a blank route. The wait below tests the pointer first, because
        // it stays null until this builder has run.
        frame->navigator()->pushRoute([this] { return page = new MediaEditPage("null"); });
        QVERIFY(spinUntil([&] { return page && page->isVisible(); }));
    }
    void cleanup() {
        // Destroying the frame destroys the page too, so the pointer is cleared right after and
        // the next init can wait on it again.
        frame.reset();
        page = nullptr;
        QTest::qWait(20);
    }

    void anEmptyProjectOffersOnlyAdding() {
        QVERIFY(page->emptyView()->isVisible());
        QVERIFY(!page->zoomRow()->isVisible());
        QCOMPARE(page->preview()->message(), QString("Nothing loaded"));
        for (const char* label : {"Video", "Add sound", "Link", "Add photo"})
            QVERIFY2(page->bottomButton(label)->isEnabled(), label);
        QVERIFY(!page->bottomButton("Crop")->isEnabled());
        QVERIFY(!page->bottomButton("Trim")->isEnabled());
        QVERIFY(!page->playButton()->isEnabled());
        // The Video button asks for one file of the video types; cancelling changes nothing.
        auto chooser = std::make_unique<platform::ScriptedFileChooser>();
        platform::ScriptedFileChooser* asked = chooser.get();
        platform::FileChooser::setInstance(std::move(chooser));
        QTest::mouseClick(page->bottomButton("Video"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return asked->asked().size() == 1; }));
        QCOMPARE(asked->asked().front().label, QString("Videos"));
        QCOMPARE(asked->asked().front().extensions, platform::FileTypes::videos().extensions);
        QCOMPARE(asked->asked().front().title, QString("Add a video"));
        QVERIFY(page->emptyView()->isVisible());
        platform::FileChooser::setInstance(nullptr);

        // A sound alone: Trim works, Crop does not.
        EditProject sound;
        sound.audio.push_back(track(1, TrackKind::audio, clip, 6));
        open(sound);
        QCOMPARE(page->preview()->message(), QString("Sound only"));
        QVERIFY(page->bottomButton("Trim")->isEnabled());
        QVERIFY(!page->bottomButton("Crop")->isEnabled());
        QTest::mouseClick(page->bottomButton("Trim"), Qt::LeftButton);
        QVERIFY(page->state().selectedCut && page->cutPanel()->isVisible());
        QCOMPARE(page->cutText()->text(), QString("Trim section 0:00.0 to 0:03.0 is cut out"));
    }

    void tracksAreSelectedAndDraggedOnTheirRows() {
        open(clipProject());
        const TrackPtr sound = page->state().project().audio[0];
        TimelineCanvas* canvas = page->timeline();
        // Row 1 is the sound: tap it at 3 s (the cut is at 1 s to 2 s).
        const QPointF onSound(96 + 3 * 40, 28 + 52 + 26);
        click(canvas, onSound);
        QCOMPARE(page->state().selectedTrack, sound);
        QVERIFY(page->trackPanel()->isVisible());
        QVERIFY(page->trackText()->text().contains("Sound of clip.mp4  ·  0:06.0"));

        // Dragging the main video 2 s later takes its own sound along.
        drag(canvas, QPointF(96 + 3 * 40, 28 + 26), QPointF(96 + 5 * 40, 28 + 20));
        QCOMPARE(page->state().selectedTrack, page->state().project().video);
        QCOMPARE(page->state().project().video->start, 2.0);
        QCOMPARE(sound->start, 2.0);
        QVERIFY(!page->state().holding && !page->state().frozenOrigin);

        // Separated, the sound stays behind; dragged far left it stops at the gutter's edge.
        page->selectTrack(sound);
        page->separateSelected();
        drag(canvas, QPointF(96 + 2 * 40 + 100, 28 + 52 + 26), QPointF(5, 28 + 52 + 26));
        QCOMPARE(sound->start, 2.0 - 96.0 / 40);
        QCOMPARE(page->state().project().video->start, 2.0);
        QCOMPARE(page->state().project().origin(), sound->start); // re-based after the drag
    }

    void aCutsEndIsDraggedAndItsPanelFollows() {
        open(clipProject());
        const SectionPtr cut = page->state().project().cuts[0];
        TimelineCanvas* canvas = page->timeline();
        // The right handle of the cut from 1 s to 2 s, dragged 1.5 s on.
        const double right = 96 + 2 * 40 - 4;
        drag(canvas, QPointF(right, 100), QPointF(right + 60, 100));
        QCOMPARE(cut->start, 1.0);
        QCOMPARE(cut->end, 3.5);
        click(canvas, QPointF(96 + 2 * 40, 100));
        QCOMPARE(page->state().selectedCut, cut);
        QCOMPARE(page->cutText()->text(), QString("Trim section 0:01.0 to 0:03.5 is cut out"));
        // Delete removes the selection, as its bin does.
        QTest::keyClick(page, Qt::Key_Delete);
        QVERIFY(page->state().project().cuts.empty() && !page->state().selectedCut);
    }

    // Ctrl+Z after removing the main video brings it back whole: its file in the preview, its
    // linked sound with its volume, the crop; Ctrl+Shift+Z and Ctrl+Y take it away again.
    void undoBringsBackARemovedVideo() {
        EditProject p = clipProject();
        p.audio[0]->volume = 0.4;
        p.crop = CropRect{0.1, 0.1, 0.9, 0.9};
        open(p);
        const QString before = QString::fromStdString(page->state().project().toJson().dump());
        QVERIFY(!page->undoButton()->isEnabled());
        click(page->timeline(), QPointF(96 + 3 * 40, 28 + 26));
        QCOMPARE(page->state().selectedTrack, page->state().project().video);
        QTest::keyClick(page, Qt::Key_Delete);
        QVERIFY(!page->state().project().video && page->state().project().audio.empty());
        QVERIFY(!page->videoPlayer());
        QVERIFY(page->undoButton()->isEnabled());
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo remove"));

        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        const EditProject& back = page->state().project();
        QCOMPARE(QString::fromStdString(back.toJson().dump()), before);
        QVERIFY(back.video && back.video->path == clip);
        QVERIFY(back.audio.size() == 1 && back.audio[0]->linked);
        QCOMPARE(back.audio[0]->volume, 0.4);
        QVERIFY(page->bottomButton("Crop")->isEnabled());
        QVERIFY(spinUntil([&] { return page->state().videoReady; }, 20000));
        QCOMPARE(page->redoButton()->toolTip(), QString("Redo remove"));
        // It plays again, its sound through the sound's player.
        QTest::mouseClick(page->playButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return soundPlays(back.audio[0]); }, 10000));
        page->stop();

        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!page->state().project().video);
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(page->state().project().video);
        QTest::keyClick(page, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(!page->state().project().video && page->state().project().audio.empty());
        QVERIFY(page->state().unsaved);
    }

    // A drag, however many moves it makes, is one step: one undo puts the video and its sound
    // back, the app bar's Redo moves them again; a cut's drag the same.
    void aDragIsOneStep() {
        open(clipProject());
        TimelineCanvas* canvas = page->timeline();
        drag(canvas, QPointF(96 + 3 * 40, 28 + 26), QPointF(96 + 5 * 40, 28 + 20));
        QCOMPARE(page->state().project().video->start, 2.0);
        QCOMPARE(page->state().history.undoCount(), 1);
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo move"));
        QTest::mouseClick(page->undoButton(), Qt::LeftButton);
        QCOMPARE(page->state().project().video->start, 0.0);
        QCOMPARE(page->state().project().audio[0]->start, 0.0);
        QVERIFY(!page->undoButton()->isEnabled());
        QTest::mouseClick(page->redoButton(), Qt::LeftButton);
        QCOMPARE(page->state().project().video->start, 2.0);
        QCOMPARE(page->state().project().audio[0]->start, 2.0);
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);

        const double right = 96 + 2 * 40 - 4;
        drag(canvas, QPointF(right, 100), QPointF(right + 60, 100));
        QCOMPARE(page->state().project().cuts[0]->end, 3.5);
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo cut span"));
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->state().project().cuts[0]->end, 2.0);
        QCOMPARE(page->state().history.undoCount(), 0);
        QCOMPARE(page->state().history.redoCount(), 1); // the cut's; the move's went with it

        // The volume slider dragged through many values is one step too.
        const TrackPtr sound = page->state().project().audio[0];
        page->selectTrack(sound);
        QSlider* volume = nullptr;
        for (QSlider* slider : page->findChildren<QSlider*>())
            if (slider->accessibleName() == "Volume")
                volume = slider;
        QVERIFY(volume && volume->isVisible());
        volume->setSliderDown(true);
        for (int value : {90, 70, 40})
            volume->setValue(value);
        volume->setSliderDown(false);
        QCOMPARE(sound->volume, 0.4);
        QCOMPARE(page->undoButton()->toolTip(), QString("Undo volume"));
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->state().project().audio[0]->volume, 1.0);
        QCOMPARE(page->state().history.undoCount(), 0);
    }

    // A sound dragged near the playhead meets it, with a line shown there while held; with
    // Shift it lands where the hand let go.
    void aDragSnapsToThePlayhead() {
        EditProject p = clipProject();
        p.cuts.clear();
        p.audio.push_back(track(p.nextId(), TrackKind::audio, clip, 2, 0));
        open(p);
        page->seek(3);
        const TrackPtr sound = page->state().project().audio[1];
        TimelineCanvas* canvas = page->timeline();
        const double row = 28 + 2 * 52 + 26;
        QColor line;
        // 3.1 s on: 4 px past the playhead.
        drag(canvas, QPointF(96 + 20, row), QPointF(96 + 20 + 3.1 * 40, row), Qt::NoModifier,
             [&] { line = canvas->grab().toImage().pixelColor(96 + 3 * 40, 28 + 52 + 50); });
        QCOMPARE(sound->start, 3.0);
        QCOMPARE(line, ui::Theme::scheme().tertiary);
        QVERIFY(!page->state().snapLine);
        QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
        drag(canvas, QPointF(96 + 20, row), QPointF(96 + 20 + 3.1 * 40, row), Qt::ShiftModifier);
        const double start = page->state().project().audio[1]->start;
        QVERIFY2(std::abs(start - 3.1) < 1e-9, qPrintable(QString::number(start)));
    }

    // J plays back, K pauses, L plays forward and, pressed again, twice as fast; the picture
    // follows the playhead at any speed and a cut span is jumped over backwards too.
    void jklShuttle() {
        open(clipProject());
        page->seek(3);
        QTest::keyClick(page, Qt::Key_L);
        QCOMPARE(page->playRate(), 1.0);
        QVERIFY(page->state().playing);
        QTest::keyClick(page, Qt::Key_L);
        QCOMPARE(page->playRate(), 2.0);
        const double from = page->state().playhead;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(spinUntil([&] { return page->state().playhead >= from + 1; }, 5000));
        const double speed = (page->state().playhead - from) / (clock.elapsed() / 1000.0);
        QVERIFY2(speed > 1.5 && speed <= 2.1, qPrintable(QString::number(speed)));
        QTest::keyClick(page, Qt::Key_K);
        QCOMPARE(page->playRate(), 0.0);
        QVERIFY(!page->state().playing);
        const double paused = page->state().playhead;
        QVERIFY(spinUntil(
            [&] { return std::abs(seconds(page->videoPlayer()->position()) - paused) < 0.1; },
            5000));

        // Back to the start: over the cut from 1 s to 2 s, then stopped at the origin.
        QTest::keyClick(page, Qt::Key_J);
        QTest::keyClick(page, Qt::Key_J);
        QCOMPARE(page->playRate(), -2.0);
        std::vector<double> seen;
        QVERIFY(spinUntil(
            [&] {
                seen.push_back(page->state().playhead);
                return !page->state().playing;
            },
            10000));
        QCOMPARE(page->state().playhead, 0.0);
        QVERIFY(
            std::none_of(seen.begin(), seen.end(), [](double t) { return t >= 1.0 && t < 2.0; }));
        QVERIFY(std::is_sorted(seen.rbegin(), seen.rend()));
    }

    // Playing past the right edge turns the view's page; the ruler stays on top of the rows
    // scrolled into view and takes taps there; Shift + wheel scrolls sideways while the rows
    // overflow; compact rows fit twenty sounds in the same view.
    void theViewFollowsAndTheRulerStays() {
        EditProject p = clipProject();
        for (int i = 0; i < 19; ++i)
            p.audio.push_back(track(p.nextId(), TrackKind::audio, clip, 6, 0));
        open(p);
        QScrollArea* scroll = page->timelineScroll();
        QScrollBar* across = scroll->horizontalScrollBar();
        QScrollBar* down = scroll->verticalScrollBar();
        QVERIFY(down->maximum() > 0);
        page->setZoom(160);
        across->setValue(0);
        page->seek(4);
        page->play();
        QVERIFY(spinUntil([&] { return across->value() > 0; }, 5000));
        const double x = page->state().geometry().xOf(page->state().playhead) - across->value();
        QVERIFY2(x >= 0 && x < scroll->viewport()->width(), qPrintable(QString::number(x)));
        page->stop();

        down->setValue(300);
        QCOMPARE(page->timeline()->rulerTop(), 300);
        click(page->timeline(), QPointF(96 + 160 * 2.5, 300 + 10));
        QCOMPARE(page->state().playhead, 2.5);

        across->setValue(0);
        QWheelEvent wheel(QPointF(200, 100), scroll->viewport()->mapToGlobal(QPoint(200, 100)), {},
                          QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QCOMPARE(across->value(), 120);
        QCOMPARE(down->value(), 300);

        QTest::mouseClick(page->compactButton(), Qt::LeftButton);
        QVERIFY(page->state().compact);
        QCOMPARE(page->state().rowCount(), 21);
        QCOMPARE(down->maximum(), 0);
    }

    // The blocks show their media, made in the background: a video red then blue shows red
    // frames along its first half and blue along its second; a sound loud then silent shows
    // its wave over its first half only, a WAV read as it is and an MP3 through ffmpeg alike.
    // A copy of the video under another name draws from what was kept: no frame is made again.
    void blocksShowTheirFramesAndWaves() {
        const QString redBlue = dir + "/red-blue.mp4";
        QVERIFY(orvane::testing::runFfmpeg({"-f", "lavfi", "-i", "color=red:s=160x90:d=3:r=10",
                                            "-f", "lavfi", "-i", "color=blue:s=160x90:d=3:r=10",
                                            "-filter_complex", "[0][1]concat=n=2:v=1", "-pix_fmt",
                                            "yuv420p", "-y", redBlue}));
        const QString wav = dir + "/loud-quiet.wav", mp3 = dir + "/loud-quiet.mp3";
        for (const QString& sound : {wav, mp3})
            QVERIFY(orvane::testing::runFfmpeg(
                {"-f", "lavfi", "-i", "sine=f=300:d=4,volume='if(lt(t,2),8,0)':eval=frame", "-ac",
                 "2", "-y", sound}));
        auto project = [&](const QString& video) {
            EditProject p;
            p.video = track(p.nextId(), TrackKind::video, video, 6);
            p.audio.push_back(track(p.nextId(), TrackKind::audio, wav, 4));
            p.audio.push_back(track(p.nextId(), TrackKind::audio, mp3, 4));
            return p;
        };
        const auto lightness = [](const QImage& shot, double x, double y) {
            return shot.pixelColor(int(x), int(y)).lightness();
        };
        // The frames and the waves are all there.
        const auto drawn = [&] {
            const QImage shot = page->timeline()->grab().toImage();
            const double top = 28 + 4 + 6;
            if (!isRed(shot.pixelColor(96 + 100, int(top))) ||
                !isBlue(shot.pixelColor(96 + 500, int(top))))
                return false;
            for (int row : {1, 2}) {
                const double above = 28 + row * 52 + 26 - 8; // right of the name's chip
                if (lightness(shot, 96 + 170, above) - lightness(shot, 96 + 300, above) < 40)
                    return false;
            }
            return true;
        };
        open(project(redBlue));
        page->setZoom(100);
        QVERIFY(spinUntil(drawn, 30000));
        QVERIFY(spinUntil([&] { return page->pictures()->idle(); }, 10000));
        const auto made = [] {
            int count = 0;
            QDirIterator it(TrackPictures::cacheFolder(), {"*.jpg"}, QDir::Files,
                            QDirIterator::Subdirectories);
            for (; it.hasNext(); it.next())
                ++count;
            return count;
        };
        const int frames = made();
        QVERIFY(frames >= 6);

        const QString copy = dir + "/copy.mp4";
        QFile::remove(copy);
        QVERIFY(QFile::copy(redBlue, copy));
        frame->navigator()->pop(page);
        QVERIFY(spinUntil([&] { return page == nullptr || !page->isVisible(); }));
        frame->navigator()->pushRoute([this] { return page = new MediaEditPage("null"); });
        QVERIFY(spinUntil([&] { return page && page->isVisible(); }));
        open(project(copy));
        page->setZoom(100);
        QVERIFY(spinUntil(drawn, 30000));
        QCOMPARE(made(), frames);
    }

    void zoomKeepsItsLimitsAndThePointersTime() {
        EditProject p = clipProject();
        // A 60 s sound makes the content wide enough to scroll; 6 s at 100 px per second would fit
        // into the window.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, clip, 60));
        open(p);
        page->zoomIn();
        // One step is a factor of 1.5: 40 becomes 60, and two steps out give 40 and then about
        // 26.7.
        QCOMPARE(page->state().pixelsPerSecond, 60.0);
        page->zoomOut();
        page->zoomOut();
        QVERIFY(qFuzzyCompare(page->state().pixelsPerSecond, 40.0 / 1.5));
        for (int i = 0; i < 20; ++i)
            page->zoomIn();
        // The steps stop at 160 instead of overshooting.
        QCOMPARE(page->state().pixelsPerSecond, 160.0);
        // The longest track sets the scale: its 60 s must fit into the width less 128 px.
        page->zoomToFit();
        QVERIFY(
            qFuzzyCompare(page->state().pixelsPerSecond, (page->state().timelineWidth - 128) / 60));

        // Ctrl + wheel zooms around the pointer: the time under it stays under it.
        page->setZoom(100);
        QScrollArea* scroll = page->timelineScroll();
        scroll->horizontalScrollBar()->setValue(200);
        // A point in the viewport; adding the scroll value gives the position on the canvas. Here
        // 200 + 300 = 500 is (500 - 96) / 100 = 4.04 s.
        const QPointF at(300, 60);
        const double before =
            page->state().geometry().timeAt(scroll->horizontalScrollBar()->value() + at.x());
        // A turn of -120 is one notch down, so this zooms out by one step.
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QVERIFY(qFuzzyCompare(page->state().pixelsPerSecond, 100 / 1.5));
        const double after =
            page->state().geometry().timeAt(scroll->horizontalScrollBar()->value() + at.x());
        // Scroll bars hold whole pixels. At 66.7 px per second 4.04 s lies near x = 365.3, which
        // asks for a scroll of 65.3, so the time can't match exactly and a small tolerance is
        // needed.
        QVERIFY2(std::abs(after - before) < 0.05,
                 qPrintable(QString("%1 %2").arg(before).arg(after)));
    }

    void playingJumpsOverACutAndRestartsEveryPlayer() {
        open(clipProject());
        QVERIFY(page->state().videoReady);
        const TrackPtr sound = page->state().project().audio[0];
        page->seek(0.5);
        page->play();
        QVERIFY(spinUntil([&] { return soundPlays(sound); }, 10000));
        std::vector<double> seen;
        QVERIFY(spinUntil(
            [&] {
                seen.push_back(page->state().playhead);
                return page->state().playhead > 2.3;
            },
            10000));
        for (double t : seen)
            QVERIFY2(t < 1.0 || t >= 2.0, qPrintable(QString::number(t)));
        // Both players run again from past the cut.
        QVERIFY(spinUntil([&] { return page->videoPlayer()->isPlaying(); }, 5000));
        QVERIFY(seconds(page->videoPlayer()->position()) >= 1.95);
        QVERIFY(soundPlays(sound));
        QVERIFY(soundAt(sound) >= 1.95);
        QVERIFY(page->timeLabel()->text().endsWith(" / 0:06.0"));

        // Seeking while playing restarts every track there.
        page->seek(4.5);
        QVERIFY(page->state().playing);
        QVERIFY(spinUntil(
            [&] {
                return page->videoPlayer()->isPlaying() &&
                       seconds(page->videoPlayer()->position()) >= 4.4 && soundAt(sound) >= 4.4;
            },
            5000));
        // Space pauses every player.
        QTest::keyClick(page, Qt::Key_Space);
        QVERIFY(!page->state().playing);
        QVERIFY(!page->videoPlayer()->isPlaying() && !soundPlays(sound));
    }

    // Every sound track is opened in the page's one mixer as soon as it is on the timeline, a
    // WAV as it is and any other sound through ffmpeg; Play starts them all, and a repeated
    // sound starts its file again where it ends.
    void everySoundPlaysThroughTheOneMixer() {
        const QString beep = orvane::testing::makeTone(dir, "beep.wav", 1.0);
        const QString tune = orvane::testing::makeTone(dir, "tune.m4a", 5.0, 2, 44100, 660);
        EditProject p = clipProject();
        p.cuts.clear();
        p.audio.push_back(track(p.nextId(), TrackKind::audio, beep, 1, 0));
        p.audio.back()->extendedTo = 3;
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tune, 5, 0));
        open(p);
        SoundMixer* mixer = page->mixer();
        QVERIFY(spinUntil([&] { return mixer->sourceCount() == 3; }, 20000));
        QCOMPARE(mixer->playingCount(), std::size_t(0));
        page->play();
        QVERIFY(spinUntil([&] { return mixer->playingCount() == 3; }, 5000));
        const TrackPtr repeated = page->state().project().audio[1];
        QVERIFY(spinUntil([&] { return page->state().playhead >= 1.4; }, 5000));
        QVERIFY(spinUntil(
            [&] {
                return soundPlays(repeated) &&
                       std::abs(soundAt(repeated) -
                                soundPosition(*repeated, page->state().playhead)) < 0.1;
            },
            2000));
        page->stop();
        QCOMPARE(mixer->playingCount(), std::size_t(0));
        // A removed sound's source closes with it.
        page->selectTrack(page->state().project().audio[2]);
        page->removeSelected();
        QCOMPARE(mixer->sourceCount(), std::size_t(2));
    }

    void pictureAndSoundsStayOnThePlayheadWhilePlaying() {
        // A song from the origin, the video and its own sound from 0.5 s: one sound starts with
        // playback, the others join while it runs.
        const QString tone = orvane::testing::makeTone(dir, "song.m4a", 5.0);
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, clip, 6, 0.5);
        p.addVideoSound(*p.video);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 5, 0));
        // Every player starts afresh past a cut.
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{2, 2.5}));
        open(p);
        QVERIFY(page->state().videoReady);
        const TrackPtr video = page->state().project().video;
        page->seek(0);
        page->play();
        std::map<qint64, Drift> drift;
        // A player that has just begun to run is realigned at the next tick: it is looked at
        // from its second tick running.
        std::set<qint64> running;
        auto look = [&](qint64 id, bool runs, double offset) {
            if (runs && running.contains(id))
                drift[id].offsets.push_back(offset);
            if (runs)
                running.insert(id);
            else
                running.erase(id);
        };
        double last = -1;
        QVERIFY(spinUntil(
            [&] {
                const double t = page->state().playhead;
                // Right after a tick the playhead is the clock's time.
                if (t != last) {
                    last = t;
                    platform::VideoPlayer* v = page->videoPlayer();
                    look(video->id, v->isRunning() && isInside(*video, t),
                         seconds(v->runningPosition()) - (t - video->start));
                    for (const TrackPtr& s : page->state().project().audio) {
                        look(s->id, soundPlays(s), soundAt(s) - soundPosition(*s, t));
                    }
                }
                return t > 4 || !page->state().playing;
            },
            15000));
        page->stop();
        QCOMPARE(drift.size(), size_t(3));
        for (const auto& [id, d] : drift)
            qInfo().noquote() << (id == video->id ? "picture:" : "sound:") << d.text();
            // Within a frame (40 ms) of the playhead, and the few milliseconds this loop looks
            // after a tick; nine ticks in ten within two frames, as a machine running many tests
            // beside this one delays some of its looks; a build with the address sanitizer runs
            // everything several times slower, the players' threads included.
#ifdef __SANITIZE_ADDRESS__
        constexpr double slack = 4;
#else
        constexpr double slack = 1;
#endif
        for (const auto& [id, d] : drift) {
            QVERIFY2(d.offsets.size() > 40, qPrintable(d.text()));
            QVERIFY2(d.median() <= 0.040 * slack, qPrintable(d.text()));
            QVERIFY2(d.mostly() <= 0.080 * slack, qPrintable(d.text()));
        }
    }

    // The preview and the export, side by side at one time: the preview's picture rectangle
    // scaled to the export's frame must show the same thing.
    void thePreviewShowsWhatTheExportMakes_data() {
        QTest::addColumn<QString>("overlay"); // "", "logo" or "photo"
        QTest::addColumn<bool>("cropped");
        QTest::addColumn<double>("videoStart");
        QTest::addColumn<double>("time");
        QTest::newRow("wide logo") << "logo" << false << 0.0 << 0.5;
        QTest::newRow("photo turned by its EXIF orientation") << "photo" << false << 0.0 << 0.5;
        QTest::newRow("crop with a logo") << "logo" << true << 0.0 << 0.5;
        QTest::newRow("moved video is black before its start") << "" << false << 1.0 << 0.5;
    }
    void thePreviewShowsWhatTheExportMakes() {
        QFETCH(QString, overlay);
        QFETCH(bool, cropped);
        QFETCH(double, videoStart);
        QFETCH(double, time);
        // A still picture of four coloured quarters, so that frames match at any time and a
        // wrong crop or placement shows.
        const QString quarters = dir + "/quarters.mp4";
        const QString logo = dir + "/logo-wide.png";
        const QString photo = dir + "/turned.jpg";
        if (!QFile::exists(quarters)) {
            QVERIFY(orvane::testing::runFfmpeg({"-f", "lavfi", "-i",
                                                // One argument, split to fit:
                                                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                                                "color=c=0x3060c0:s=160x90:d=3:r=25,"
                                                "drawbox=x=0:y=0:w=80:h=45:color=yellow:t=fill,"
                                                "drawbox=x=80:y=45:w=80:h=45:color=0x20a040:t=fill",
                                                "-c:v", "libx264", "-preset", "ultrafast",
                                                "-pix_fmt", "yuv420p", quarters}));
            QVERIFY(orvane::testing::runFfmpeg(
                {"-f", "lavfi", "-i", "color=c=red:s=80x40", "-frames:v", "1", logo}));
            // 80x40 red with a blue corner top left; upright (turned a quarter clockwise) it is
            // 40x80 with the blue corner top right.
            const QString flat = dir + "/flat.jpg";
            QVERIFY(orvane::testing::runFfmpeg(
                {"-f", "lavfi", "-i",
                 "color=c=red:s=80x40,drawbox=x=0:y=0:w=20:h=10:color=blue:t=fill", "-frames:v",
                 "1", "-q:v", "2", flat}));
            QFile in(flat);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QVERIFY(!orvane::testing::writeFile(dir, "turned.jpg", withOrientation(in.readAll(), 6))
                         .isEmpty());
        }
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, quarters, 3, videoStart);
        // A sound from the origin, so that a moved video starts after it.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, clip, 3, 0));
        if (!overlay.isEmpty()) {
            auto o = track(p.nextId(), TrackKind::video, overlay == "logo" ? logo : photo, 2, 0);
            o->isStill = true;
            o->layer = 1;
            p.overlays.push_back(o);
        }
        if (cropped)
            p.crop = CropRect{0.25, 0, 1, 0.8};

        const QString out = dir + "/export.mp4";
        const QString still = dir + "/export.png";
        QFile::remove(still);
        QString log;
        QVERIFY2(orvane::testing::runFfmpeg(
                     p.ffmpegArgs(out, false, {"-c:v", "libx264", "-preset", "ultrafast"}), &log),
                 qPrintable(log));
        QVERIFY(orvane::testing::runFfmpeg(
            {"-ss", QString::number(time), "-i", out, "-frames:v", "1", still}));
        const QImage exported = QImage(still).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!exported.isNull());

        open(p);
        QVERIFY(page->state().videoReady);
        page->seek(time);
        QVERIFY(spinUntil([&] { return !page->videoPlayer()->isSeeking(); }, 5000));
        QTest::qWait(100);
        MediaPreview* preview = page->preview();
        preview->repaint();
        const QRect shown = preview->shownPicture().toAlignedRect();
        QVERIFY(!shown.isEmpty());
        const QImage grabbed = preview->grab().toImage().copy(shown).scaled(
            exported.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage drawn = grabbed.convertToFormat(QImage::Format_RGB32);

        const double difference = meanDifference(drawn, exported);
        const int red = edgeGap(boxOf(drawn, isRed), boxOf(exported, isRed));
        const int blue = edgeGap(boxOf(drawn, isBlue), boxOf(exported, isBlue));
        const QString figures =
            QString("%1x%2 export: mean difference %3 of 255, red box edges %4 px, blue %5 px")
                .arg(exported.width())
                .arg(exported.height())
                .arg(difference, 0, 'f', 1)
                .arg(red)
                .arg(blue);
        qInfo().noquote() << figures;
        QVERIFY2(red <= 2 && blue <= 2, qPrintable(figures));
        QVERIFY2(difference < 8, qPrintable(figures));
    }

    void keysMoveThePlayhead() {
        open(clipProject());
        // An arrow moves 1 s, with Shift 5 s: 0, 1, 6, then back to 1. The second plain Left
        // further down would pass below zero and is held at 0.
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->state().playhead, 1.0);
        QTest::keyClick(page, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(page->state().playhead, 6.0); // stops at the end
        QTest::keyClick(page, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(page->state().playhead, 1.0);
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Left);
        QCOMPARE(page->state().playhead, 0.0);
        QTest::keyClick(page, Qt::Key_End);
        QCOMPARE(page->state().playhead, 6.0);
        QTest::keyClick(page, Qt::Key_Home);
        QCOMPARE(page->state().playhead, 0.0);
        // A tap on the ruler seeks.
        click(page->timeline(), QPointF(96 + 40 * 2.5, 10));
        QCOMPARE(page->state().playhead, 2.5);
        // The playhead changes at once but the player follows later. Exact equality works because
        // 2500 ms divided by 1000 is exactly 2.5.
        QVERIFY(spinUntil([&] { return seconds(page->videoPlayer()->position()) == 2.5; }));
    }

    void cropModeKeepsOnlyARealCrop() {
        EditProject p = clipProject();
        p.crop = CropRect{0.1, 0.1, 0.9, 0.9};
        open(p);
        QTest::mouseClick(page->bottomButton("Crop"), Qt::LeftButton);
        QVERIFY(page->state().cropping);
        QCOMPARE(page->preview()->height(), MediaPreview::croppingHeight);
        QVERIFY(page->preview()->cropOverlay()->isVisible());
        QCOMPARE(page->state().cropRect, (CropRect{0.1, 0.1, 0.9, 0.9}));
        // Reset clears the stored crop at once.
        QTest::mouseClick(page->preview()->resetButton(), Qt::LeftButton);
        QVERIFY(!page->state().project().crop);
        QCOMPARE(page->state().cropRect, CropRect{});
        // Done without a move leaves no crop.
        page->preview()->doneButton()->button()->click();
        QVERIFY(!page->state().cropping && !page->state().project().crop);
        QCOMPARE(page->preview()->height(), MediaPreview::normalHeight);
        // A moved corner is kept on Done.
        page->toggleCrop();
        page->setCropRect({0, 0.2, 1, 1});
        page->finishCrop();
        QCOMPARE(page->state().project().crop, (CropRect{0, 0.2, 1, 1}));
        QVERIFY(page->state().unsaved);
    }

    void aVideoWithoutPictureStillPlaysItsSound() {
        // The "video" holds a sound only: no picture player can start on it.
        const QString soundOnly = orvane::testing::makeTone(dir, "tone.mp4", 3.0);
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, soundOnly, 3);
        p.addVideoSound(*p.video);
        auto broken = track(p.nextId(), TrackKind::video, dir + "/missing.png", 3);
        broken->layer = 1;
        p.overlays.push_back(broken);
        open(p);
        QVERIFY(spinUntil([&] { return !page->preview()->message().isEmpty(); }, 10000));
        QCOMPARE(page->preview()->message(),
                 QString("No preview picture on this device; saving still works."));
        page->play();
        const TrackPtr sound = page->state().project().audio[0];
        QVERIFY(spinUntil([&] { return soundPlays(sound); }, 10000));
        // The overlay that cannot be read draws nothing over the message.
        const QImage shot = page->preview()->grab().toImage();
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::black));
        page->stop();
    }

    void aStillThatCannotBeReadShowsABrokenPicture() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, dir + "/gone.png", 3);
        p.video->isStill = true;
        open(p);
        // A still uses no video player, so the message about a missing preview must not appear;
        // the failure shows as a null picture instead.
        QCOMPARE(page->preview()->message(), QString());
        QVERIFY(page->preview()->picture(p.video->path).isNull());
        // A still in crop mode only makes the preview taller; Crop turns it off again.
        page->toggleCrop();
        QCOMPARE(page->preview()->height(), MediaPreview::croppingHeight);
        // The bar stays hidden here, so crop mode has to be left through toggleCrop and not
        // through Done.
        QVERIFY(!page->preview()->cropBar()->isVisible());
        page->toggleCrop();
        QVERIFY(!page->state().cropping);
    }

    void hugeProjectsOpenScrollAndZoom() {
        EditProject p;
        auto longVideo = track(p.nextId(), TrackKind::video, dir + "/ten-hours.mp4", 36000);
        p.video = longVideo;
        p.video->isStill = true; // no player: only the layout is under test here
        // Starts are 0.5 s apart, so the last sound runs from 99 to 105 s and many of them
        // overlap.
        for (int i = 0; i < 199; ++i)
            p.audio.push_back(track(p.nextId(), TrackKind::audio, clip, 6, i * 0.5));
        // Start equals end, so layout and painting must cope with a section that has no width.
        p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{5, 5})); // zero length
        QElapsedTimer timer;
        timer.start();
        open(p);
        for (int i = 0; i < 10; ++i)
            page->zoomIn();
        // Ten steps reach the limit of 160 px per second, where 36000 s are 5.76 million px. This
        // value therefore lies inside the content, at more than five hours.
        page->timelineScroll()->horizontalScrollBar()->setValue(3'000'000);
        page->timelineScroll()->verticalScrollBar()->setValue(5000);
        // Paints right now instead of on a later event, so the cost falls inside the measured
        // time.
        page->timeline()->repaint();
        page->zoomToFit();
        page->timeline()->repaint();
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // One row for the video and 199 for the sounds; the cut takes no row of its own.
        QCOMPARE(page->state().rowCount(), 200);
        QVERIFY(page->timeline()->width() > 0);
    }
};

// Supplies a main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MediaEditPageTest)
#include "media_edit_page_test.moc"
