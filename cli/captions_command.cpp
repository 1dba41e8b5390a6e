/*
 * Burns timed caption lines from a JSON file into a video and prints the path of the finished
 * file. Control runs once from top to bottom: the words are parsed, the files checked, the lines
 * read and the video probed before burnCaptions does the long work. A step that refuses writes its
 * sentence to io.err and ends the command with an exit status, so nothing is burned for bad input.
 * Progress and notices go to io.err too, which leaves the path alone on io.out for scripts.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/burn_captions.h"
#include "orvane_media/timed_words.h"

#include <cmath>
#include <memory>

namespace orvane::cli {

namespace {

// One line on standard error whenever the label or the whole percent changes, so a terminal
// or a log file shows steady progress without a flood of lines.
ffmpeg::CaptionProgress progressPrinter(QTextStream& err) {
    // With percent starting at -1, the first report prints even when it is 0 with an empty label.
    struct Shown {
        QString label;
        int percent = -1;
    };
    // The callback outlives this call and its copies must agree on what was last printed, so they
    // share this state; err is held by reference and has to outlive the callback.
    auto shown = std::make_shared<Shown>();
    return [&err, shown](double fraction, const QString& label) {
        // Rounded down, so 0.999 shows as 99% and 100% waits for a fraction of 1.
        const int percent = int(std::floor(fraction * 100));
        if (label == shown->label && percent == shown->percent)
            return;
        shown->label = label;
        shown->percent = percent;
        err << QStringLiteral("%1%  ").arg(percent, 3) << label << '\n';
        err.flush();
    };
}

struct LinesFile {
    std::vector<media::TimedWords> lines;
    int skipped = 0;
    QString problem; // a sentence for the user when the file cannot be used at all
};

LinesFile readLines(const QString& path) {
    LinesFile result;
    const auto read = readJsonFile(path, QStringLiteral("a list of caption lines"), result.problem);
    if (!read)
        return result;
    const nlohmann::ordered_json& json = *read;
    if (!json.is_array()) {
        result.problem = QStringLiteral("%1 must hold a JSON array of lines such as "
                                        "{\"start\": 1000, \"end\": 2500, \"text\": \"Hello\"} "
                                        "(times in milliseconds).")
                             .arg(path);
        return result;
    }
    result.lines = media::timedWordsListFromJson(json);
    // An array of 5 entries of which 4 became lines gives 1.
    result.skipped = int(json.size()) - int(result.lines.size());
    return result;
}

} // namespace

QCoro::Task<int> captionsCommand(const QStringList& arguments, CommandIo& io) {
    QStringList valueOptions;
    valueOptions << QStringLiteral("--from") << QStringLiteral("--to");
    const ParsedWords words = parseWords(arguments, valueOptions, QStringList());
    // The count in runCli includes option words, so the positional ones are counted again here:
    // with OUT and both options, seven words hold three of them.
    if (!words.problem.isEmpty() || words.positional.size() < 2 || words.positional.size() > 3) {
        io.err << (words.problem.isEmpty() ? QStringLiteral("Give a video and a lines file.")
                                           : words.problem)
               << '\n'
               << QStringLiteral("Usage: orvane_cli captions VIDEO LINES.json [OUT.mp4] [--from "
                                 "TIME] [--to TIME]\n");
        co_return WrongUse;
    }
    std::chrono::milliseconds from{0};
    std::optional<std::chrono::milliseconds> to;
    if (const auto value = words.values.find(QStringLiteral("--from"));
        value != words.values.end()) {
        const auto ms = millisecondsOf(value->second);
        if (!ms) {
            io.err << notMilliseconds << '\n';
            co_return WrongUse;
        }
        from = *ms;
    }
    if (const auto value = words.values.find(QStringLiteral("--to")); value != words.values.end()) {
        to = millisecondsOf(value->second);
        if (!to) {
            io.err << notMilliseconds << '\n';
            co_return WrongUse;
        }
        // Here from is already settled, whatever the order on the command line. Equal times such
        // as 2000 and 2000 are refused too.
        if (*to <= from) {
            io.err << "The end must be after the start.\n";
            co_return WrongUse;
        }
    }

    const QString video = words.positional.at(0);
    // An absent OUT gives an empty string here, where at(2) would be out of range.
    const QString output = words.positional.value(2);
    if (const auto refused =
            checkFiles(io, QStringList() << video << words.positional.at(1), output))
        co_return *refused;
    // An empty name has no suffix, so checkEnding would refuse it.
    if (!output.isEmpty())
        if (const auto refused =
                checkEnding(io, "captions", output, {QStringLiteral("mp4")}, "an MP4 video"))
            co_return *refused;
    const LinesFile file = readLines(words.positional.at(1));
    if (!file.problem.isEmpty()) {
        io.err << file.problem << '\n';
        co_return Failed;
    }
    if (file.skipped > 0)
        io.err << QStringLiteral("Left out %1 %2 without a whole-number \"start\" and \"end\" "
                                 "and a \"text\".\n")
                      .arg(file.skipped)
                      .arg(file.skipped == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    QCoro::Task<std::optional<int>> checking = checkInput(
        io, QStringLiteral("Could not add the captions."), video, ffmpeg::InputKind::video);
    if (const std::optional<int> refused = co_await std::move(checking))
        co_return *refused;

    const ffmpeg::CaptionProgress progress = progressPrinter(io.err);
    QString result;
    try {
        auto task = media::burnCaptions(video, file.lines, from, to, progress);
        result = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (result == video)
        io.err << "No line shows within the video, so it is unchanged.\n";
    if (!output.isEmpty()) {
        // placeResult moves its file away, which would cost the user the original when result is
        // the video itself, so that case is copied instead.
        if (const auto failed =
                result == video ? placeCopy(io, video, output) : placeResult(io, result, output))
            co_return *failed;
        result = output;
    }
    io.out << result << '\n';
    co_return Done;
}

} // namespace orvane::cli
