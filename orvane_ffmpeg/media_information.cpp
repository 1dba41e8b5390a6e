/*
 * Turns the probe's JSON text into a MediaInformation and answers questions about it: how far a
 * stream is turned, what size it shows at, whether the file is a still picture. Parsing copies
 * what it needs out of the JSON document, so the result does not depend on the text it came from.
 * A field that is absent or of the wrong kind becomes an empty value and does not fail the parse.
 * The later functions work on that result alone; displaySize combines the first video stream with
 * its rotation.
 */
#include "orvane_ffmpeg/media_information.h"

#include "orvane_ffmpeg/bounded_json.h"

#include <cmath>
#include <cstdlib>

namespace orvane::ffmpeg {

namespace {

// Accepts a JSON string or a number, so 44100 and "44100" both give the text "44100". Other kinds,
// null included, count as absent.
std::optional<QString> textOf(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return std::nullopt;
}

// Accepts an integer or a string that is wholly one: "1080" gives 1080, "1080p" gives nothing.
std::optional<int> intOf(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<int>();
    if (it->is_string()) {
        bool ok = false;
        const int value = QString::fromStdString(it->get<std::string>()).toInt(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// A turn in whole degrees from 0 to 359, or nothing for an angle that is none. A display matrix
// of zeros has no angle: ffprobe prints its NaN as the smallest 64-bit integer, whose negation
// (and any rounding of an angle beyond the range of an integer) is undefined.
std::optional<int> degreesOf(double angle) {
    if (!std::isfinite(angle) || std::fabs(angle) > 1e6)
        return std::nullopt;
    // Rounding comes before the remainder, so 359.6 becomes 360 and then 0, never 360. The sign is
    // dropped first: -90 gives 90.
    return int(std::lround(std::fabs(angle))) % 360;
}

} // namespace

// The pointer leads into `streams`, so it holds only while this object lives and that vector is
// left unchanged.
const MediaStream* MediaInformation::firstStream(const QString& type) const {
    for (const auto& stream : streams)
        if (stream.type == type)
            return &stream;
    return nullptr;
}

std::optional<MediaInformation> parseMediaInformation(const QByteArray& json) {
    const auto doc = parseBoundedJson<nlohmann::json>(json.constBegin(), json.constEnd());
    // An empty object passes: the result then has no duration and no streams, which callers must
    // tell apart from nothing.
    if (!doc.is_object())
        return std::nullopt;
    MediaInformation info;
    if (const auto it = doc.find("format"); it != doc.end() && it->is_object()) {
        info.format = *it;
        info.duration = textOf(*it, "duration");
    }
    if (const auto it = doc.find("streams"); it != doc.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_object())
                continue;
            MediaStream stream;
            stream.type = textOf(entry, "codec_type").value_or(QString());
            stream.codec = textOf(entry, "codec_name").value_or(QString());
            stream.width = intOf(entry, "width");
            stream.height = intOf(entry, "height");
            stream.sampleRate = textOf(entry, "sample_rate");
            stream.properties = entry;
            info.streams.push_back(std::move(stream));
        }
    }
    return info;
}

int rotationOf(const nlohmann::json& properties) {
    if (const auto tags = properties.find("tags"); tags != properties.end() && tags->is_object()) {
        if (const auto rotate = tags->find("rotate"); rotate != tags->end()) {
            std::optional<int> degrees;
            if (rotate->is_number_integer()) {
                degrees = degreesOf(rotate->get<double>());
            } else if (rotate->is_string()) {
                bool ok = false;
                const qlonglong value =
                    QString::fromStdString(rotate->get<std::string>()).toLongLong(&ok);
                if (ok)
                    degrees = degreesOf(double(value));
            }
            // A usable tag wins even when it is 0, and the side data is then not looked at. A tag
            // such as "90.5" is no whole number and falls through to it.
            if (degrees)
                return *degrees;
        }
    }
    if (const auto list = properties.find("side_data_list");
        list != properties.end() && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_object())
                continue;
            const auto rotation = entry.find("rotation");
            if (rotation != entry.end() && rotation->is_number())
                if (const auto degrees = degreesOf(rotation->get<double>()))
                    return *degrees;
        }
    }
    return 0;
}

std::optional<std::pair<int, int>> displaySize(const MediaInformation& info) {
    const MediaStream* video = info.firstStream(QStringLiteral("video"));
    if (!video || !video->width || !video->height)
        return std::nullopt;
    // A 1920x1080 stream turned by 90 or 270 is shown as 1080x1920; 0 and 180 keep the stored
    // order.
    if (rotationOf(video->properties) % 180 != 0)
        return std::pair{*video->height, *video->width};
    return std::pair{*video->width, *video->height};
}

bool isPicture(const MediaInformation& info) {
    const auto name = info.format.find("format_name");
    if (name == info.format.end() || !name->is_string())
        return false;
    const QString format = QString::fromStdString(name->get<std::string>());
    // The suffix covers names such as "png_pipe" without listing each picture format.
    return format == QLatin1String("image2") || format.endsWith(QLatin1String("_pipe")) ||
           format == QLatin1String("webp");
}

} // namespace orvane::ffmpeg
