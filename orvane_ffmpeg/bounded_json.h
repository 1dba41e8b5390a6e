#pragma once
#include <cstddef>

namespace orvane::ffmpeg {

// Far deeper than any draft or project this program writes or anything ffprobe prints (they
// nest four or five levels), and shallow enough that the JSON library's recursive copies,
// comparisons and dumps stay well inside the stack: a draft nested 100,000 levels deep parses
// fine and then overflows the stack at the first copy.
constexpr int kJsonDepthLimit = 64;

// Whether no array or object in the text lies more than `limit` levels deep. A linear scan
// that steps over strings; it tells nothing about whether the text is valid JSON.
bool jsonNestsWithin(const char* begin, const char* end, int limit = kJsonDepthLimit);

// Every JSON text from outside (drafts, projects, probe output) is read through this: a text
// nested too deep gives a discarded value, as a text that is not JSON does.
template <class Json> Json parseBoundedJson(const char* begin, const char* end) {
    if (!jsonNestsWithin(begin, end))
        return Json(Json::value_t::discarded);
    return Json::parse(begin, end, nullptr, false);
}

} // namespace orvane::ffmpeg
