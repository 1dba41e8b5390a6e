/*
 * Saves one frame of a video as a PNG. The checks run from cheap to costly: the form of the time,
 * the paths and the ending, then the video itself and its length, and only then is a frame taken.
 * A time or name that cannot be used ends the run before any decoding.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_ffmpeg/work_files.h"
#include "platform/video_player/frame_grab.h"
#include "platform/video_player/video_player.h"

#include <QFileInfo>

namespace orvane::cli {

// The same component the editors play videos with, so what this writes is what a person
// sees on the scrubber at that time.
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io) {
    const auto time = millisecondsOf(arguments.at(1));
    if (!time) {
        io.err << notMilliseconds << '\n';
        co_return WrongUse;
    }
    const qint64 ms = time->count();
    const QString out = arguments.at(2);
    if (const auto refused = checkFiles(io, QStringList() << arguments.at(0), out))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "frame", out, {QStringLiteral("png")}, "a PNG picture"))
        co_return *refused;
    QCoro::Task<std::optional<int>> checking = checkInput(
        io, QStringLiteral("Could not take the frame."), arguments.at(0), ffmpeg::InputKind::video);
    if (const std::optional<int> refused = co_await std::move(checking))
        co_return *refused;
    // The end itself is already outside: in a video of 5000 ms, 4999 is accepted and 5000 refused.
    // When the length is unknown the check is skipped, and a time too late has to show up below as
    // a failed grab or an empty picture.
    if (const std::optional<ffmpeg::TimeMs> length = co_await ffmpeg::videoLength(arguments.at(0));
        length && ms >= length->count()) {
        io.err << QStringLiteral("%1 s is past the end of %2, which lasts %3 s.")
                      .arg(double(ms) / 1000, 0, 'f', 3)
                      .arg(arguments.at(0))
                      .arg(double(length->count()) / 1000, 0, 'f', 3)
               << '\n';
        co_return WrongUse;
    }
    QImage frame;
    try {
        frame = co_await platform::grabFrame(arguments.at(0), std::chrono::milliseconds(ms));
    } catch (const std::exception& e) {
        io.err << QString::fromUtf8(e.what()) << '\n';
        co_return Failed;
    }
    // The grab can also end without an exception and without a picture, which would otherwise
    // reach the save step.
    if (frame.isNull()) {
        io.err << QStringLiteral("Could not take the frame: %1 gave no picture at %2 s.")
                      .arg(QFileInfo(arguments.at(0)).fileName())
                      .arg(double(ms) / 1000, 0, 'f', 3)
               << '\n';
        co_return Failed;
    }
    // Beside the target, then renamed over it: a full disk never leaves half a picture there.
    try {
        ffmpeg::FileBeside picture(out);
        // The format is named outright, so the ending of the temporary path plays no part in it.
        if (!frame.save(picture.path(), "PNG"))
            throw ffmpeg::CameraMediaException(QString());
        picture.commit();
    } catch (const ffmpeg::CameraMediaException&) {
        // The number is the size of the pixels in memory, not of the PNG: 1920 x 1080 at 4 bytes a
        // pixel is 8294400. The exception's own message is not used, so a failed save and a failed
        // commit read the same.
        io.err << cannotWrite(out, qint64(frame.sizeInBytes())) << '\n';
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
