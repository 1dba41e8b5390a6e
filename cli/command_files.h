#pragma once
#include "cli/command.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::cli {

inline const char* const notOverItsInput =
    "The result must go to a new file, not over one it is made from.";

// The checks every command makes on the files it is given, before anything runs: each input
// that exists must be a file (a pipe or a device would block the run for ever, a folder makes
// no sense), and the output must be neither a folder nor the same file as an input (same
// device and inode, so hard and symbolic links count too). Prints the sentence to io.err and
// gives the exit status to end with; nothing when all is well. A missing input is left to the
// command, which says so in its own words.
std::optional<int> checkFiles(CommandIo& io, const QStringList& inputs,
                              const QString& output = QString());

} // namespace orvane::cli
