/*
 * Tests how the notification bar times, shows, replaces and closes its banner, with time driven by
 * hand. The ticker factory is swapped before the first test, so countdowns made afterwards run on
 * a HandTicker and advance when a test calls turn(). A counted turn takes 250 ms off, which lets a
 * test name the exact tick on which a banner must go. The banner tests show a real AppFrame, whose
 * overlay holds the banner, and reach that banner through static functions of NotificationBar.
 */
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/countdown.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/overlay.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane::ui;

// Turned by hand: the test decides when 250 ms have passed.
class HandTicker : public Ticker {
public:
    // Tickers alive now, oldest first; the list does not own them. The constructor adds and the
    // destructor erases, so the last entry is the newest one still alive.
    static inline std::vector<HandTicker*> all;
    HandTicker() { all.push_back(this); }
    ~HandTicker() override { std::erase(all, this); }
    void start(int) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void turn() {
        if (m_active)
            emit ticked();
    }

private:
    bool m_active = false;
};

class NotificationBarTest : public QObject {
    Q_OBJECT

    static HandTicker* ticker() {
        // The newest ticker belongs to the banner shown last. Tests fetch it again for each turn
        // instead of keeping it, because a banner that closes may take its ticker along. Null
        // until a first ticker exists, so show a banner before calling turn().
        return HandTicker::all.empty() ? nullptr : HandTicker::all.back();
    }
    static QString secondsShown() {
        auto* banner = qobject_cast<OverlayBanner*>(NotificationBar::shownBanner());
        return banner ? banner->countdown()->clock().text() : QString();
    }

private slots:
    void initTestCase() {
        Ticker::setFactory([] { return std::make_unique<HandTicker>(); });
    }

