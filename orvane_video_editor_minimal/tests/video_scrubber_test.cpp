/*
 * Tests the seek bar against a real player: a drag from press to release, a bar whose player has
 * no length or has gone away, and the colours drawn in each theme. initTestCase() makes one short
 * clip, player() opens it anew for each case, and show() fixes the width so that xFor() can turn a
 * time into the pixel to press or to sample.
 */
#include "orvane_ui/theme.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/video_player/video_player.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using orvane::platform::PlayerOptions;
using orvane::platform::VideoPlayer;
using orvane::ui::Theme;
using orvane::video::VideoScrubber;

namespace {

// Allows a difference of 4 per channel, so 250 matches 254 but not 255; a grabbed pixel need not
// hold the exact theme colour.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
}

} // namespace

class VideoScrubberWidgetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString video;

    // Without initialise() the player has a file but no length yet, which is the state the
    // disabled bar is tested in.
    std::unique_ptr<VideoPlayer> player(bool initialise = true) {
        PlayerOptions options;
        options.sound = false;
        options.audioOutput = "null";
        auto p = std::make_unique<VideoPlayer>(options);
        p->open(video);
        if (initialise)
            orvane::testing::await(p->initialise());
        return p;
    }

    // A scrubber 316 px wide: its track runs from x 16 to x 300.
    static void show(VideoScrubber& s) {
        s.resize(316, s.sizeHint().height());
        s.show();
        // A failed QVERIFY here leaves only show(); the calling test runs on, already marked as
        // failed.
        QVERIFY(QTest::qWaitForWindowExposed(&s));
    }
    static int xFor(const VideoScrubber& s, double ms) {
        // With a maximum of 2000 ms, 500 ms gives x 87 and 1000 ms gives x 158. One pixel is then
        // about 7 ms, which the 10 ms tolerances below allow for.
        return qRound(16 + 284 * ms / s.layout().maximum);
    }

private slots:
    void initTestCase() {
        Theme::instance().install();
        video = orvane::testing::makeVideo(dir.path(), "clip.mp4", 2.0, false, 160, 90, 25);
        QVERIFY(!video.isEmpty());
    }

    void aDragShowsItsValueAndEndsWhereReleased() {
        auto p = player();
        VideoScrubber s(p.get(), false);
        show(s);
        QCOMPARE(s.layout().maximum, double(p->length().count()));

        QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(xFor(s, 500), 18));
        QVERIFY(s.layout().dragging);
        QVERIFY(!p->isSeeking()); // the press alone seeks nothing
        QVERIFY(std::abs(s.layout().value - 500) < 10);
        QCOMPARE(p->position(), 0ms);

        // The first move seeks; one right after it waits its turn, while the slider follows.
        QTest::mouseMove(&s, QPoint(xFor(s, 1000), 18));
        QVERIFY(std::abs(p->position().count() - 1000) < 10);
        QTest::mouseMove(&s, QPoint(xFor(s, 1500), 18));
        QVERIFY(std::abs(s.layout().value - 1500) < 10);
        QVERIFY(std::abs(p->position().count() - 1000) < 10);
        QCOMPARE(s.leftText(), QString("0:01"));

        // Released within 150 ms of that seek: it still seeks to where it ended.
        const QPoint end(xFor(s, 1750), 18);
        // The pixel is rounded, so it stands for a slightly different time than 1750 ms; the
        // expected end is worked back from the pixel.
        const double endValue =
            orvane::edit::ScrubberMetrics::valueAt(end.x(), s.width(), s.layout().maximum);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, end);
        QVERIFY(!s.layout().dragging);
        QVERIFY(orvane::testing::spinUntil([&] { return !p->isSeeking(); }));
        QCOMPARE(p->position().count(), std::llround(endValue));
        QCOMPARE(s.layout().value, double(std::llround(endValue)));
    }

    void aPlayerWithoutLengthGivesADisabledBar() {
        auto p = player(false);
        VideoScrubber s(p.get(), true);
        show(s);
        QVERIFY(!s.layout().enabled);
        QCOMPARE(s.layout().value, 0.0);
        QCOMPARE(s.leftText(), QString("0:00"));
        QCOMPARE(s.rightText(), QString("0:00"));
        QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(150, 18));
        QVERIFY(!s.layout().dragging);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(150, 18));

        // The player going away under it leaves the same empty bar.
        auto shown = player();
        VideoScrubber follower(shown.get(), false);
        show(follower);
        QVERIFY(follower.layout().enabled);
        // The scrubber outlives its player here, and repaint() makes it paint at once with no
        // player behind it.
        shown.reset();
        follower.repaint();
        QVERIFY(!follower.layout().enabled);
        QTest::mousePress(&follower, Qt::LeftButton, {}, QPoint(150, 18));
        QTest::mouseRelease(&follower, Qt::LeftButton, {}, QPoint(150, 18));
    }

    void coloursComeFromTheTheme_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("darkTheme");
        QTest::newRow("light page, light theme") << true << false;
        QTest::newRow("light page, dark theme") << true << true;
        QTest::newRow("picture on black, light theme") << false << false;
        QTest::newRow("picture on black, dark theme") << false << true;
    }
    void coloursComeFromTheTheme() {
        QFETCH(bool, light);
        QFETCH(bool, darkTheme);
        Theme::instance().setDark(darkTheme);
        auto p = player();
        // About half of the clip counts as played, so x 40 lies left of the thumb and x 260 right
        // of it.
        orvane::testing::await(p->seekTo(1000ms));
        VideoScrubber s(p.get(), light);
        show(s);
        const QImage image = s.grab().toImage();
        const auto& scheme = Theme::scheme();
        // On black the colours are fixed, white and red, whichever theme is on; on a light page
        // they follow the scheme.
        const QColor thumb = light ? scheme.primary : QColor(Qt::white);
        const QColor played = light ? scheme.primary : QColor(Qt::red);
        QVERIFY(near(image.pixelColor(xFor(s, 1000), 18), thumb));
        QVERIFY(near(image.pixelColor(40, 18), played));
        if (light)
            QVERIFY(near(image.pixelColor(260, 18), scheme.outlineVariant));
        // The theme is shared by the whole process, so it goes back to light for the next row.
        Theme::instance().setDark(false);
    }
};

QTEST_MAIN(VideoScrubberWidgetTest)
#include "video_scrubber_test.moc"
