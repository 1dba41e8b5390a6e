#pragma once
#include "orvane_ffmpeg/caption_line.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvane::media {

// {"start": ms, "end": ms, "text": "..."}, times as whole milliseconds, keys in that order (the
// form kept in drafts).
nlohmann::ordered_json toJson(const ffmpeg::CaptionLine& words);

// A line from its JSON object; nothing unless "start" and "end" are whole numbers and "text" is
// a string. Drafts are written by other versions of this program and by hand, so a line that
// does not read is skipped rather than guessed at.
std::optional<ffmpeg::CaptionLine> captionLineFromJson(const nlohmann::ordered_json& json);

// Every line of a JSON array that reads (the others skipped); nothing for anything else.
std::vector<ffmpeg::CaptionLine> captionLinesFromJson(const nlohmann::ordered_json& json);

} // namespace orvane::media
