#include "orvane_ui/desktop_appearance.h"
#include "orvane_ui/theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace orvane::ui;

// The appearance portal as the desktop runs it, on a bus of the test's own.
class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // 1 asks for dark, 2 for light and 0 states no preference. It starts at 1, which the first two
    // tests rely on.
    uint scheme = 1;
public slots:
    QDBusVariant Read(const QString& space, const QString& key) {
        // The value is wrapped twice, a variant inside a variant, as the portal's Read method
        // replies. The change signal in say() wraps it once, so a reader has to cope with both.
        if (space == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant());
    }
};

class DesktopAppearanceTest : public QObject {
    Q_OBJECT
    QProcess bus;
    Portal portal;

    void say(uint scheme) {
        // Set before the signal goes out, so a Read made in answer to it returns the same value.
        portal.scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
        signal << QString("org.freedesktop.appearance") << QString("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }

private slots:
    void initTestCase() {
        // An override inherited from the shell would win over the portal and hide what the tests
        // look at.
        qunsetenv("ORVANE_THEME");
        qunsetenv("GTK_THEME");
        // With --nofork the daemon stays a child of this process, so kill() can end it. It prints
        // its address to descriptor 1, standard output, where it is read below.
        bus.start("dbus-daemon", QStringList() << "--session"
                                               << "--nofork"
                                               << "--print-address=1");
        QVERIFY(bus.waitForStarted());
        QVERIFY(bus.waitForReadyRead(5000));
        const QByteArray address = bus.readLine().trimmed();
        // Must come before the first use of the session bus in this process, because Qt connects
        // to it once and keeps that connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromUtf8(address), "portal");
        QVERIFY(connection.isConnected());
        // The object is registered before the service name, so a client that sees the name finds
        // the object in place.
        QVERIFY(connection.registerObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService("org.freedesktop.portal.Desktop"));
    }
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus("portal");
        bus.kill();
        bus.waitForFinished();
    }

    // At the program's start the bus waits for the first frame: nothing is asked before it.
    void atStartTheDesktopIsReadOnceTheFirstFrameIsPainted() {
        // No window exists yet, so even after 300 ms of running events there must be no answer.
        // Showing the window brings the first frame, and the answer follows.
        Theme::instance().install(Theme::forFirstWindow);
        QTest::qWait(300);
        QVERIFY(!DesktopAppearance::instance().prefersDark().has_value());
        QWidget window;
        window.resize(200, 100);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(DesktopAppearance::instance().prefersDark() == true, 5000);
    }

    // Read at start, then followed live both ways; "no preference" falls back to the palette.
    void theThemeFollowsTheDesktopsSetting() {
        Theme::instance().install();
        Theme::instance().followSystem();
        QTRY_VERIFY_WITH_TIMEOUT(Theme::isDark(), 5000);
        say(2);
        QTRY_VERIFY_WITH_TIMEOUT(!Theme::isDark(), 5000);
        say(1);
        QTRY_VERIFY_WITH_TIMEOUT(Theme::isDark(), 5000);
        say(0);
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopAppearance::instance().prefersDark().has_value(), 5000);
        // Compared with the fallback, not with a fixed value, since the palette depends on the
        // machine.
        QCOMPARE(Theme::isDark(), Theme::systemPrefersDark());
    }

    void theTestsOverrideStillWins() {
        // The test before this one ends on "no preference", so dark has to be set again before a
        // light override can prove anything.
        say(1);
        QTRY_VERIFY_WITH_TIMEOUT(DesktopAppearance::instance().prefersDark() == true, 5000);
        qputenv("ORVANE_THEME", "light");
        QVERIFY(!Theme::systemPrefersDark());
        qunsetenv("ORVANE_THEME");
        QVERIFY(Theme::systemPrefersDark());
    }
};

QTEST_MAIN(DesktopAppearanceTest)
#include "desktop_appearance_test.moc"
