/*
 * Turns caption lines into JSON objects and back. Reading is strict about types: one missing or
 * mistyped field drops that line, while the rest of the array still reads.
 */
#include "orvane_media/timed_words.h"

#include <limits>

namespace orvane::media {

namespace {

std::optional<qint64> wholeNumber(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative integers as unsigned. One above the qint64 maximum, such as
    // 9223372036854775808, would turn negative in the conversion below. Fractions, and 1500.0 too,
    // were already refused above as floats.
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

nlohmann::ordered_json toJson(const ffmpeg::CaptionLine& words) {
    // ordered_json keeps keys as inserted, so the order of these assignments is the order written.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["start"] = qint64(words.start.count());
    json["end"] = qint64(words.end.count());
    json["text"] = words.text.toStdString();
    return json;
}

std::optional<ffmpeg::CaptionLine> captionLineFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto start = wholeNumber(json, "start");
    const auto end = wholeNumber(json, "end");
    const auto text = json.find("text");
    if (!start || !end || text == json.end() || !text->is_string())
        return std::nullopt;
    return ffmpeg::CaptionLine{std::chrono::milliseconds(*start), std::chrono::milliseconds(*end),
                               QString::fromStdString(text->get<std::string>())};
}

std::vector<ffmpeg::CaptionLine> captionLinesFromJson(const nlohmann::ordered_json& json) {
    std::vector<ffmpeg::CaptionLine> lines;
    if (!json.is_array())
        return lines;
    // Order is kept but positions are not: if the second of three entries does not read, the third
    // becomes lines[1].
    for (const auto& entry : json)
        if (auto line = captionLineFromJson(entry))
            lines.push_back(std::move(*line));
    return lines;
}

} // namespace orvane::media
