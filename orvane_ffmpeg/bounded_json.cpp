/*
 * Counts open brackets in one pass without recursion, so deep text costs no stack here.
 */
#include "orvane_ffmpeg/bounded_json.h"

namespace orvane::ffmpeg {

bool jsonNestsWithin(const char* begin, const char* end, int limit) {
    int depth = 0;
    bool inString = false;
    for (const char* p = begin; p != end; ++p) {
        if (inString) {
            if (*p == '\\') {
                // The escaped character is skipped, so \" does not end the string; without the
                // break, ++p would pass end.
                if (++p == end)
                    break;
            } else if (*p == '"') {
                inString = false;
            }
            continue;
        }
        switch (*p) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With limit 2, [[ passes and a third opener fails at once.
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            // A stray closer makes the text invalid; the parser says so, not the depth.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace orvane::ffmpeg
