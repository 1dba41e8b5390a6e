/*
 * Clips caption lines to a chosen span of a video and hands them to ffmpeg::captionVideo, with a
 * callback that draws a line's picture on a worker thread. When no line survives the clipping, the
 * path goes back unchanged and the video's size is not even read. Otherwise that size feeds both
 * the callback and the strip's top position, so the two agree. A failed size read or drawing is
 * thrown as CameraMediaException.
 */
#include "orvane_media/burn_captions.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/caption_picture.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace orvane::media {

namespace {

// Drawing a strip of a large video takes milliseconds and there is one per line, so it runs
// on a worker. The outcome comes back as a value: an exception thrown on a worker would arrive
// wrapped in another type.
QFuture<std::optional<QByteArray>> drawInBackground(QString text, int w, int h) {
    // Captured by value, since the worker may still run after drawInBackground has returned.
    return QtConcurrent::run([text, w, h]() -> std::optional<QByteArray> {
        try {
            return captionPicture(text, w, h);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

QCoro::Task<QByteArray> drawCaption(QString text, int w, int h) {
    QFuture<std::optional<QByteArray>> drawing = drawInBackground(std::move(text), w, h);
    const std::optional<QByteArray> bytes = co_await drawing;
    // Only a drawing that threw has no value; an empty byte array passes as a result.
    if (!bytes)
        throw ffmpeg::CameraMediaException(QStringLiteral("Could not draw the caption."));
    co_return *bytes;
}

// Made outside any coroutine: GCC 12 mistranslates capturing lambdas inside coroutines.
ffmpeg::CaptionPictureMaker pictureMakerFor(int w, int h) {
    return [w, h](QString text) { return drawCaption(std::move(text), w, h); };
}

} // namespace

// Times come back counted from `from`: with 10 s to 20 s, a line at 8-12 s becomes 0-2 s and one
// at 19-25 s becomes 9-10 s.
std::vector<ffmpeg::CaptionLine> captionLinesWithin(const std::vector<ffmpeg::CaptionLine>& lines,
                                                    std::chrono::milliseconds from,
                                                    std::optional<std::chrono::milliseconds> to) {
    std::vector<ffmpeg::CaptionLine> kept;
    for (const ffmpeg::CaptionLine& line : lines) {
        const auto start = std::max(line.start, from);
        const auto end = to ? std::min(line.end, *to) : line.end;
        // Touching the span is not enough: a line starting exactly at `to` has start equal to end
        // and is dropped.
        if (start >= end || line.text.trimmed().isEmpty())
            continue;
        kept.push_back(ffmpeg::CaptionLine{start - from, end - from, line.text});
    }
    return kept;
}

QCoro::Task<QString> burnCaptions(QString path, std::vector<ffmpeg::CaptionLine> lines,
                                  std::chrono::milliseconds from,
                                  std::optional<std::chrono::milliseconds> to,
                                  ffmpeg::CaptionProgress onProgress) {
    std::vector<ffmpeg::CaptionLine> kept = captionLinesWithin(lines, from, to);
    // The caller may thus get its own source back, so the result is not necessarily a new file.
    if (kept.empty())
        co_return path;
    auto sizeTask = ffmpeg::videoDisplaySize(path);
    const std::optional<QSize> size = co_await std::move(sizeTask);
    if (!size)
        throw ffmpeg::CameraMediaException(QStringLiteral("Could not read the video size."));
    ffmpeg::CaptionPictureMaker maker = pictureMakerFor(size->width(), size->height());
    const int top = captionStripTop(size->width(), size->height());
    auto task =
        ffmpeg::captionVideo(path, std::move(kept), std::move(onProgress), std::move(maker), top);
    co_return co_await std::move(task);
}

} // namespace orvane::media
