#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/video_operations.h"

namespace orvane::cli {

QCoro::Task<int> trimCommand(const QStringList& arguments, CommandIo& io) {
    QStringList flags;
    flags << QStringLiteral("--mute");
    const ParsedWords words = parseWords(arguments, QStringList(), flags);
    if (!words.problem.isEmpty() || words.positional.size() != 4) {
        io.err << (words.problem.isEmpty()
                       ? QStringLiteral("Give a video, the file for the cut, a start and an end.")
                       : words.problem)
               << '\n'
               << QStringLiteral("Usage: orvane_cli trim VIDEO OUT.mp4 START END [--mute]\n");
        co_return WrongUse;
    }
    const auto start = millisecondsOf(words.positional.at(2));
    const auto end = millisecondsOf(words.positional.at(3));
    if (!start || !end) {
        io.err << notMilliseconds << '\n';
        co_return WrongUse;
    }
    if (*end <= *start) {
        io.err << "The end must be after the start.\n";
        co_return WrongUse;
    }
    const QString video = words.positional.at(0);
    const QString out = words.positional.at(1);
    if (const auto refused = checkFiles(io, QStringList() << video, out))
        co_return *refused;
    if (const auto refused = checkEnding(io, "trim", out, {QStringLiteral("mp4")}, "an MP4 video"))
        co_return *refused;
    // A picture would be cut into a still video without a word: FFmpeg reads one as a stream.
    QCoro::Task<std::optional<int>> checking = checkInput(
        io, QStringLiteral("Could not trim the video."), video, ffmpeg::InputKind::video);
    if (const std::optional<int> refused = co_await std::move(checking))
        co_return *refused;
    // A cut past the end would be cut short without a word: the times are the user's, and a
    // wrong one is said, with the length to choose within.
    const std::optional<ffmpeg::TimeMs> length = co_await ffmpeg::videoLength(video);
    if (length && *end > *length) {
        io.err << QStringLiteral("The end (%1 s) is after the end of %2, which lasts %3 s.")
                      .arg(double(end->count()) / 1000, 0, 'f', 3)
                      .arg(video)
                      .arg(double(length->count()) / 1000, 0, 'f', 3)
               << '\n';
        co_return WrongUse;
    }
    const bool mute = words.flags.contains(QStringLiteral("--mute"));
    QString result;
    try {
        auto task = ffmpeg::trimVideo(video, *start, *end, mute);
        result = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // Cut in the work folder, then put where it was asked for in one step.
    if (const auto failed = placeResult(io, result, out))
        co_return *failed;
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
