// SubRip caption files as users import them: any bytes give either lines or a sentence naming a
// line of the file, never both; every line read lasts a positive time, and writing the lines
// out and reading them back gives the same lines.
#include "orvane_video_editor_minimal/core/caption_lines.h"

#include <cstdlib>

using namespace orvane::video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const SubRipReading read = readSubRip(text);
    if (read.error) {
        if (!read.lines.empty() || read.error->isEmpty())
            std::abort();
        return 0;
    }
    if (read.lines.empty())
        std::abort();
    for (const CaptionLine& line : read.lines)
        if (line.start < TimeMs(0) || line.end <= line.start)
            std::abort();
    const SubRipReading again = readSubRip(subRipText(read.lines));
    if (again.error || again.lines != read.lines)
        std::abort();
    return 0;
}
