#include "cli/command.h"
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
    QImage frame;
    try {
        frame = co_await platform::grabFrame(arguments.at(0), std::chrono::milliseconds(ms));
    } catch (const std::exception& e) {
        io.err << QString::fromUtf8(e.what()) << '\n';
        co_return Failed;
    }
    const QString out = arguments.at(2);
    if (frame.isNull() || !frame.save(out, "PNG")) {
        io.err << "Could not write the picture to " << out << ".\n";
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
