// The photo editor's reading of a picture, on any bytes: the EXIF orientation is one of the
// eight, and a decode gives a picture no larger than the whole or a sentence, never both or
// neither.
#include "platform/image_editor/image_codec.h"

#include <cstdlib>

using namespace orvane::platform;

namespace {

void check(const DecodedPicture& picture) {
    if (picture.image.isNull() == picture.error.isEmpty())
        std::abort();
    if (!picture.image.isNull() && (picture.image.width() > picture.sourceSize.width() ||
                                    picture.image.height() > picture.sourceSize.height()))
        std::abort();
}

} // namespace

// Qt's own JPEG reader, the fallback, warns on every damaged input; the warnings cost more
// than the reading.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int orientation = exifOrientation(bytes);
    if (orientation < 1 || orientation > 8)
        std::abort();
    const std::optional<QSize> whole = pictureSize(bytes);
    check(decodePicture(bytes, QSize(64, 64)));
    // The full decode only for small pictures: a large one costs seconds under the sanitizers
    // and is read by the scaled path above all the same.
    if (whole && qint64(whole->width()) * whole->height() <= 1'000'000)
        check(decodePicture(bytes));
    return 0;
}
