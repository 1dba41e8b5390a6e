#include "orvane_video_editor_advanced/core/preview_picture.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

namespace {

// Seeking to the very end of a file finds no frame there; this far before it is still inside
// the last frame at any common frame rate.
constexpr double lastFrameLead = 0.01;

bool usable(QSizeF size) {
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 &&
           size.height() > 0;
}

QRectF fitted(QRectF box, QSizeF size) {
    if (!usable(size) || box.isEmpty())
        return box;
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    const QSizeF shown = size * scale;
    return QRectF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2,
                  shown.width(), shown.height());
}

} // namespace

QRectF croppedPart(QSizeF source, const std::optional<CropRect>& crop) {
    if (!crop)
        return QRectF(QPointF(0, 0), source);
    const double left = std::clamp(crop->left, 0.0, 1.0);
    const double top = std::clamp(crop->top, 0.0, 1.0);
    const double right = std::clamp(crop->right, left, 1.0);
    const double bottom = std::clamp(crop->bottom, top, 1.0);
    return edit::cropPixels(CropRect{left, top, right, bottom}, QRectF(QPointF(0, 0), source));
}

QRectF pictureRect(QRectF area, QSizeF source, const std::optional<CropRect>& crop) {
    if (!usable(source))
        return area;
    return fitted(area, croppedPart(source, crop).size());
}

QRectF overlayRect(QRectF picture, QSizeF photo) {
    return fitted(picture, photo);
}

MainPicture mainPictureAt(const EditProject& project, double time) {
    if (!project.video)
        return {};
    const EditTrack& v = *project.video;
    // The export pads the front with black only when it is more than rounding noise.
    if (time < v.start && v.start - project.origin() > 0.01)
        return {MainPicture::Kind::black};
    if (v.isStill)
        return {MainPicture::Kind::frame, 0, time >= v.end()};
    // Trimmed, the file's last frame shown is the trim's; extended, the file plays out whole.
    const double content = std::max(0.0, v.trimmedTo.value_or(v.length));
    const double into = time - v.start;
    const bool held = into >= content - lastFrameLead;
    const double at = std::clamp(into, 0.0, std::max(0.0, content - lastFrameLead));
    return {MainPicture::Kind::frame, std::llround(at * 1000), held};
}

} // namespace orvane::timeline
