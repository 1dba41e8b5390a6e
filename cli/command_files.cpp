/*
 * Checks a command's files in order and stops at the first problem, so one sentence is printed at
 * most; a bad input ends as Failed, a bad output as WrongUse.
 */
#include "cli/command_files.h"

#include "orvane_ffmpeg/work_files.h"

#include <QFileInfo>

namespace orvane::cli {

std::optional<int> checkFiles(CommandIo& io, const QStringList& inputs, const QString& output) {
    for (const QString& input : inputs) {
        if (const auto why = ffmpeg::notAFile(input)) {
            io.err << *why << '\n';
            return Failed;
        }
    }
    // Commands that write no file leave `output` empty and need only the input checks.
    if (output.isEmpty())
        return std::nullopt;
    if (QFileInfo(output).isDir()) {
        io.err
            << QStringLiteral("%1 is a folder; give the name of a file for the result.").arg(output)
            << '\n';
        return WrongUse;
    }
    for (const QString& input : inputs) {
        if (ffmpeg::sameFile(output, input)) {
            io.err << notOverItsInput << '\n';
            return WrongUse;
        }
    }
    return std::nullopt;
}

} // namespace orvane::cli
