// The simple video editor's draft: any JSON reads into choices that fit the video (the trim
// inside it, the crop inside the picture) and whose own document reads back to the same.
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"

#include <cstdlib>

using namespace orvane::video;

namespace {

bool fits(const VideoEditChoices& c, TimeMs length) {
    if (!c.trim || c.trim->start < TimeMs(0) || c.trim->start > c.trim->end ||
        c.trim->end > length || c.turns < 0 || c.turns > 3 || !(c.songVolume >= 0) ||
        !(c.songVolume <= 1))
        return false;
    if (c.crop && !(c.crop->left >= 0 && c.crop->top >= 0 && c.crop->left < c.crop->right &&
                    c.crop->top < c.crop->bottom && c.crop->right <= 1 && c.crop->bottom <= 1))
        return false;
    for (const PictureWords& caption : c.captions)
        if (!(caption.position.x() >= 0 && caption.position.x() <= 1 && caption.position.y() >= 0 &&
              caption.position.y() <= 1))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto document =
        orvane::ffmpeg::parseBoundedJson<orvane::media::DraftDocument>(text, text + size);
    if (document.is_discarded())
        return 0;
    // The song "exists" by a rule of the name alone, so a run never depends on the disk.
    const FileExists exists = [](const QString& path) { return path.size() % 2 == 0; };
    for (const TimeMs length : {TimeMs(0), TimeMs(1000), TimeMs(7'200'000)}) {
        const VideoEditChoices choices = readDraft(document, length, exists);
        if (!fits(choices, length))
            std::abort();
        const std::optional<orvane::media::DraftDocument> written = draftOf(choices);
        if (!written || readDraft(*written, length, exists) != choices)
            std::abort();
    }
    return 0;
}
