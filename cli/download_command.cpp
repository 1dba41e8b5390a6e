#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/media_download.h"

#include <memory>

namespace orvane::cli {

QCoro::Task<int> downloadCommand(const QStringList& arguments, CommandIo& io) {
    const QString output = arguments.value(1);
    if (const auto refused = checkFiles(io, QStringList(), output))
        co_return *refused;
    const auto percent = percentPrinter(io.err);
    auto toldUnsized = std::make_shared<bool>(false);
    timeline::DownloadProgress progress = [&io, percent, toldUnsized](std::optional<double> f) {
        if (f) {
            percent(*f);
        } else if (!*toldUnsized) {
            *toldUnsized = true;
            io.err << "Downloading (the link does not say how much)...\n";
            io.err.flush();
        }
    };
    QString path;
    try {
        // Into this run's folder when it goes on to OUT, so a killed download leaves nothing.
        auto task = timeline::downloadMedia(QUrl(arguments.at(0)), progress, {},
                                            output.isEmpty() ? QString() : runFolder());
        path = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (!output.isEmpty()) {
        if (const auto failed = placeResult(io, path, output))
            co_return *failed;
        path = output;
    }
    io.out << path << '\n';
    co_return Done;
}

} // namespace orvane::cli
