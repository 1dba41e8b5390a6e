#pragma once
#include "orvane_edit/edit_time.h"
#include "orvane_ffmpeg/run_ffmpeg.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace orvane::ffmpeg {

using edit::TimeMs;

// How a picture is re-encoded when it must be. MPEG-4 Part 2 is fast and in every FFmpeg
// build, but browsers, many phones and messengers do not play it; H.264 plays everywhere.
enum class VideoFormat { fastMpeg4, h264 };

// The format of this process (fastMpeg4 until set); the settings screen and start-up set it.
void setVideoFormat(VideoFormat format);
VideoFormat videoFormat();

// The encoder option sets every re-encoding tries in order, falling back to the next when one
// fails: with h264 the H.264 set comes first and MPEG-4 stays as the fallback.
std::vector<QStringList> encoderOptionSets();
QStringList mpeg4Options();
QStringList h264Options();

// Seconds with exactly three decimals, as every time in an FFmpeg argument list is written
// (1500 ms is "1.500").
QString secondsArg(TimeMs time);

// The span start..end of the video as a new MP4 work file: from the frame the player shows at
// `start` to the one it shows at `end`, both kept, and nothing hidden before or after them.
// The streams are copied when a copy holds exactly those frames (the first is a keyframe and
// no later frame is needed to decode them); otherwise the picture is re-encoded, each frame
// at its own time. `mute` leaves the sound out. With a `job`, its runs. Throws
// CameraMediaException "Could not trim the video.".
QCoro::Task<QString> trimVideo(QString path, TimeMs start, TimeMs end, bool mute,
                               JobHandle job = {});

// The video with an FFmpeg picture filter (mirror, turns, crop) applied, the sound copied;
// every frame keeps its time. Throws CameraMediaException "Could not filter the video: " and
// FFmpeg's reason.
QCoro::Task<QString> filterVideo(QString path, QString filter, JobHandle job = {});

// What the simple editor's Done renders: the span start..end shaped (mirror, turns, crop),
// with a words picture laid over it and a song under it, in one pass over the span alone.
struct RenderRequest {
    QString path;
    TimeMs start{0};
    TimeMs end{0};
    QString shape; // an FFmpeg picture filter for the kept frames, before the words; or empty
    bool keepSound = true;             // the video's own sound plays under the song
    bool mute = false;                 // the video's own sound is dropped
    std::optional<QByteArray> overlay; // TGA bytes, scaled to the picture
    std::optional<QString> song;       // a sound file
    double songVolume = 1.0;
    JobHandle job; // the runs belong to this job when set
};

// Renders the request into a new MP4 work file, keeping the frames trimVideo keeps (the
// picture copied only when trimVideo would copy it); with no shape, overlay or song this is
// exactly trimVideo. A mix that fails (a video without sound) is tried again with the song alone.
// Throws CameraMediaException "Could not make the video.". The overlay's work file never
// outlives the call.
QCoro::Task<QString> renderVideo(RenderRequest request);

// The video turned by `quarterTurns` clockwise as a copy of its streams whose rotation data
// says so, as a new MP4 work file: players turn it as they show it, and nothing is encoded
// again. The turn adds to any rotation the file already has. Nothing where the container
// cannot say it (not an MP4 or MOV) or the copy fails; the caller then re-encodes.
QCoro::Task<std::optional<QString>> turnAsRotation(QString path, int quarterTurns,
                                                   JobHandle job = {});

// How long the video is, from the container; nothing when the probe cannot tell.
QCoro::Task<std::optional<TimeMs>> videoLength(QString path);

// Width and height of the picture as shown (a phone video held upright reports it upright);
// nothing without a readable video stream.
QCoro::Task<std::optional<QSize>> videoDisplaySize(QString path);

} // namespace orvane::ffmpeg
