#pragma once
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvane::ffmpeg {

// One stream as the probe reports it. `properties` holds every field FFmpeg gave, "tags" and
// "side_data_list" included, for the rules that need more than the common fields.
struct MediaStream {
    QString type;  // "video", "audio", "subtitle", "data", ...; empty when FFmpeg gave none
    QString codec; // "h264", "aac", "png", ...; empty when FFmpeg gave none
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> sampleRate; // text, as FFmpeg writes it ("44100")
    nlohmann::json properties = nlohmann::json::object();
};

// What a media file holds, as FFmpeg's probe reads it.
struct MediaInformation {
    std::optional<QString> duration; // the container's, in seconds as text ("1.000000")
    std::vector<MediaStream> streams;
    nlohmann::json format = nlohmann::json::object(); // every format property

    const MediaStream* firstStream(const QString& type) const;
};

// Reads ffprobe's `-print_format json -show_format -show_streams` output; nothing when the
// text is not such a document.
std::optional<MediaInformation> parseMediaInformation(const QByteArray& json);

// Degrees a stream is turned by when shown: the "rotate" tag when it holds a whole number,
// else the first numeric "rotation" in the side data that is an angle; always from 0 to 359,
// the direction left out. 0 when none is given.
int rotationOf(const nlohmann::json& properties);

// Whether the file is a still picture (PNG, JPEG, WebP, ...) that FFmpeg reads as a one-frame
// video, by the format the probe names.
bool isPicture(const MediaInformation& info);

// Width and height as shown on screen (rotation applied) of the first video stream; nothing
// without a video stream or when it lacks a size.
std::optional<std::pair<int, int>> displaySize(const MediaInformation& info);

} // namespace orvane::ffmpeg
