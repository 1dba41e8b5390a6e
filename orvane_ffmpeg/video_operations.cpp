#include "orvane_ffmpeg/video_operations.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_ffmpeg/video_frames.h"
#include "orvane_ffmpeg/work_files.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <vector>

namespace orvane::ffmpeg {

namespace {

// Atomic so that it can be set while another thread reads it. A job reads it once, when it
// collects its encoder sets, so a change affects jobs that start later.
std::atomic<VideoFormat> g_videoFormat{VideoFormat::fastMpeg4};

void logRun(const char* prefix, const QString& log) {
    qCDebug(lcFfmpeg).noquote() << QString::fromLatin1(prefix) + log;
}

// Made outside the coroutines: GCC 12 mistranslates braced lists whose temporaries live across
// a suspension.
QList<RunInput> videoInput(const QString& path) {
    return QList<RunInput>() << RunInput{path, InputKind::video};
}

// A failed flush counts too: writes are buffered, so a full disk may show up only there. The file
// closes on return, before ffmpeg opens it.
void writeOverlay(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw CameraMediaException(QStringLiteral("Could not make the video."));
}

// The frames of a trim and how the picture gets them: copied packet by packet when that
// holds exactly those frames, else decoded and encoded again.
struct Cut {
    VideoFrameIndex index;
    FrameCut frames;
    bool copy() const { return frames.copyPackets.has_value(); }

    // The video input, from the first kept frame's start. A copy starts at that keyframe; a
    // re-encoding decodes from the keyframe before and ends where the last kept frame ends.
    QStringList input(const QString& path) const {
        QStringList args;
        args << QStringLiteral("-ss") << tickSeconds(index, frames.first);
        if (!copy())
            args << QStringLiteral("-to") << tickSeconds(index, frames.until);
        args << QStringLiteral("-i") << mediaInput(path);
        return args;
    }
    // How the picture is written. A copy takes the kept packets and drops every later one: a
    // copy cut by time alone goes on for the frames decoded before the last one shown. An
    // encoder keeps each frame at its time, so no frame of a variable rate is doubled or lost.
    // `graph`: the picture comes out of a filter graph that ends with keptFrames().
    QStringList picture(const QStringList& options, bool graph = false) const {
        QStringList args;
        if (copy() && !graph) {
            args << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-bsf:v")
                 << QStringLiteral("noise=drop=gte(n\\,%1)").arg(*frames.copyPackets);
            return args;
        }
        if (!graph)
            args << QStringLiteral("-vf") << keptFrames();
        args << options << QStringLiteral("-fps_mode") << QStringLiteral("passthrough")
             << QStringLiteral("-enc_time_base") << keptTimeBase(index);
        return args;
    }
    // A filter that passes the kept frames and no more: where the input ends exactly after the
    // last one, a graph still sends that frame once more at the end's time.
    QString keptFrames() const {
        return QStringLiteral("trim=end_frame=%1").arg(frames.lastFrame - frames.firstFrame + 1);
    }
    QString length() const { return tickSeconds(index, frames.until - frames.first); }
};

QCoro::Task<Cut> cutOf(QString path, TimeMs start, TimeMs end, JobHandle job, QString failure) {
    QString log;
    auto indexing = videoFramesAround(path, start, end, job, &log);
    std::optional<VideoFrameIndex> index = co_await std::move(indexing);
    std::optional<FrameCut> frames;
    if (index)
        frames = frameCut(*index, start, end);
    if (!frames) {
        logRun("video frames: ", QStringLiteral("cannot list the frames of ") + path);
        // The listing is written to the work folder too: a full disk shows here first.
        auto naming = failureNaming(failure, log, videoInput(path));
        const QString told = co_await std::move(naming);
        throw CameraMediaException(told);
    }
    co_return Cut{std::move(*index), *frames};
}

// FFmpeg's argument list for one way of rendering.
QStringList renderArguments(const RenderRequest& r, const Cut& cut, const QString& picture,
                            bool mix, const QStringList& options, const QString& output) {
    const bool overlay = !picture.isEmpty();
    const bool shaped = !r.shape.isEmpty();
    QStringList graph;
    // The shape comes first, so the words picture is scaled to the picture as the page shows it.
    QString base = QStringLiteral("[0:v]");
    if (shaped && overlay) {
        graph << base + r.shape + QStringLiteral("[shaped]");
        base = QStringLiteral("[shaped]");
    }
    if (overlay)
        graph << QStringLiteral("[1:v]") + base + QStringLiteral("scale2ref[ov][base]")
              << QStringLiteral("[base][ov]overlay=0:0,format=yuv420p,") + cut.keptFrames() +
                     QStringLiteral("[v]");
    else if (shaped)
        graph << base + r.shape + QStringLiteral(",format=yuv420p,") + cut.keptFrames() +
                     QStringLiteral("[v]");
    if (r.song) {
        const QString volume = QStringLiteral("[%1:a]volume=%2")
                                   .arg(overlay ? 2 : 1)
                                   .arg(QString::number(r.songVolume, 'f', 2));
        if (mix)
            graph << volume + QStringLiteral("[s]")
                  << QStringLiteral("[0:a][s]amix=inputs=2:duration=first:dropout_transition=0[a]");
        else
            graph << volume + QStringLiteral("[a]");
    }

    QStringList args;
    args << QStringLiteral("-y") << cut.input(r.path);
    if (overlay)
        args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-i") << picture;
    if (r.song)
        args << QStringLiteral("-i") << mediaInput(*r.song);
    if (!graph.isEmpty())
        args << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';'));
    args << QStringLiteral("-map")
         << (overlay || shaped ? QStringLiteral("[v]") : QStringLiteral("0:v:0"));
    if (r.song)
        args << QStringLiteral("-map") << QStringLiteral("[a]");
    else if (!r.mute)
        args << QStringLiteral("-map") << QStringLiteral("0:a?");
    args << cut.picture(options, overlay || shaped);
    if (r.song)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("192k");
    else
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
    args << QStringLiteral("-t") << cut.length() << QStringLiteral("-map_metadata")
         << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << output;
    return args;
}

