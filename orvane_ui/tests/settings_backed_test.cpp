// Fold states and the text size: what they keep in the settings store, and how they
// behave when the store fails.
#include "orvane_ui/fold_card.h"
#include "orvane_ui/folds.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/text_size_card.h"
#include "orvane_ui/typography.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace orvane::ui;
using orvane::platform::JsonSettingsStore;
using orvane::platform::SettingsStore;
using orvane::testing::await;

// The settings store, the folds and the text size are static and shared by the test functions.
// Each test therefore installs its own store before it relies on stored values, and init() puts
// the other two back to a known state.
class SettingsBackedTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Goes up with every store made, so each gets its own path and never finds what an earlier
    // test wrote.
    int m_n = 0;

    // A store on a fresh file, or one that cannot be read or written at all.
    QString useFreshStore() {
        const QString path = env.path(QString("store%1/settings.json").arg(++m_n));
        SettingsStore::setInstance(std::make_unique<JsonSettingsStore>(path));
        return path;
    }
    void useBrokenStore() {
        const QString path = env.path(QString("broken%1.json").arg(++m_n));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An object that is never closed is not valid JSON, so the file exists but cannot be
        // parsed.
        f.write("{ damaged");
        f.close();
        SettingsStore::setInstance(std::make_unique<JsonSettingsStore>(path));
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so a size or
    // fold left by one row does not reach the next.
    void init() {
        OrvaneFolds::resetForTests();
        TextSize::setDeviceScale(1.0);
        TextSize::set(TextSizeStep::standard);
    }

    void foldStateSurvivesARestart() {
        const QString path = useFreshStore();
        // With the table read before the card is built, the closed state below is a real answer
        // and not just the state before loading.
        await(OrvaneFolds::load());
        {
            OrvaneFoldCard card("a", Icon::save, "A", new QWidget);
            QVERIFY(!card.isOpen()); // never stored: closed
            emit card.toggled();
            QVERIFY(card.isOpen());
        }
        OrvaneFolds::resetForTests(); // a new process on the same file
        SettingsStore::setInstance(std::make_unique<JsonSettingsStore>(path));
        // Nothing here calls load(): building the card has to start the read by itself, and the
        // stored state reaches the card later, from the event loop.
        OrvaneFoldCard again("a", Icon::save, "A", new QWidget);
        QVERIFY(!again.isOpen()); // the table is not read yet...
        QVERIFY(orvane::testing::spinUntil([&] { return again.isOpen(); }));
        QVERIFY(!OrvaneFolds::isOpen("b"));
    }

    // The read still happens and reaches nothing of the card (the sanitizer build sees any
    // use of it or anything left waiting).
    void aCardGoneBeforeTheReadLeavesNothingWaiting() {
        useFreshStore();
        // Written straight to the store under the folds' own prefix, so the value is there before
        // the table is first read.
        SettingsStore::instance().write(OrvaneFolds::prefix + "g", true);
        { OrvaneFoldCard gone("g", Icon::save, "G", new QWidget); }
        QVERIFY(!OrvaneFolds::isLoaded());
        QVERIFY(orvane::testing::spinUntil([] { return OrvaneFolds::isLoaded(); }));
        QVERIFY(OrvaneFolds::isOpen("g"));
    }

    void forcedValueWinsOverTheLoadedOne() {
        useFreshStore();
        SettingsStore::instance().write(OrvaneFolds::prefix + "f", true);
        // The last argument forces the card closed although the store says open.
        OrvaneFoldCard card("f", Icon::save, "F", new QWidget, nullptr, false);
        await(OrvaneFolds::load());
        // Gives the event loop a turn, so that a late update from the load would have arrived
        // before the card is checked.
        QTest::qWait(1);
        QVERIFY(!card.isOpen());
        card.setForced(true);
        QVERIFY(card.isOpen());
    }

    void foldsLastForTheRunWhenTheStoreFails() {
        useBrokenStore();
        await(OrvaneFolds::load());
        // A failed read still counts as loaded, otherwise cards would wait for ever; values set
        // afterwards live in memory.
        QVERIFY(OrvaneFolds::isLoaded());
        OrvaneFolds::set("x", true);
        QVERIFY(OrvaneFolds::isOpen("x"));
    }

    void subtitleShownWhenClosedOrAttention() {
        OrvanePanel panel(Icon::save, "P", new QWidget);
        panel.setSubtitle("Large");
        // Closed shows the subtitle, open hides it, and attention brings it back although the
        // panel is still open.
        QVERIFY(panel.subtitleShown());
        panel.setOpen(true);
        QVERIFY(!panel.subtitleShown());
        panel.setAttention(true);
        QVERIFY(panel.subtitleShown());
    }

    void textSizeLoad_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("step");
        // An invalid QVariant means that nothing is written to the store, unlike the empty row,
        // which writes an empty word.
        QTest::newRow("absent") << QVariant() << int(TextSizeStep::standard);
        QTest::newRow("large") << QVariant("large") << int(TextSizeStep::large);
        QTest::newRow("largest") << QVariant("largest") << int(TextSizeStep::largest);
        QTest::newRow("unknown word") << QVariant("huge") << int(TextSizeStep::standard);
        QTest::newRow("empty") << QVariant("") << int(TextSizeStep::standard);
        // The stored words are matched with their case, so this one counts as unknown and gives
        // the standard size.
        QTest::newRow("wrong case") << QVariant("Large") << int(TextSizeStep::standard);
    }
    void textSizeLoad() {
        QFETCH(QVariant, stored);
        QFETCH(int, step);
        useFreshStore();
        if (stored.isValid())
            SettingsStore::instance().write(TextSize::key, stored);
        // Larger is not the expected size in any row, so a load() that changed nothing would fail
        // them all.
        TextSize::set(TextSizeStep::larger); // then restart from the stored value
        // A second, empty store keeps whatever set() may have written to the first from being read
        // back, so the stored word is written again.
        useFreshStore();
        if (stored.isValid())
            SettingsStore::instance().write(TextSize::key, stored);
        await(TextSize::load());
        QCOMPARE(int(TextSize::current().value()), step);
    }

    void failingStoreKeepsTheSizeForTheRun() {
        useBrokenStore();
        TextSize::set(TextSizeStep::large);
        QCOMPARE(TextSize::current().value(), TextSizeStep::large);
        // The failed read must not fall back to standard: the size chosen before it stays.
        await(TextSize::load());
        QCOMPARE(TextSize::current().value(), TextSizeStep::large);
    }

    void scales_data() {
        QTest::addColumn<double>("device");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("scale");
        // The effective scale is the device factor times the step's own: 1.0 x 1.45, and 1.5 x 1.7
        // = 2.55.
        QTest::newRow("1.0 and larger") << 1.0 << int(TextSizeStep::larger) << 1.45;
        QTest::newRow("1.5 and largest") << 1.5 << int(TextSizeStep::largest) << 2.55;
    }
    void scales() {
        QFETCH(double, device);
        QFETCH(int, step);
        QFETCH(double, scale);
        useFreshStore();
        TextSize::setDeviceScale(device);
        TextSize::set(TextSizeStep(step));
        QVERIFY(qFuzzyCompare(TextSize::effectiveScale(), scale));
        // The body text is 16 pixels at scale 1.0, so the rows give 23.2 rounded to 23 and 40.8
        // rounded to 41.
        QCOMPARE(Typography::font(TextRole::bodyLarge).pixelSize(), qRound(16 * scale));
    }

    // The desktop's own text size, however it is given, comes out as the device factor.
    void desktopTextSize_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("scale");
        // Ten points at 96 dpi count as 1.0. The rest is in proportion: 120 / 96 = 1.25, and 20
        // pixels at 96 dpi are 15 points, so 1.5. The last row would be 7.2 and is held at 3.0.
        QTest::newRow("standard 10 pt") << 10.0 << 0 << 96.0 << 1.0;
        QTest::newRow("GNOME's 11 pt") << 11.0 << 0 << 96.0 << 1.1;
        QTest::newRow("text scaling 1.25 as 120 dpi") << 10.0 << 0 << 120.0 << 1.25;
        QTest::newRow("set in pixels") << 0.0 << 20 << 96.0 << 1.5;
        QTest::newRow("absurdly large is held") << 72.0 << 0 << 96.0 << 3.0;
    }
    void desktopTextSize() {
        QFETCH(double, points);
        QFETCH(int, pixels);
        QFETCH(double, dpi);
        QFETCH(double, scale);
        QFont font;
        // A QFont holds a size in pixels or in points, not both, so only the one the row gives is
        // set.
        if (pixels > 0)
            font.setPixelSize(pixels);
        else
            font.setPointSizeF(points);
        QVERIFY2(qAbs(TextSize::desktopScaleOf(font, dpi) - scale) < 0.001,
                 qPrintable(QString::number(TextSize::desktopScaleOf(font, dpi))));
    }

    void cardChoosesStoresAndDrawsEachChoiceAtItsSize() {
        const QString path = useFreshStore();
        TextSizeCard card("mediaeditor.settings.text_size");
        // This label lies outside the card, to show that a choice reaches any text that was styled
        // and applied.
        QLabel styled;
        Typography::style(&styled, TextRole::bodyLarge);
        TextSize::apply(&styled);
        QCOMPARE(card.subtitle(), QString("Standard"));
        card.choice(TextSizeStep::large)->click();
        QCOMPARE(TextSize::current().value(), TextSizeStep::large);
        QCOMPARE(card.subtitle(), QString("Large"));
        QCOMPARE(styled.font().pixelSize(), qRound(16 * 1.2)); // applied everywhere at once
        // A second store object on the same path reads the file itself, which proves that the
        // click was saved and not just remembered.
        QCOMPARE(JsonSettingsStore(path).read(TextSize::key)->toString(), QString("large"));
        // Whatever is chosen, each row shows the size choosing it would give.
        QCOMPARE(card.choiceTitle(TextSizeStep::largest)->font().pixelSize(), qRound(16 * 1.7));
        // Large is the current size by now, yet this row stays at 16 x 1.0.
        QCOMPARE(card.choiceTitle(TextSizeStep::standard)->font().pixelSize(), 16);
    }
};

QTEST_MAIN(SettingsBackedTest)
#include "settings_backed_test.moc"
