/*
 * Builds the full table of commands, the quick ones first and then those listed here, and runs the
 * program's words against it. The table is made once and shared, so a command found in it can be
 * kept by pointer or reference for the rest of the run.
 */
#include "cli/command.h"

namespace orvane::cli {

// The commands that draw (Qt Gui), download (Qt Network) or read projects, each in its own
// <name>_command.cpp. A new command is one line here, or in quick_commands.cpp when it needs Qt
// Core alone, and one file.
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io);
// These declarations stand in for headers, so each definition must keep the same parameters and
// sit directly in orvane::cli. One with other parameters would be a separate overload, and the
// program would fail to link.
QCoro::Task<int> captionsCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> exportCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> slideshowCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> downloadCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> photoCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> videoEditCommand(const QStringList& arguments, CommandIo& io);

namespace {

// The two numbers in a row are the fewest and most words after the command's name: download's 4
// are URL, OUT, --largest and MB. Change them together with the usage text. frameCommand and
// exportCommand index their arguments without looking at the size, so they rely on their minimum
// being held to before the call.
const Command others[] = {
    {"frame", "VIDEO TIME OUT.png",
     "Writes the frame the player shows at TIME (1500 milliseconds, 1.5s or 0:01.5) into "
     "VIDEO to OUT.png, at the "
     "picture's own size with its rotation applied.",
     3, 3, frameCommand},
    {"captions", "VIDEO LINES.json [OUT.mp4] [--from TIME] [--to TIME]",
     "Burns the lines of LINES.json (a JSON array of {\"start\": ms, \"end\": ms, "
     "\"text\": ...}) into VIDEO, which holds the span --from..--to of the lines' source, "
     "shows progress on standard error, writes OUT.mp4 (without OUT: a new file in the "
     "temporary folder) and prints its path.",
     2, 7, captionsCommand, true},
    {"export", "PROJECT.json OUT.mp4|OUT.mp3",
     "Exports a timeline project kept in its JSON form as a video with every sound mixed in "
     "(.mp4) or as the sound alone (.mp3), shows progress on standard error, then prints the "
     "file's path and how the finished file compares with the plan.",
     2, 2, exportCommand},
    {"slideshow", "OUT.mp4 PHOTO SECONDS [PHOTO SECONDS ...]",
     "Makes a 1280x720 video that shows each photo for its SECONDS (0.2 to 14400), fitted on "
     "black, in the order given, and prints its path.",
     3, 401, slideshowCommand},
    {"download", "URL [OUT] [--largest MB]",
     "Downloads a video or sound from an http or https link to OUT (without OUT: a new file "
     "in the temporary folder), shows progress on standard error and prints the file's path. "
     "A file larger than --largest megabytes (8192 unless given) is refused and nothing is "
     "kept.",
     1, 4, downloadCommand},
    {"photo", "IN OUT.jpg [--crop L T R B] [--turns N] [--flip] [--tilt DEG] [--text WORDS X Y]",
     "Renders IN as the photo editor's Done does (upright, at most 2000 x 2000, JPEG quality "
     "90 4:4:4) with a crop (fractions of the picture as shown), quarter turns clockwise, a "
     "mirror, a tilt and white words centred at X Y (fractions of the result), and prints "
     "the result's size as JSON.",
     2, 40, photoCommand, true},
    {"video-edit", "VIDEO DRAFT.json OUT.mp4 [--format mpeg4|h264]",
     "Runs the video editor's Done on VIDEO with the choices of DRAFT.json (the editor's "
     "draft document: trim, mirror, turns, crop, words, song, captions) and writes OUT.mp4.",
     3, 5, videoEditCommand, true},
};

} // namespace

// The table is built on the first call, which the language makes safe across threads, and is not
// changed afterwards. That keeps the returned reference valid until the program ends.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = [] {
        // A copy, so adding the rows above leaves the list that quickCommands returns as it was.
        std::vector<Command> all = quickCommands();
        all.insert(all.end(), std::begin(others), std::end(others));
        return all;
    }();
    return table;
}

// Not a coroutine itself: it hands back the task of the overload that takes a table. The table is
// static, so it outlives a suspended task, but the caller must keep io alive until the task has
// finished.
QCoro::Task<int> runCli(QStringList arguments, CommandIo& io) {
    return runCli(std::move(arguments), io, commands());
}

} // namespace orvane::cli
