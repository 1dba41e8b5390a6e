/*
 * Asks the desktop's settings portal over the session bus for its colour scheme and listens for
 * later changes. Both the single reply and the signal pass through schemeOf(), which unwraps the
 * value, and end in take(), which turns the number into a preference and emits changed() only when
 * that differs. Nothing is asked before watch() is called, and a failed or unreadable answer
 * leaves the preference as it was.
 */
#include "orvane_ui/desktop_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orvane::ui {
namespace {

const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// The portal's Read answers a variant inside a variant; ReadOne and the signal one level less.
std::optional<uint> schemeOf(QVariant value) {
    // Peels off up to three wrappers: a variant holding a variant holding 1 takes two turns, and a
    // plain number takes none. Whatever is left must convert to a number, or the result is empty.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

// Receives the portal's signal; QtDBus in Qt 6.4 connects signals to named slots only.
class PortalListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void settingChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        // The signal reports other settings too, so namespace and key are checked. The size test
        // comes first because it makes the three indexes valid.
        if (arguments.size() < 3 || arguments[0].toString() != QLatin1String(kNamespace) ||
            arguments[1].toString() != QLatin1String(kKey))
            return;
        if (const std::optional<uint> scheme = schemeOf(arguments[2]))
            DesktopAppearance::instance().take(*scheme);
    }
};

} // namespace

DesktopAppearance& DesktopAppearance::instance() {
    static DesktopAppearance appearance;
    return appearance;
}

void DesktopAppearance::take(uint scheme) {
    const std::optional<bool> dark = scheme == 1   ? std::optional(true)
                                     : scheme == 2 ? std::optional(false)
                                                   : std::nullopt;
    // Going from 1 to 0 counts as a change, since an empty optional differs from one holding true.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

void DesktopAppearance::watch() {
    if (m_watching)
        return;
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* listener = new PortalListener(this);
    // Subscribed before the read is sent, so a change made in between is not missed. The slot is
    // looked up by its text at run time: renaming it or changing its parameter breaks the link
    // without a compile error.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), listener,
                SLOT(settingChanged(QDBusMessage)));
    // Asked without waiting: a slow or missing portal must not hold up the first window.
    QDBusMessage read =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // After 2000 ms without an answer the call finishes with an error message, which the type
    // check below drops.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        w->deleteLater();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (const std::optional<uint> scheme = schemeOf(reply.arguments().first()))
            take(*scheme);
    });
}

} // namespace orvane::ui

#include "desktop_appearance.moc"
