/*
 * Runs up to three asynchronous steps in a row, each working on the path the one before it
 * returned. Every output is noted as soon as its step completes, so that cleanup knows what to
 * delete after a failure as well as after success.
 */
#include "orvane_video_editor_minimal/core/video_save.h"

#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/burn_captions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace orvane::video {
namespace {

bool samePath(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Removes what this run made except `keep` (the result); the source is never in the list.
void removeMade(const QStringList& made, const QString& source, const QString& keep) {
    for (const QString& path : made)
        if (!samePath(path, source) && (keep.isEmpty() || !samePath(path, keep)))
            QFile::remove(path);
}

// Outside the coroutine, so the list of steps' outputs survives a throw through it.
void noteMade(QStringList& made, const QString& path, const QString& source) {
    // A path equal to the source or already noted is skipped, so a step may hand back its input.
    if (!samePath(path, source) && !made.contains(path))
        made << path;
}

} // namespace

// The request is taken by value and lives in the coroutine's frame, which keeps the reference c
// valid across each co_await.
QCoro::Task<QString> saveVideo(SaveRequest request) {
    const VideoEditChoices& c = request.choices;
    const QString source = request.source;
    // Without a trim the source comes back even if other choices are set; the steps below read
    // c.trim unchecked.
    if (!c.trim || !changed(c, request.length))
        co_return source;

    QStringList made;
    QString path = source;
    try {
        const QString chain = shapeChain(c);
        if (!chain.isEmpty()) {
            auto filtering = ffmpeg::filterVideo(path, chain);
            path = co_await std::move(filtering);
            noteMade(made, path, source);
        }
        if (remade(c, request.length)) {
            ffmpeg::RenderRequest render;
            render.path = path;
            render.start = c.trim->start;
            render.end = c.trim->end;
            render.keepSound = c.keepSound;
            render.mute = c.mute;
            // A picture passed along without captions is ignored.
            render.overlay = c.captions.empty() ? std::nullopt : request.picture;
            render.song = c.song;
            render.songVolume = c.songVolume;
            auto rendering = ffmpeg::renderVideo(std::move(render));
            path = co_await std::move(rendering);
            noteMade(made, path, source);
        }
        if (c.spoken) {
            std::optional<TimeMs> to = c.trim->end;
            auto burning = media::burnCaptions(path, *c.spoken, c.trim->start, to);
            path = co_await std::move(burning);
            noteMade(made, path, source);
        }
    } catch (...) {
        // An empty keep spares nothing but the source.
        removeMade(made, source, QString());
        throw;
    }
    // After a filter and a render, the filtered file goes and the rendered one stays.
    removeMade(made, source, path);
    co_return path;
}

} // namespace orvane::video
