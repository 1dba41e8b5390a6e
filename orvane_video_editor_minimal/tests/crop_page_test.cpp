/*
 * Drives a real CropPage inside a shown AppFrame with simulated mouse input and checks the chosen
 * rectangle, the answer handed to the opener and the shared player's state. For each test init()
 * builds a fresh player and frame with one plain root page, and open() then pushes the crop page
 * over it and keeps the coming result in `answer`. The tests drag in pixels through at() and
 * drag(), press a button, and wait with closed() until the coroutine has written the answer.
 * open() must come first, since the other helpers use the `page` and `answer` it sets.
 */
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/nav_history.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_minimal/crop_page.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using edit::CropRect;
using video::CropPage;
using video::CropResult;

// Data columns hold their values by meta-type, so the types used in addColumn and QFETCH are
// declared here, at global scope and before their first use.
Q_DECLARE_METATYPE(orvane::edit::CropRect)
Q_DECLARE_METATYPE(std::optional<orvane::edit::CropRect>)

namespace {

// Compares with a tolerance because the edges come out of sums of fractions: 0.1 + 0.8 need not
// equal 0.9 to the last bit.
bool same(const CropRect& a, const CropRect& b, double tolerance = 1e-9) {
    return std::abs(a.left - b.left) < tolerance && std::abs(a.top - b.top) < tolerance &&
           std::abs(a.right - b.right) < tolerance && std::abs(a.bottom - b.bottom) < tolerance;
}

// A QByteArray, because QVERIFY2 takes its message as a const char*, to which it converts
// directly.
QByteArray text(const std::optional<CropRect>& r) {
    if (!r)
        return "none";
    return QByteArray("(") + QByteArray::number(r->left) + ", " + QByteArray::number(r->top) +
           ", " + QByteArray::number(r->right) + ", " + QByteArray::number(r->bottom) + ")";
}

// What the opener got back: empty while the page is open.
using Answer = std::shared_ptr<std::optional<std::optional<CropResult>>>;

} // namespace

// `dir` is declared before `player`, so the folder with the clip is removed only after the player
// reading it is gone.
class CropPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString video;
    std::unique_ptr<platform::VideoPlayer> player;
    std::unique_ptr<ui::AppFrame> frame;
    // The frame's navigator holds the page, not the test; this pointer turns null once the page is
    // destroyed, which a test below waits for.
    QPointer<CropPage> page;
    Answer answer;

    void open(std::optional<CropRect> crop, video::PictureShape shape = {}) {
        // A new holder for each opening, shared with the coroutine, so a late answer from an
        // earlier page cannot land in this one.
        answer = std::make_shared<std::optional<std::optional<CropResult>>>();
        QWidget* opener = frame->navigator()->topPage();
        // The lambda captures nothing and takes everything as parameters: those are copied into
        // the coroutine's frame, while captures would die with the temporary lambda at the end of
        // this statement. The task starts running at once, so the page is already pushed when the
        // call returns.
        [](QWidget* context, platform::VideoPlayer* p, double aspect, video::PictureShape s,
           std::optional<CropRect> c, Answer out) -> QCoro::Task<> {
            auto task = CropPage::open(context, p, aspect, s, c);
            *out = co_await std::move(task);
        }(opener, player.get(), player->aspectRatio(), shape, crop, answer);
        page = qobject_cast<CropPage*>(frame->navigator()->topPage());
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // at() measures the crop area, so events still pending after the push get a turn before a
        // test reads sizes.
        QTest::qWait(1);
    }
    bool closed() {
        // The answer is written when the coroutine resumes, which may need the event loop, so a
        // click alone does not guarantee it.
        return orvane::testing::spinUntil([&] { return answer->has_value(); });
    }

    // Where a point given as fractions of the picture lies in the crop area.
    QPoint at(double fx, double fy) const {
        const QSize box = page->cropArea()->size();
        return QPoint(qRound(fx * box.width()), qRound(fy * box.height()));
    }
    void drag(QPoint from, QPoint by) {
        QWidget* area = page->cropArea();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        // Four moves, so the page sees a real drag and not one jump. Positions are counted from
        // the start, so rounding does not add up: 10 pixels give 3, 5, 8 and 10, and the last move
        // lands exactly on the release point.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(area, from + by * i / 4);
        QTest::mouseRelease(area, Qt::LeftButton, {}, from + by);
    }