// Turns both an empty probe and a thrown error into "nothing", leaving the reason in the log. The
// path is held by value because the coroutine outlives suspension; prefix is only a pointer, so
// pass a literal.
QCoro::Task<std::optional<MediaInformation>> probeLogged(QString path, const char* prefix) {
    try {
        auto task = FFmpegRunner::instance().probe(path);
        auto info = co_await std::move(task);
        if (!info)
            logRun(prefix, QStringLiteral("cannot read ") + path);
        co_return info;
    } catch (const std::exception& e) {
        logRun(prefix, QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace

void setVideoFormat(VideoFormat format) {
    g_videoFormat = format;
}

VideoFormat videoFormat() {
    return g_videoFormat;
}

QStringList mpeg4Options() {
    QStringList options;
    // The scale of -q:v runs downwards: a lower number means better quality and a bigger file.
    options << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v")
            << QStringLiteral("2");
    return options;
}

// "veryfast" at quality 20: measured on a 60 s 720p clip it takes about as long as MPEG-4 at
// quality 2 and gives a file of similar size that any player opens.
QStringList h264Options() {
    QStringList options;
    options << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
            << QStringLiteral("veryfast") << QStringLiteral("-crf") << QStringLiteral("20")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
            << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    return options;
}

// The list has at least the MPEG-4 set, so loops over it run once or more. With h264 chosen it
// holds two.
std::vector<QStringList> encoderOptionSets() {
    std::vector<QStringList> sets;
    if (videoFormat() == VideoFormat::h264)
        sets.push_back(h264Options());
    sets.push_back(mpeg4Options());
    return sets;
}

QString secondsArg(TimeMs time) {
    const qint64 ms = time.count();
    // The sign is written separately because whole-number division would lose it: -500 / 1000 is
    // 0, yet the result must be "-0.500".
    const qint64 magnitude = ms < 0 ? -ms : ms;
    return QStringLiteral("%1%2.%3")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

QCoro::Task<QString> trimVideo(QString path, TimeMs start, TimeMs end, bool mute, JobHandle job) {
    const QString failure = QStringLiteral("Could not trim the video.");
    auto cutting = cutOf(path, start, end, job, failure);
    const Cut cut = co_await std::move(cutting);
    // A copy has nothing to fall back on; a re-encoding tries each encoder in turn.
    std::vector<QStringList> optionSets;
    if (cut.copy())
        optionSets.emplace_back();
    else
        optionSets = encoderOptionSets();
    QString log;
    for (const QStringList& options : optionSets) {
        const QString output = fresh(QStringLiteral("mp4"));
        WorkFileGuard partial(output);
        QStringList args;
        args << QStringLiteral("-y") << cut.input(path) << QStringLiteral("-map")
             << QStringLiteral("0:v:0");
        if (!mute)
            args << QStringLiteral("-map") << QStringLiteral("0:a?");
        args << cut.picture(options) << QStringLiteral("-c:a") << QStringLiteral("copy")
             << QStringLiteral("-t") << cut.length() << QStringLiteral("-map_metadata")
             << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
             << output;
        auto task = runFFmpeg(args, log, {}, job);
        if (co_await std::move(task)) {
            partial.keep();
            co_return output;
        }
    }
    logRun("trim video: ", log);
    auto naming = failureNaming(failure, log, videoInput(path));
    const QString told = co_await std::move(naming);
    throw CameraMediaException(told);
}

QCoro::Task<QString> filterVideo(QString path, QString filter, JobHandle job) {
    // Each frame keeps its time, so the trim after this step finds the frames the user saw.
    auto indexing = videoFrames(path, job);
    const std::optional<VideoFrameIndex> index = co_await std::move(indexing);
    QString reason;
    QString lastLog;
    const std::vector<QStringList> optionSets = encoderOptionSets();
    for (const QStringList& options : optionSets) {
        const QString output = fresh(QStringLiteral("mp4"));
        WorkFileGuard partial(output);
        QStringList args;
        args << QStringLiteral("-y") << QStringLiteral("-i") << mediaInput(path)
             << QStringLiteral("-vf") << filter + QStringLiteral(",format=yuv420p")
             << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
             << QStringLiteral("0:a?") << options;
        if (index)
            args << QStringLiteral("-fps_mode") << QStringLiteral("passthrough")
                 << QStringLiteral("-enc_time_base") << keptTimeBase(*index);
        args << QStringLiteral("-c:a") << QStringLiteral("copy") << QStringLiteral("-map_metadata")
             << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
             << output;
        QString log;
        auto task = runFFmpeg(args, log, {}, job);
        if (co_await std::move(task)) {
            partial.keep();
            auto ready = shareReady(output);
            co_return co_await std::move(ready);
        }
        logRun("filter video: ", log);
        reason = lastError(log);
        lastLog = log;
    }
    const QString sentence = QStringLiteral("Could not filter the video.");
    auto naming = failureNaming(sentence, lastLog, videoInput(path));
    if (const QString told = co_await std::move(naming); told != sentence)
        throw CameraMediaException(told);
    throw CameraMediaException(
        reason.isEmpty() ? sentence : QStringLiteral("Could not filter the video: ") + reason);
}

QCoro::Task<QString> renderVideo(RenderRequest request) {
    if (!request.overlay && !request.song && request.shape.isEmpty()) {
        auto task = trimVideo(request.path, request.start, request.end, request.mute, request.job);
        co_return co_await std::move(task);
    }
    auto cutting = cutOf(request.path, request.start, request.end, request.job,
                         QStringLiteral("Could not make the video."));
    const Cut cut = co_await std::move(cutting);

    QString picture;
    if (request.overlay)
        picture = fresh(QStringLiteral("tga"));
    const WorkFileGuard pictureGuard(picture);
    if (request.overlay)
        writeOverlay(picture, *request.overlay);

    // Mixing needs the video's own sound; without one the song alone still makes the video.
    std::vector<bool> mixModes;
    if (request.song && request.keepSound && !request.mute)
        mixModes.push_back(true);
    mixModes.push_back(false);
    std::vector<QStringList> optionSets;
    if (request.overlay || !request.shape.isEmpty() || !cut.copy())
        optionSets = encoderOptionSets();
    else
        optionSets.emplace_back();

    QString lastLog;
    for (const bool mix : mixModes) {
        for (const QStringList& options : optionSets) {
            const QString output = fresh(QStringLiteral("mp4"));
            WorkFileGuard partial(output);
            const QStringList args = renderArguments(request, cut, picture, mix, options, output);
            QString log;
            auto task = runFFmpeg(args, log, {}, request.job);
            if (co_await std::move(task)) {
                partial.keep();
                auto ready = shareReady(output);
                co_return co_await std::move(ready);
            }
            logRun("render video: ", log);
            lastLog = log;
        }
    }
    QList<RunInput> inputs = videoInput(request.path);
    if (request.song)
        inputs.append(RunInput{*request.song, InputKind::sound});
    auto naming = failureNaming(QStringLiteral("Could not make the video."), lastLog, inputs);
    const QString told = co_await std::move(naming);
    throw CameraMediaException(told);
}

namespace {

// The turn the file's display matrix gives its picture, counter-clockwise in degrees, as
// ffprobe reads it and as the "rotate" option of a copy sets it.
int counterClockwise(const MediaStream& video) {
    const auto list = video.properties.find("side_data_list");
    if (list == video.properties.end() || !list->is_array())
        return 0;
    for (const auto& entry : *list)
        if (entry.is_object())
            if (const auto rotation = entry.find("rotation");
                rotation != entry.end() && rotation->is_number())
                return int(std::lround(rotation->get<double>()));
    return 0;
}

} // namespace

QCoro::Task<std::optional<QString>> turnAsRotation(QString path, int quarterTurns, JobHandle job) {
    if (!isoMedia(path))
        co_return std::nullopt;
    auto probing = probeLogged(path, "turn video: ");
    const std::optional<MediaInformation> info = co_await std::move(probing);
    const MediaStream* video = info ? info->firstStream(QStringLiteral("video")) : nullptr;
    if (!video)
        co_return std::nullopt;
    const int degrees = ((counterClockwise(*video) - 90 * quarterTurns) % 360 + 360) % 360;
    const QString output = fresh(QStringLiteral("mp4"));
    WorkFileGuard partial(output);
    QStringList args;
    args << QStringLiteral("-y") << QStringLiteral("-i") << mediaInput(path)
         << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
         << QStringLiteral("0:a?") << QStringLiteral("-c") << QStringLiteral("copy")
         << QStringLiteral("-metadata:s:v:0") << QStringLiteral("rotate=%1").arg(degrees)
         << QStringLiteral("-map_metadata") << QStringLiteral("0") << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << output;
    QString log;
    auto running = runFFmpeg(args, log, {}, job);
    if (!co_await std::move(running)) {
        logRun("turn video: ", log);
        co_return std::nullopt;
    }
    partial.keep();
    auto ready = shareReady(output);
    co_return co_await std::move(ready);
}

QCoro::Task<std::optional<TimeMs>> videoLength(QString path) {
    auto task = probeLogged(path, "video length: ");
    const std::optional<MediaInformation> info = co_await std::move(task);
    if (!info || !info->duration)
        co_return std::nullopt;
    bool ok = false;
    const double seconds = info->duration->toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        co_return std::nullopt;
    // Rounded rather than cut off, because 61.007 * 1000 may come out just under 61007 in floating
    // point.
    co_return TimeMs(std::llround(seconds * 1000.0));
}

QCoro::Task<std::optional<QSize>> videoDisplaySize(QString path) {
    auto task = probeLogged(path, "video size: ");
    const std::optional<MediaInformation> info = co_await std::move(task);
    if (!info)
        co_return std::nullopt;
    // Gives the size after any turn, so a 160x90 stream marked as rotated by -90 is reported as
    // 90x160.
    const auto size = displaySize(*info);
    if (!size)
        co_return std::nullopt;
    co_return QSize(size->first, size->second);
}

} // namespace orvane::ffmpeg
