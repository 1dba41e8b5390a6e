#include "cli/command.h"
#include "cli/command_files.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/media_information.h"

#include "platform/image_editor/exif_orientation.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace orvane::cli {

namespace {

const char* const unreadable = "That is not a video or sound this editor can read.";

// What the timeline counts as timed media: a positive duration; a moving picture is a video
// stream that is not a still (cover art and pictures are mjpeg or png streams).
std::optional<nlohmann::ordered_json> summary(const ffmpeg::MediaInformation& info) {
    bool ok = false;
    const double duration = info.duration.value_or(QString()).toDouble(&ok);
    if (!ok || !(duration > 0))
        return std::nullopt;
    bool hasVideo = false;
    bool hasAudio = false;
    for (const auto& stream : info.streams) {
        if (stream.type == QLatin1String("video") && stream.codec != QLatin1String("mjpeg") &&
            stream.codec != QLatin1String("png"))
            hasVideo = true;
        if (stream.type == QLatin1String("audio"))
            hasAudio = true;
    }
    nlohmann::ordered_json result;
    result["duration"] = duration;
    result["hasVideo"] = hasVideo;
    result["hasAudio"] = hasAudio;
    // Cover art is no picture of the sound's: a sound with one has no size.
    const auto size = hasVideo ? ffmpeg::displaySize(info) : std::nullopt;
    result["width"] = size ? nlohmann::ordered_json(size->first) : nlohmann::ordered_json();
    result["height"] = size ? nlohmann::ordered_json(size->second) : nlohmann::ordered_json();
    result["sampleRate"] = nullptr;
    if (const auto* audio = info.firstStream(QStringLiteral("audio")); audio && audio->sampleRate) {
        const int rate = audio->sampleRate->toInt(&ok);
        if (ok)
            result["sampleRate"] = rate;
    }
    return result;
}

// A picture is no timed media, but its size is worth knowing: as shown, so a photo a phone
// stored on its side and marked turned (EXIF) reads as a viewer shows it.
std::optional<nlohmann::ordered_json> pictureSummary(const ffmpeg::MediaInformation& info,
                                                     const QString& path) {
    const auto size = ffmpeg::displaySize(info);
    if (!size)
        return std::nullopt;
    // The EXIF block comes before the picture data, in the first segments of the file.
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(256 * 1024) : QByteArray();
    // An FFmpeg that turns the picture by its EXIF itself reports the turn: not turned twice.
    const ffmpeg::MediaStream* picture = info.firstStream(QStringLiteral("video"));
    const bool turnedAlready = picture && ffmpeg::rotationOf(picture->properties) != 0;
    const bool sideways =
        !turnedAlready && platform::turnsSideways(platform::exifOrientation(head));
    nlohmann::ordered_json result;
    result["duration"] = nullptr;
    result["hasVideo"] = false;
    result["hasAudio"] = false;
    result["width"] = sideways ? size->second : size->first;
    result["height"] = sideways ? size->first : size->second;
    result["sampleRate"] = nullptr;
    return result;
}

} // namespace

QCoro::Task<int> probeCommand(const QStringList& arguments, CommandIo& io) {
    // A name that leads nowhere is said as such, not as a file that cannot be read.
    if (!QFileInfo::exists(arguments.at(0))) {
        io.err << QStringLiteral("There is no file %1.").arg(arguments.at(0)) << '\n';
        co_return Failed;
    }
    if (const auto refused = checkFiles(io, QStringList() << arguments.at(0)))
        co_return *refused;
    std::optional<ffmpeg::MediaInformation> info;
    try {
        info = co_await ffmpeg::FFmpegRunner::instance().probe(arguments.at(0));
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // A JPEG is read as a stream of one frame and 0.04 s, which is no video a person means.
    const auto result = !info                      ? std::nullopt
                        : ffmpeg::isPicture(*info) ? pictureSummary(*info, arguments.at(0))
                                                   : summary(*info);
    if (!result) {
        io.err << unreadable << '\n';
        co_return Failed;
    }
    io.out << QString::fromStdString(result->dump()) << '\n';
    co_return Done;
}

} // namespace orvane::cli
