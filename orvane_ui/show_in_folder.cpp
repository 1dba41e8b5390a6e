/*
 * Opens the desktop's file manager through one replaceable function. openFolder() and
 * showInFolder() both call what opener() holds, by default desktopOpener(), which first tries
 * D-Bus to select the file and otherwise opens the folder as a URL.
 */
#include "orvane_ui/show_in_folder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orvane::ui {
namespace {

// Asks the session's file manager to pick the file out; false when none answers to that name.
bool showItem(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a file manager that already owns the name counts; one that is not running leads to the
    // plain folder.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // True means that the message was queued. No reply is awaited, so an error from the file
    // manager does not bring the fallback.
    return bus.send(call);
}

void desktopOpener(const QString& folder, const QString& file) {
    if (!file.isEmpty() && showItem(file))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Returned by reference so that setFolderOpener() can assign to it.
FolderOpener& opener() {
    static FolderOpener current = desktopOpener;
    return current;
}

} // namespace

void openFolder(const QString& folder) {
    opener()(folder, QString());
}

void showInFolder(const QString& file) {
    opener()(QFileInfo(file).absolutePath(), file);
}

void setFolderOpener(FolderOpener replacement) {
    opener() = replacement ? std::move(replacement) : FolderOpener(desktopOpener);
}

} // namespace orvane::ui
