/*
 * Downloads a link to a file, checking the words, the size limit and the output place before the
 * transfer starts. The finished file stays where the downloader put it, or is moved to OUT when
 * one was given. Progress and errors go to standard error and only the final path to standard
 * output, so a script can read the path alone.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/media_download.h"

#include <memory>

namespace orvane::cli {

QCoro::Task<int> downloadCommand(const QStringList& arguments, CommandIo& io) {
    const QString largestOption = QStringLiteral("--largest");
    const ParsedWords words = parseWords(arguments, QStringList{largestOption}, QStringList());
    if (!words.problem.isEmpty() || words.positional.isEmpty() || words.positional.size() > 2) {
        io.err << (words.problem.isEmpty() ? QStringLiteral("Give a link and, if you like, a file.")
                                           : words.problem)
               << '\n'
               << QStringLiteral("Usage: orvane_cli download URL [OUT] [--largest MB]\n");
        co_return WrongUse;
    }
    timeline::DownloadLimits limits;
    if (const auto given = words.values.find(largestOption); given != words.values.end()) {
        bool ok = false;
        const qint64 megabytes = given->second.toLongLong(&ok);
        // Up to a petabyte: a number beyond is no size anyone means, and its bytes must fit.
        if (!ok || megabytes < 1 || megabytes > (qint64(1) << 30)) {
            io.err << "--largest takes whole megabytes, 1 or more.\n";
            co_return WrongUse;
        }
        // Megabytes become bytes by a shift of 20: 8192 gives 8589934592. The largest accepted
        // number, 2^30, gives 2^50, far inside 64 bits. Without the option the limits keep their
        // defaults.
        limits.largest = megabytes << 20;
    }
    const QString link = words.positional.at(0);
    // value() gives a default string when there is no second word, where at() would be out of
    // range; the code below takes that as no OUT.
    const QString output = words.positional.value(1);
    if (const auto refused = checkFiles(io, QStringList(), output))
        co_return *refused;
    const auto percent = percentPrinter(io.err);
    // Shared between copies of the callback, so the notice about an unknown size appears once
    // however often progress comes without a fraction.
    auto toldUnsized = std::make_shared<bool>(false);
    timeline::DownloadProgress progress = [&io, percent, toldUnsized](std::optional<double> f) {
        if (f) {
            percent(*f);
        } else if (!*toldUnsized) {
            *toldUnsized = true;
            io.err << "Downloading (the link does not say how much)...\n";
            io.err.flush();
        }
    };
    QString path;
    try {
        // Into this run's folder when it goes on to OUT, so a killed download leaves nothing.
        auto task = timeline::downloadMedia(QUrl(link), progress, limits,
                                            output.isEmpty() ? QString() : runFolder());
        path = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (!output.isEmpty()) {
        if (const auto failed = placeResult(io, path, output))
            co_return *failed;
        // From here the path is the one the user typed, since the file no longer lies in the run's
        // folder.
        path = output;
    }
    io.out << path << '\n';
    co_return Done;
}

} // namespace orvane::cli
