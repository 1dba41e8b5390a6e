#pragma once
#include "cli/command.h"
#include "orvane_ffmpeg/run_ffmpeg.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvane::cli {

inline const char* const notOverItsInput =
    "The result must go to a new file, not over one it is made from.";

// The checks every command makes on the files it is given, before anything runs: each input
// that exists must be a file (a pipe or a device would block the run for ever, a folder makes
// no sense), and the output must be neither a folder, a device or a pipe (which a renamed file
// would replace) nor the same file as an input (same device and inode, so hard and symbolic
// links count too). Prints the sentence to io.err and gives the exit status to end with;
// nothing when all is well. A missing input is left to the command, which says so in its own
// words.
std::optional<int> checkFiles(CommandIo& io, const QStringList& inputs,
                              const QString& output = QString());

// Refuses an input that cannot give the command what it needs before anything runs, in the
// command's own sentence with the file and the cause: "Could not trim the video: harbour.png is
// a picture, not a video." (ffmpeg::inputProblem). Prints it to io.err and gives the exit status
// to end with; nothing when all is well.
QCoro::Task<std::optional<int>> checkInput(CommandIo& io, QString sentence, QString path,
                                           ffmpeg::InputKind kind);

// Refuses an OUT whose name says another format than the one `command` writes, the same way
// for every command: "<command> writes <what>: give OUT a name ending in .a or .b." `endings`
// are lower case without the dot; the case of the name does not matter.
std::optional<int> checkEnding(CommandIo& io, const char* command, const QString& output,
                               const QStringList& endings, const char* what);

// Reads `path` as a JSON document of the kind `what` names ("the draft", "the project"):
// nothing, with a sentence naming the file and the cause in `problem`, when it cannot be read,
// is no regular file or too large (ffmpeg::readInputFile), is nested deeper than
// ffmpeg::kJsonDepthLimit, or is not JSON.
std::optional<nlohmann::ordered_json> readJsonFile(const QString& path, const QString& what,
                                                   QString& problem);

// Puts a finished work file where the user asked for it (ffmpeg::moveInto: whole or not at
// all, an older file's permissions kept). When it cannot, the result is kept as one copy per
// OUT name in the work folder (a later failure for the same name replaces it) and the
// sentence names both places. Prints the sentence to io.err; gives the exit status to end with
// on failure.
std::optional<int> placeResult(CommandIo& io, const QString& made, const QString& output);

// "Could not write OUT: why." with why in a few words, when the folder or its disk tells (no
// such folder, one that cannot be written, no room for `bytes` more), else "the disk refused it".
QString cannotWrite(const QString& output, qint64 bytes = 0);

// Puts a copy of `source`, a file of the user's that a command hands back unchanged, at
// `output` (whole or not at all); `source` stays. Prints the sentence to io.err and gives the
// exit status on failure.
std::optional<int> placeCopy(CommandIo& io, const QString& source, const QString& output);

// A folder of this run's own for results that are made in a folder rather than under a name
// (a download, a slideshow): the run's WorkRun folder when the program runs, else the work
// folder. Throws CameraMediaException when neither can be used.
QString runFolder();
void setRunFolder(const QString& folder);

} // namespace orvane::cli
