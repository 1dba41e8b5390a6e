/*
 * Checks the JSON store against real files below the paths that the test environment hands out.
 * One test writes through one store and reads through another, so values can only travel by way of
 * the file. The other provokes an unusable folder and a damaged document and expects SettingsError
 * from both.
 */
#include "platform/settings/settings_store.h"
#include "testing/isolated_env.h"

#include <QTest>

using orvane::platform::JsonSettingsStore;
using orvane::platform::SettingsError;

class SettingsStoreTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void keepsTypesAcrossInstances() {
        const QString path = env.path("a/settings.json");
        {
            JsonSettingsStore store(path);
            store.write("orvane.fold.x", true);
            store.write("orvane_ui.text_size", "large");
        }
        JsonSettingsStore again(path);
        // Had the boolean been saved as text, it would come back as a QString here.
        QCOMPARE(again.read("orvane.fold.x")->typeId(), QMetaType::Bool);
        QCOMPARE(again.read("orvane_ui.text_size")->toString(), QString("large"));
        QVERIFY(!again.read("missing").has_value());
        QCOMPARE(again.readAll().size(), 2);
    }

    void failuresThrow() {
        // A regular file where the folder should be: nothing can be written below it.
        QFile blocker(env.path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        JsonSettingsStore unwritable(env.path("blocker/settings.json"));
        QVERIFY_THROWS_EXCEPTION(SettingsError, unwritable.write("k", true));

        QFile damaged(env.path("damaged.json"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // An array cut off before its closing bracket, so parsing fails.
        damaged.write("[1, 2");
        damaged.close();
        JsonSettingsStore broken(env.path("damaged.json"));
        QVERIFY_THROWS_EXCEPTION(SettingsError, broken.readAll());
        // write() loads the old document first, so it throws before anything is replaced.
        QVERIFY_THROWS_EXCEPTION(SettingsError, broken.write("k", true));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
