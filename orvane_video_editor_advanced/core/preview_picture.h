#pragma once
// What the preview draws, by the export's own rules: the export's picture is the main picture
// (upright) after the crop, overlays are fitted inside it keeping their own proportions, and
// the main video is black before its start and holds its last frame after its end.
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orvane::timeline {

// The part of a `source`-sized main picture the export keeps, in its pixels.
QRectF croppedPart(QSizeF source, const std::optional<CropRect>& crop);
// Where the exported picture shows in `area`: as large as fits, centred. The whole area while
// the main picture's size is not known.
QRectF pictureRect(QRectF area, QSizeF source, const std::optional<CropRect>& crop);
// Where a photo overlay of `photo` size lies on `picture`: scaled up or down to fit inside it
// with its own proportions, centred.
QRectF overlayRect(QRectF picture, QSizeF photo);

// What the main picture shows at a time on the project's axis.
struct MainPicture {
    enum class Kind { nothing, black, frame };
    Kind kind = Kind::nothing;
    qint64 positionMs = 0; // frame: where in the video's file (0 for a still)
    bool held = false;     // frame: the last frame, held after the video played out
    bool operator==(const MainPicture&) const = default;
};
MainPicture mainPictureAt(const EditProject& project, double time);

} // namespace orvane::timeline
