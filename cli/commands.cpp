#include "cli/command.h"

namespace orvane::cli {

// One handler per command, each in its own <name>_command.cpp. A new command is one line here
// and one file.
QCoro::Task<int> probeCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> trimCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> captionsCommand(const QStringList& arguments, CommandIo& io);

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"probe", "FILE",
         "Prints what FILE holds as one JSON object: duration (seconds), hasVideo, hasAudio, "
         "width and height as shown (null without a picture) and sampleRate (null without "
         "sound).",
         1, 1, probeCommand},
        {"frame", "VIDEO MS OUT.png",
         "Writes the frame the player shows at MS milliseconds into VIDEO to OUT.png, at the "
         "picture's own size with its rotation applied.",
         3, 3, frameCommand},
        {"trim", "VIDEO START_MS END_MS [--mute]",
         "Cuts VIDEO to the span from START_MS to END_MS milliseconds without re-encoding "
         "(--mute leaves the sound out) and prints the new file's path.",
         3, 4, trimCommand},
        {"captions", "VIDEO LINES.json [--from MS] [--to MS]",
         "Burns the lines of LINES.json (a JSON array of {\"start\": ms, \"end\": ms, "
         "\"text\": ...}) into VIDEO, which holds the span --from..--to of the lines' source, "
         "shows progress on standard error and prints the new file's path.",
         2, 6, captionsCommand, true},
    };
    return table;
}

} // namespace orvane::cli