    // The rows fit 100 ms per character, held between 1000 and 4000: 5 characters would give 500
    // and are raised to 1000, 25 give 2500 unchanged, 60 would give 6000 and are cut to 4000.
    void timeFor_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("ms");
        QTest::newRow("5 characters") << 5 << 1000;
        QTest::newRow("25 characters") << 25 << 2500;
        QTest::newRow("60 characters") << 60 << 4000;
    }
    void timeFor() {
        QFETCH(int, length);
        QFETCH(int, ms);
        QCOMPARE(NotificationBar::timeFor(QString(length, 'x')), ms);
    }

    // Seconds are expected rounded up: 2500 ms reads "3s", and the text changes on reaching
    // exactly 2000 and 1000.
    void countsDownInWholeSecondsAndEndsOnTheLastTick() {
        CountdownClock clock(2500);
        QStringList seen;
        int ticks = 0;
        QString last = clock.text();
        seen << last;
        // The call that returns true ends the loop before its body runs, so ticks counts the calls
        // that leave time over, and seen gets no entry for the end.
        while (!clock.tick()) {
            ++ticks;
            if (last != clock.text())
                seen << QString("%1@%2").arg(clock.text()).arg(clock.leftMs());
            last = clock.text();
        }
        QCOMPARE(seen, QStringList({"3s", "2s@2000", "1s@1000"}));
        QCOMPARE(ticks, 9); // 2250 ... 250 left; the tenth tick ends it
        QCOMPARE(clock.accessibleText(), QString("1 seconds left"));
        clock.setPaused(true);
        QCOMPARE(clock.accessibleText(), QString("Paused, 1 seconds left"));
    }

    void bannerPausesResumesAndGoesAway() {
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        const QString text(25, 'a'); // 2500 ms
        NotificationBar::show(&frame, text);
        QVERIFY(NotificationBar::shownBanner());
        QCOMPARE(secondsShown(), QString("3s"));
        for (int i = 0; i < 2; ++i)
            ticker()->turn();
        QCOMPARE(secondsShown(), QString("2s"));

        auto* banner = qobject_cast<OverlayBanner*>(NotificationBar::shownBanner());
        QTest::mouseClick(banner->countdown()->pauseButton(), Qt::LeftButton);
        QCOMPARE(banner->countdown()->pauseButton()->toolTip(), QString("Resume the countdown"));
        for (int i = 0; i < 100; ++i)
            ticker()->turn(); // nothing moves while paused
        QCOMPARE(banner->countdown()->clock().leftMs(), 2000);
        QTest::mouseClick(banner->countdown()->pauseButton(), Qt::LeftButton);
        // 2000 - 7 x 250 = 250, so the banner must still be there; one more turn reaches 0 and
        // takes it away.
        for (int i = 0; i < 7; ++i)
            ticker()->turn();
        QVERIFY(NotificationBar::shownBanner()); // 250 ms left
        ticker()->turn();
        QVERIFY(!NotificationBar::shownBanner());
        QVERIFY(NotificationBar::shownText().isEmpty());
    }

    void sameTextIsIgnoredAndAnotherReplacesIt() {
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        NotificationBar::show(&frame, "Saved to your videos.");
        QWidget* first = NotificationBar::shownBanner();
        ticker()->turn();
        ticker()->turn();
        // The text has 21 characters and so 2100 ms, of which two ticks took 500. Finding 1600
        // left shows that the repeated call neither built a new banner nor restarted the
        // countdown.
        NotificationBar::show(&frame, "Saved to your videos.");
        QCOMPARE(NotificationBar::shownBanner(), first);
        QCOMPARE(qobject_cast<OverlayBanner*>(first)->countdown()->clock().leftMs(), 2100 - 500);

        // A single overlay entry shows that the new banner replaced the old one instead of being
        // stacked on it. From here on first is compared as an address and no longer dereferenced.
        NotificationBar::show(&frame, "That did not work: no.");
        QVERIFY(NotificationBar::shownBanner() != first);
        QCOMPARE(frame.overlay()->entries().size(), size_t(1));

        auto* banner = qobject_cast<OverlayBanner*>(NotificationBar::shownBanner());
        QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
        QVERIFY(!NotificationBar::shownBanner());
    }

    // Minimising the window hides the banner; restoring it must let the countdown go on, but
    // not when the user had paused it.
    void countdownGoesOnAfterTheWindowIsShownAgain_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("running") << false;
        QTest::newRow("paused by the user") << true;
    }
    void countdownGoesOnAfterTheWindowIsShownAgain() {
        QFETCH(bool, paused);
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        NotificationBar::show(&frame, QString(25, 'b'));
        auto* banner = qobject_cast<OverlayBanner*>(NotificationBar::shownBanner());
        if (paused)
            banner->countdown()->togglePause();
        frame.hide();
        frame.show();
        // 25 characters give 2500 ms, so ten ticks use up the whole time: the running banner must
        // be gone and the paused one still shown.
        for (int i = 0; i < 10; ++i)
            ticker()->turn();
        QCOMPARE(NotificationBar::shownBanner() != nullptr, paused);
    }

    void anActionRunsAndClosesTheBanner() {
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        int ran = 0;
        NotificationBar::show(&frame, "Saved to your sounds: a.m4a.", "Show in folder",
                              [&] { ++ran; });
        auto* banner = qobject_cast<OverlayBanner*>(NotificationBar::shownBanner());
        QVERIFY(banner && banner->actionButton());
        QCOMPARE(banner->actionButton()->text(), QString("Show in folder"));
        QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
        QCOMPARE(ran, 1);
        QVERIFY(!NotificationBar::shownBanner());
    }

    // On a page with an app bar, the banner lies under the bar: its actions stay in reach and a
    // click on Done still reaches Done.
    void bannerLeavesTheAppBarsActionsFree() {
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        int done = 0;
        frame.navigator()->pushRoute([&done] {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            std::vector<BarItem> actions;
            actions.push_back(new OrvaneBarConfirm("Done", Icon::check, [&done] { ++done; }));
            column->addWidget(new OrvaneAppBar("Page", true, actions));
            column->addStretch(1);
            return page;
        });
        QTest::qWait(20);
        NotificationBar::show(&frame, "Saved to your sounds: a.m4a.");
        auto* banner = NotificationBar::shownBanner();
        QVERIFY(banner && banner->isVisible());
        auto* bar = frame.findChild<OrvaneAppBar*>();
        // The bar's box in frame coordinates. The banner's geometry is relative to its own parent,
        // so the comparisons below count on that parent sharing the frame's origin.
        const QRect barBox(bar->mapTo(&frame, QPoint()), bar->size());
        QVERIFY(!banner->geometry().intersects(barBox));
        QCOMPARE(banner->geometry().top(), barBox.bottom() + 1);
        auto* confirm = frame.findChild<OrvaneBarConfirm*>()->button();
        // childAt gives the topmost child at that point, so this fails if the banner covers Done.
        // The mouseClick below would not notice, as it sends its events straight to the widget it
        // is given.
        QCOMPARE(frame.childAt(confirm->mapTo(&frame, confirm->rect().center())), confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(done, 1);
    }

    void noOverlayNoBanner() {
        QWidget lonely;
        NotificationBar::show(&lonely, "Nobody sees this");
        QVERIFY(!NotificationBar::shownBanner());
    }
};

QTEST_MAIN(NotificationBarTest)
#include "notification_bar_test.moc"
