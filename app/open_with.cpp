/*
 * Picks the editor flow for a file by its ending, for files named on the command line or dropped
 * on the home page. Both ways meet in openOnHome(), which goes through the page's run(): a busy
 * page ignores the request, and what openWith() throws is shown to the user as a sentence.
 */
#include "app/open_with.h"

#include "app/editor_home.h"
#include "app/home_flows.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "platform/file_chooser/file_chooser.h"

#include <QDir>
#include <QFileInfo>

namespace orvane::app {
namespace {

QCoro::Task<> openWith(EditorHome& home, QString path) {
    const QFileInfo file(path);
    // False for a folder as well as for a missing path, so both end with this message.
    if (!file.isFile())
        throw ffmpeg::CameraMediaException(
            QStringLiteral("There is no file at %1.").arg(QDir::toNativeSeparators(path)));
    switch (fileKind(path)) {
    case FileKind::sound: {
        QCoro::Task<> editing = soundFlowFor(home, file.absoluteFilePath());
        co_await std::move(editing);
        co_return;
    }
    case FileKind::video: {
        QCoro::Task<> editing = videoFlowFor(home, file.absoluteFilePath());
        co_await std::move(editing);
        co_return;
    }
    case FileKind::photo: {
        QCoro::Task<> editing = photoFlowFor(home, file.absoluteFilePath());
        co_await std::move(editing);
        co_return;
    }
    case FileKind::unknown:
        break;
    }
    throw ffmpeg::CameraMediaException(whatOpens(file.fileName()));
}

} // namespace

QString whatOpens(const QString& name) {
    const auto endings = [](const platform::FileTypeGroup& group) {
        return group.extensions.join(QStringLiteral(", "));
    };
    // One arg() call fills all places in a single pass, so a file called "a%2.txt" keeps its own
    // "%2".
    return QStringLiteral("%1 is not a sound, video or picture this program can open. It opens "
                          "sounds (%2), videos (%3) and pictures (%4).")
        .arg(name, endings(platform::FileTypes::sounds()), endings(platform::FileTypes::videos()),
             endings(platform::FileTypes::images()));
}

// Just the last ending counts, in lower case: "Clip.final.MP4" is looked up as "mp4". An ending
// listed in several groups goes to sounds first, then videos, then pictures.
FileKind fileKind(const QString& path) {
    const QString ending = QFileInfo(path).suffix().toLower();
    if (platform::FileTypes::sounds().extensions.contains(ending))
        return FileKind::sound;
    if (platform::FileTypes::videos().extensions.contains(ending))
        return FileKind::video;
    if (platform::FileTypes::images().extensions.contains(ending))
        return FileKind::photo;
    return FileKind::unknown;
}

void openFromCommandLine(QWidget* root, const QStringList& arguments) {
    // An argument that could not be read arrives empty: there is nothing to open.
    if (arguments.isEmpty() || arguments.first().isEmpty() || !root)
        return;
    auto* home = root->findChild<EditorHome*>();
    if (!home)
        return;
    openOnHome(home, arguments.first());
}

void openOnHome(EditorHome* home, const QString& path) {
    // The path is captured by copy, because the caller's reference may end before the flow does.
    orvane::edit::startOwned(home, "open with", home->run([home, path]() -> QCoro::Task<> {
        QCoro::Task<> opening = openWith(*home, path);
        co_await std::move(opening);
    }));
}

} // namespace orvane::app
