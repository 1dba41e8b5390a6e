// The sound editor's draft as kept on disk: any JSON reads into settings within their bounds
// that read back the same once written, and a selection a draft asks for lies inside the sound.
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/waveform_model.h"
#include "orvane_ffmpeg/bounded_json.h"

#include <climits>
#include <cstdlib>

using namespace orvane::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto document =
        orvane::ffmpeg::parseBoundedJson<orvane::media::DraftDocument>(text, text + size);
    if (document.is_discarded())
        return 0;
    const DraftReading draft = readDraft(document);
    const OutputSettings& s = draft.settings;
    if (!(s.volume >= 0.1 && s.volume <= 3.0 && s.speed >= 0.5 && s.speed <= 2.0 &&
          s.semitones >= -12.0 && s.semitones <= 12.0))
        std::abort();
    if (readDraft(writeDraft(QStringLiteral("/nowhere/work.wav"), std::nullopt, s)).settings != s)
        std::abort();
    for (const TimeMs length : {TimeMs{1}, TimeMs{1000}, TimeMs{3'600'000}, TimeMs{INT_MAX}}) {
        const std::optional<orvane::audio::TimeSpan> selection = draftSelection(draft, length);
        if (selection && !(selection->start >= TimeMs{0} && selection->start < selection->end &&
                           selection->end <= length && selection->length() >= kShortestSelection))
            std::abort();
    }
    return 0;
}
