#include "cli/command.h"

namespace orvane::cli {

// One handler per command, each in its own <name>_command.cpp. A new command is one line here
// and one file.
QCoro::Task<int> probeCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io);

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
    };
    return table;
}

} // namespace orvane::cli