private slots:
    void initTestCase() {
        ui::Theme::instance().install();
        video = orvane::testing::makeVideo(dir.path(), "clip.mp4", 2.0, false, 320, 180, 25);
        QVERIFY(!video.isEmpty());
    }
    void init() {
        ui::NavHistory::instance().clear();
        platform::PlayerOptions options;
        options.sound = false;
        // No sound device is needed on the machine that runs the tests.
        options.audioOutput = "null";
        player = std::make_unique<platform::VideoPlayer>(options);
        player->open(video);
        // open() reads the player's aspect ratio for the page, so the player has to be ready
        // before any test starts.
        orvane::testing::await(player->initialise());
        frame = std::make_unique<ui::AppFrame>();
        frame->navigator()->addObserver(&ui::NavHistory::instance());
        // The root page is the opener, and what remains at depth 1 after the crop page has closed.
        frame->navigator()->pushRoute([] { return new QWidget; }, {"/"}, ui::RouteKind::other);
        frame->resize(800, 600);
        frame->show();
    }
    void cleanup() {
        // The frame goes first, so its pages are gone before the player they may still point to.
        frame.reset();
        player.reset();
    }

    // The rows start from the default crop, which spans 0.1 to 0.9 both ways. 2000 pixels is more
    // than the 800 by 600 frame, so such a drag always runs into a limit. Moving the box right is
    // cut to a shift of 0.1, giving 0.2 to 1.0; a corner stops 0.1 from the opposite one, so the
    // top-left ends at 0.9 - 0.1 = 0.8.
    void dragsTheBoxAndItsCorners_data() {
        QTest::addColumn<QPointF>("from"); // fractions of the picture
        QTest::addColumn<QPoint>("by");    // pixels
        QTest::addColumn<CropRect>("expected");
        QTest::newRow("the box against the right edge keeps its size")
            << QPointF(0.5, 0.5) << QPoint(2000, 0) << CropRect{0.2, 0.1, 1.0, 0.9};
        QTest::newRow("the box into the top-left corner")
            << QPointF(0.3, 0.6) << QPoint(-2000, -2000) << CropRect{0, 0, 0.8, 0.8};
        QTest::newRow("the top-left corner past the bottom-right one stops 0.1 short")
            << QPointF(0.1, 0.1) << QPoint(2000, 2000) << CropRect{0.8, 0.8, 0.9, 0.9};
        QTest::newRow("the bottom-right corner out of the picture")
            << QPointF(0.9, 0.9) << QPoint(2000, 2000) << CropRect{0.1, 0.1, 1, 1};
        QTest::newRow("the top-right corner past the bottom-left one")
            << QPointF(0.9, 0.1) << QPoint(-2000, 2000) << CropRect{0.1, 0.8, 0.2, 0.9};
        QTest::newRow("far outside the box and its corners nothing moves")
            << QPointF(0.005, 0.5) << QPoint(300, 0) << edit::defaultCrop;
    }
    void dragsTheBoxAndItsCorners() {
        QFETCH(QPointF, from);
        QFETCH(QPoint, by);
        QFETCH(CropRect, expected);
        open(std::nullopt);
        drag(at(from.x(), from.y()), by);
        QVERIFY2(same(page->state().rect, expected), text(page->state().rect));
        // Releasing the button must let go of the grip, or later moves would go on dragging.
        QVERIFY(!page->state().grip);

        QTest::mouseClick(page->okButton()->button(), Qt::LeftButton);
        QVERIFY(closed());
        // Checked before the rectangle is read: an empty result here would mean the page was
        // cancelled.
        QVERIFY(answer->value().has_value());
        QVERIFY2(same(*answer->value()->rect, expected), text(answer->value()->rect));
    }

    void aDragMovesByTheDraggedShare() {
        open(CropRect{0.2, 0.2, 0.6, 0.6});
        const QSize box = page->cropArea()->size();
        // Starts in the middle of the box, away from its corners, and is short enough to stay off
        // the picture's edges. In an area 400 pixels wide, 40 pixels would be 0.1, taking the left
        // edge from 0.2 to 0.3.
        drag(at(0.4, 0.4), QPoint(40, -20));
        const double fx = 40.0 / box.width();
        const double fy = -20.0 / box.height();
        QVERIFY2(same(page->state().rect, CropRect{0.2 + fx, 0.2 + fy, 0.6 + fx, 0.6 + fy}),
                 text(page->state().rect));
        // The picture box has the picture's shape, inset in the space between bar and controls.
        QVERIFY(std::abs(double(box.width()) / box.height() - player->aspectRatio()) < 0.01);
    }

    void theButtonsCloseThePage_data() {
        QTest::addColumn<std::optional<CropRect>>("crop");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hasResult");
        // Compared only when a result is expected, and replaced in the OK rows by the box as
        // dragged.
        QTest::addColumn<std::optional<CropRect>>("rect");
        const std::optional<CropRect> none;
        const std::optional<CropRect> chosen = CropRect{0.2, 0.3, 0.7, 0.8};
        QTest::newRow("OK without a crop gives the starting box")
            << none << "OK" << true << std::optional(edit::defaultCrop);
        QTest::newRow("OK keeps the crop") << chosen << "OK" << true << chosen;
        QTest::newRow("Remove crop") << chosen << "Remove crop" << true << none;
        QTest::newRow("Cancel") << chosen << "Cancel" << false << none;
        QTest::newRow("Back") << chosen << "Back" << false << none;
    }
    void theButtonsCloseThePage() {
        QFETCH(std::optional<CropRect>, crop);
        QFETCH(QString, button);
        QFETCH(bool, hasResult);
        QFETCH(std::optional<CropRect>, rect);
        open(crop);
        QCOMPARE(page->removeButton()->isEnabled(), crop.has_value());
        QVERIFY2(same(page->state().rect, crop.value_or(edit::defaultCrop)),
                 text(page->state().rect));
        // A drag first: leaving without a result must not hand it over.
        drag(at(0.5, 0.5), QPoint(10, 10));
        // Read before the click, since the drag has moved the box and the page may be gone
        // afterwards.
        if (button == "OK")
            rect = page->state().rect;
        QAbstractButton* b = button == "OK"            ? page->okButton()->button()
                             : button == "Remove crop" ? page->removeButton()
                             : button == "Cancel"      ? page->cancelButton()
                                                       : nullptr;
        // Back has no member on the page, so it is found through the navigation buttons in the
        // page's bar.
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
        else
            QTest::mouseClick(page->findChild<ui::NavButtons*>()->backButton(), Qt::LeftButton);
        QVERIFY(closed());
        QCOMPARE(answer->value().has_value(), hasResult);
        if (hasResult)
            QVERIFY2(rect.has_value() == answer->value()->rect.has_value() &&
                         (!rect || same(*rect, *answer->value()->rect)),
                     text(answer->value()->rect));
        QCOMPARE(frame->navigator()->depth(), 1);
    }

    void removeCropIsDisabledWithoutACrop() {
        open(std::nullopt);
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        // Gives a wrongly accepted click time to close the page before the answer is checked.
        QTest::qWait(10);
        QVERIFY(!answer->has_value());
        QVERIFY(page);
    }

    void playsAndPausesTheSharedPlayer() {
        open(std::nullopt, video::PictureShape{true, 1});
        QVERIFY(page->view()->mirrored());
        QCOMPARE(page->view()->quarterTurns(), 1);
        QCOMPARE(page->scrubber()->player(), player.get());
        QVERIFY(!page->scrubber()->isLight());
        QToolButton* play = page->playButton();
        QCOMPARE(play->toolTip(), QString("Play"));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(player->isPlaying());
        QCOMPARE(play->toolTip(), QString("Pause"));
        // The button follows the player, whoever pauses it.
        player->pause();
        QCOMPARE(play->toolTip(), QString("Play"));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(player->isPlaying());

        // Leaving pauses the player, which stays the opener's.
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        QVERIFY(closed());
        QVERIFY(!player->isPlaying());
        QVERIFY(player->isInitialised());
        // Playing on later is not followed by the page that went away.
        player->play();
        // The answer can arrive while the page object still exists, so the player is kept playing
        // until the page is really destroyed.
        QVERIFY(orvane::testing::spinUntil([&] { return !page; }));
        player->pause();
    }

    void showsThePictureDimmedOutsideTheBox() {
        open(CropRect{0.25, 0.25, 0.75, 0.75});
        QVERIFY(orvane::testing::spinUntil([&] { return !player->currentFrame().isNull(); }));
        QTest::qWait(50);
        // The view alone gives the undimmed picture; the picture box is grabbed with its children,
        // so the crop drawing is included.
        const QImage plain = page->view()->grab().toImage();
        const QImage shown = page->pictureBox()->grab().toImage();
        const QPoint outside = at(0.1, 0.5);
        const QPoint inside = at(0.5, 0.4);
        // A nearly black pixel could not show the dimming. One of lightness 100 must fall below 60
        // in the next check.
        QVERIFY(plain.pixelColor(outside).lightness() > 40);
        QVERIFY(shown.pixelColor(outside).lightness() <
                plain.pixelColor(outside).lightness() * 0.6);
        QCOMPARE(shown.pixelColor(inside), plain.pixelColor(inside));
    }

    void aPlayerReleasedUnderThePageIsSafe() {
        open(CropRect{0.2, 0.2, 0.8, 0.8});
        // The page holds the player in a QPointer, which is null from here on; play, drag and OK
        // must all cope, and OK still gives a result.
        player.reset();
        QTest::mouseClick(page->playButton(), Qt::LeftButton);
        drag(at(0.5, 0.5), QPoint(5, 5));
        QTest::mouseClick(page->okButton()->button(), Qt::LeftButton);
        QVERIFY(closed());
        QVERIFY(answer->value().has_value());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included after it.
QTEST_MAIN(CropPageTest)
#include "crop_page_test.moc"
