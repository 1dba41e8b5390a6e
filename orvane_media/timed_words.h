#pragma once
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvane::media {

// One spoken line: shown from `start` to `end` of the source video.
struct TimedWords {
    std::chrono::milliseconds start{0};
    std::chrono::milliseconds end{0};
    QString text;

    bool operator==(const TimedWords&) const = default;
};

// {"start": ms, "end": ms, "text": "..."}, times as whole milliseconds, keys in that order (the
// form kept in drafts).
nlohmann::ordered_json toJson(const TimedWords& words);

// A line from its JSON object; nothing unless "start" and "end" are whole numbers and "text" is
// a string. Drafts are written by other versions of this program and by hand, so a line that
// does not read is skipped rather than guessed at.
std::optional<TimedWords> timedWordsFromJson(const nlohmann::ordered_json& json);

// Every line of a JSON array that reads (the others skipped); nothing for anything else.
std::vector<TimedWords> timedWordsListFromJson(const nlohmann::ordered_json& json);

} // namespace orvane::media
