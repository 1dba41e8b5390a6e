#include "orvane_video_editor_minimal/core/video_save.h"

#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/burn_captions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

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

// The job's progress while the step at `step` runs. Made outside the coroutine: GCC 12
// mistranslates capturing lambdas inside coroutines.
void followStep(const SaveRequest& request, const std::vector<TimeMs>& steps, std::size_t step) {
    if (!request.onProgress)
        return;
    const std::function<void(double)> report = request.onProgress;
    report(doneShare(steps, step, TimeMs(0)));
    if (request.job)
        request.job->onTime = [report, steps, step](qint64 ms) {
            report(doneShare(steps, step, TimeMs(ms)));
        };
}

ffmpeg::CaptionProgress captionProgress(const SaveRequest& request,
                                        const std::vector<TimeMs>& steps, std::size_t step) {
    if (!request.onProgress)
        return {};
    const std::function<void(double)> report = request.onProgress;
    return [report, steps, step](double fraction, const QString&) {
        const TimeMs length = steps[step];
        report(doneShare(steps, step, TimeMs(qint64(double(length.count()) * fraction))));
    };
}

void throwIfStopped(const SaveRequest& request) {
    if (request.job)
        request.job->throwIfStopped();
}

} // namespace

double doneShare(const std::vector<TimeMs>& steps, std::size_t step, TimeMs written) {
    qint64 total = 0;
    qint64 done = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const qint64 length = std::max<qint64>(steps[i].count(), 1);
        total += length;
        if (i < step)
            done += length;
        else if (i == step)
            done += std::clamp<qint64>(written.count(), 0, length);
    }
    return total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 0.0;
}

QCoro::Task<QString> saveVideo(SaveRequest request) {
    const VideoEditChoices& c = request.choices;
    const QString source = request.source;
    if (!c.trim || !changed(c, request.length))
        co_return source;

    QStringList made;
    QString path = source;
    const QString chain = shapeChain(c);
    // The shape goes into the render, which reads the kept span alone: a turn of a long video
    // trimmed short costs the short span, not the whole source.
    const bool render = remade(c, request.length) || !chain.isEmpty();
    const TimeMs span = c.trim->end - c.trim->start;
    std::vector<TimeMs> steps;
    if (render)
        steps.push_back(span);
    if (c.spoken)
        steps.push_back(span);
    std::size_t step = 0;
    try {
        // A turn alone is rotation data on a copy where the container holds it: nothing is
        // encoded again and the picture loses nothing.
        if (c.turns != 0 && c.mirror == Mirror::none && !c.crop && !remade(c, request.length) &&
            !c.spoken) {
            followStep(request, steps, step);
            auto turning = ffmpeg::turnAsRotation(source, c.turns, request.job);
            if (const std::optional<QString> turned = co_await std::move(turning)) {
                noteMade(made, *turned, source);
                throwIfStopped(request);
                co_return *turned;
            }
        }
        if (render) {
            followStep(request, steps, step);
            ffmpeg::RenderRequest render;
            render.path = path;
            render.start = c.trim->start;
            render.end = c.trim->end;
            render.shape = chain;
            render.keepSound = c.keepSound;
            render.mute = c.mute;
            render.overlay = c.captions.empty() ? std::nullopt : request.picture;
            render.song = c.song;
            render.songVolume = c.songVolume;
            render.job = request.job;
            auto rendering = ffmpeg::renderVideo(std::move(render));
            path = co_await std::move(rendering);
            noteMade(made, path, source);
            ++step;
        }
        if (c.spoken) {
            throwIfStopped(request);
            std::optional<TimeMs> to = c.trim->end;
            auto burning = media::burnCaptions(path, *c.spoken, c.trim->start, to,
                                               captionProgress(request, steps, step));
            path = co_await std::move(burning);
            noteMade(made, path, source);
        }
        // A stop asked for while the last step ended still ends the save with nothing made.
        throwIfStopped(request);
    } catch (...) {
        removeMade(made, source, QString());
        throw;
    }
    removeMade(made, source, path);
    co_return path;
}

} // namespace orvane::video
