/*
 * Turns pairs of photo and seconds into one MP4. The words are checked first, then the files and
 * the ending of the output name; only then is the video made in the run's folder and put in place
 * at OUT.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include <QFileInfo>
#include <cmath>

namespace orvane::cli {

namespace {

const char* const usage = "Usage: orvane_cli slideshow OUT.mp4 PHOTO SECONDS [PHOTO SECONDS ...]\n";

} // namespace

QCoro::Task<int> slideshowCommand(const QStringList& arguments, CommandIo& io) {
    const QString output = arguments.at(0);
    // OUT plus whole pairs is an odd count: 3 arguments are one photo, 4 leave a photo without its
    // seconds.
    if (arguments.size() % 2 == 0) {
        io.err << "Give each photo with its seconds.\n" << usage;
        co_return WrongUse;
    }
    std::vector<timeline::SlidePhoto> photos;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        bool ok = false;
        const double seconds = arguments.at(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0.2 || seconds > 14400) {
            io.err << QStringLiteral("The seconds of %1 must be a number from 0.2 to 14400.")
                          .arg(arguments.at(i))
                   << '\n';
            co_return WrongUse;
        }
        photos.push_back({arguments.at(i), timeline::timeOf(seconds)});
    }
    // The paths are copied here because photos is moved into makeSlideshow below.
    QStringList inputs;
    for (const timeline::SlidePhoto& photo : photos)
        inputs << photo.path;
    if (const auto refused = checkFiles(io, inputs, output))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "slideshow", output, {QStringLiteral("mp4")}, "an MP4 video"))
        co_return *refused;
    QString made;
    try {
        auto task = timeline::makeSlideshow(std::move(photos), runFolder());
        made = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (const auto failed = placeResult(io, made, output))
        co_return *failed;
    // Printed only once the result is in place, so a path on standard output means success.
    io.out << QFileInfo(output).absoluteFilePath() << '\n';
    co_return Done;
}

} // namespace orvane::cli
