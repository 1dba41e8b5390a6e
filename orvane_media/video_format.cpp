/*
 * Keeps the re-encoding format in the settings store and hands it to the ffmpeg layer, which holds
 * the one in use.
 */
#include "orvane_media/video_format.h"

#include "platform/settings/settings_store.h"

namespace orvane::media {

namespace {
const QString kH264 = QStringLiteral("h264");
const QString kMpeg4 = QStringLiteral("mpeg4");
} // namespace

ffmpeg::VideoFormat VideoFormatChoice::read() {
    try {
        const auto value = platform::SettingsStore::instance().read(QString::fromLatin1(key));
        // A value of another type counts as unknown, even if it could convert to text.
        if (value && value->typeId() == QMetaType::QString && value->toString() == kMpeg4)
            return ffmpeg::VideoFormat::fastMpeg4;
    } catch (const platform::SettingsError&) {
    }
    return ffmpeg::VideoFormat::h264;
}

void VideoFormatChoice::choose(ffmpeg::VideoFormat format) {
    // Set before the store is touched, so a failed write cannot stop the choice taking effect.
    ffmpeg::setVideoFormat(format);
    try {
        platform::SettingsStore::instance().write(
            QString::fromLatin1(key), format == ffmpeg::VideoFormat::h264 ? kH264 : kMpeg4);
    } catch (const platform::SettingsError&) {
    }
}

void VideoFormatChoice::apply() {
    ffmpeg::setVideoFormat(read());
}

} // namespace orvane::media
