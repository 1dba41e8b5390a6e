/*
 * Checks the clock text and the length filter as tables of rows, and the stored "don't ask" flag
 * against a JSON settings file in the test's own environment. Each `_data` slot fills the table
 * that Qt Test feeds, row by row, to the slot of the same name. The flag's test is one sequence on
 * one store (unset, set to true, then damaged), so its steps depend on their order.
 */
#include "orvane_media/save_choice.h"
#include "orvane_media/video_clock.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"

#include <QTest>

using namespace orvane::media;
using namespace std::chrono;
using orvane::platform::JsonSettingsStore;
using orvane::platform::SettingsStore;

class SaveChoiceClockTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void clock_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        // 59.9 s: the fraction is cut off, not rounded, so this must not read 1:00.
        QTest::newRow("just under a minute") << qint64(59'900) << "0:59";
        QTest::newRow("a minute") << qint64(60'000) << "1:00";
        QTest::newRow("75 s") << qint64(75'000) << "1:15";
        QTest::newRow("no hour field") << qint64(3'725'000) << "62:05";
    }
    void clock() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(videoClock(milliseconds(ms)), text);
    }

    void usableLength_data() {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<bool>("usable");
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("one microsecond") << qint64(1) << true;
        QTest::newRow("just under a day") << qint64(86'399'999'999) << true;
        // The limit itself is refused; the row above, one microsecond less, is the longest length
        // accepted.
        QTest::newRow("a day") << qint64(86'400'000'000) << false;
    }
    void usableLength() {
        QFETCH(qint64, us);
        QFETCH(bool, usable);
        QCOMPARE(playerLength(microseconds(us)).has_value(), usable);
    }

    void dontAskReadsFalseUnlessStoredTrue() {
        const QString path = env.path("settings.json");
        SettingsStore::setInstance(std::make_unique<JsonSettingsStore>(path));
        QCOMPARE(orvane::testing::await(OrvaneSaveChoice::dontAsk()), false);
        SettingsStore::instance().write(OrvaneSaveChoice::key, true);
        QCOMPARE(orvane::testing::await(OrvaneSaveChoice::dontAsk()), true);

        // A damaged store reads as "asks".
        QFile f(path);
        // WriteOnly empties the file first, so nothing of the stored true remains. The last check
        // holds only if the read goes back to the file: a value remembered from the write would
        // still give true.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json");
        f.close();
        QCOMPARE(orvane::testing::await(OrvaneSaveChoice::dontAsk()), false);
    }
};

QTEST_GUILESS_MAIN(SaveChoiceClockTest)
#include "save_choice_clock_test.moc"
