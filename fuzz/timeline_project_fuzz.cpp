// A timeline project as kept in its draft: any JSON reads into a project whose own JSON
// reads back to the same project.
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <cstdlib>

using orvane::timeline::EditProject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto document =
        orvane::ffmpeg::parseBoundedJson<orvane::timeline::ProjectJson>(text, text + size);
    if (document.is_discarded())
        return 0;
    const auto every = [](const QString&) { return true; };
    const EditProject project = EditProject::fromJson(document, every);
    const auto written = project.toJson();
    if (EditProject::fromJson(written, every).toJson() != written)
        std::abort();
    return 0;
}
