#include "cli/command.h"
#include "cli/command_files.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/work_files.h"
#include "platform/video_player/frame_grab.h"
#include "platform/video_player/video_player.h"

namespace orvane::cli {

// The same component the editors play videos with, so what this writes is what a person
// sees on the scrubber at that time.
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io) {
    bool ok = false;
    const qint64 ms = arguments.at(1).toLongLong(&ok);
    if (!ok || ms < 0) {
        io.err << "The time must be a whole number of milliseconds, 0 or more.\n";
        co_return WrongUse;
    }
    const QString out = arguments.at(2);
    if (const auto refused = checkFiles(io, QStringList() << arguments.at(0), out))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "frame", out, {QStringLiteral("png")}, "a PNG picture"))
        co_return *refused;
    QImage frame;
    try {
        frame = co_await platform::grabFrame(arguments.at(0), std::chrono::milliseconds(ms));
    } catch (const std::exception& e) {
        io.err << QString::fromUtf8(e.what()) << '\n';
        co_return Failed;
    }
    const QString cannotWrite = QStringLiteral("Could not write the picture to %1.").arg(out);
    if (frame.isNull()) {
        io.err << cannotWrite << '\n';
        co_return Failed;
    }
    // Beside the target, then renamed over it: a full disk never leaves half a picture there.
    try {
        ffmpeg::FileBeside picture(out);
        if (!frame.save(picture.path(), "PNG")) {
            io.err << cannotWrite << '\n';
            co_return Failed;
        }
        picture.commit();
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
