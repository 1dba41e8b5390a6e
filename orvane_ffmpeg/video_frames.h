#pragma once
#include "orvane_edit/edit_time.h"
#include "orvane_ffmpeg/run_ffmpeg.h"

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace orvane::ffmpeg {

using edit::TimeMs;

// One packet of a video's picture, as ffmpeg reads it.
struct VideoPacket {
    qint64 pts = 0;      // when its frame starts, in the stream's ticks from the file's start
    qint64 duration = 0; // ticks; 0 when the file does not say
    bool key = false;    // a frame decodes from here without any before it
    bool hidden = false; // an edit list hides its frame: it is decoded but never shown
};

// Every packet of a video's first picture stream in decoding order, and the length of a tick.
struct VideoFrameIndex {
    qint64 tickNum = 1;
    qint64 tickDen = 1;
    std::vector<VideoPacket> packets;
};

// The index from ffmpeg's framecrc listing of the stream copied ("-c copy -f framecrc"):
// nothing when it lists no packet or no time base.
std::optional<VideoFrameIndex> parseFrameIndex(QByteArrayView framecrc);

// The index of the video at `path`: one pass of ffmpeg that copies the packets to a listing,
// reading the file but decoding nothing. Nothing when ffmpeg cannot read the file.
// A failed listing's log is appended to `logs` when given.
QCoro::Task<std::optional<VideoFrameIndex>> videoFrames(QString path, JobHandle job = {},
                                                        QString* logs = nullptr);

// The index of the packets around start..end: from the keyframe before the start to a
// little past the end, each at the time the whole index gives it, so frameCut() of that span
// is the same on it; reading a 30 s span of a one-hour file takes a fraction of reading it
// all. The whole index where the window cannot be read so exactly.
QCoro::Task<std::optional<VideoFrameIndex>> videoFramesAround(QString path, TimeMs start,
                                                              TimeMs end, JobHandle job = {},
                                                              QString* logs = nullptr);

// Whether the file is MP4, MOV or one of their kin (it opens with an "ftyp" box).
bool isoMedia(const QString& path);

// What a trim start..end keeps, as the player shows it: from the frame on screen at `start`
// to the frame on screen at `end`, both kept. The frame on screen at a time is the last one
// starting at or before it (the first frame before any starts).
struct FrameCut {
    qint64 first = 0;   // ticks: where the first kept frame starts
    qint64 until = 0;   // ticks: where the last kept frame ends, the start of the one after it
    int firstFrame = 0; // frames counted in showing order from 0
    int lastFrame = 0;
    // How many packets a stream copy takes from the first frame's on, when a copy can hold
    // exactly the kept frames: the first is a keyframe and, in decoding order, the kept frames
    // come before any other. Nothing otherwise (the picture must then be re-encoded).
    std::optional<int> copyPackets;
};
std::optional<FrameCut> frameCut(const VideoFrameIndex& index, TimeMs start, TimeMs end);

// Ticks as seconds with six decimals, rounded to the nearest microsecond: ffmpeg reads times
// in microseconds and rounds them back to the stream's ticks, so a frame's start written so is
// that frame's start exactly ("1.001000", "1.033333").
QString tickSeconds(const VideoFrameIndex& index, qint64 ticks);

// The encoder's time base for a re-encoding that keeps every frame at its own time (a variable
// frame rate included): the stream's own, or 1/60000 where the stream's ticks are finer than
// MPEG-4 Part 2 can count (its limit is 65535 a second).
QString keptTimeBase(const VideoFrameIndex& index);

} // namespace orvane::ffmpeg
