#include "platform/video_player/frame_decoder.h"

#include "platform/video_player/av_library.h"
#include "platform/video_player/h264_nal.h"
#include <QLoggingCategory>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

namespace orvane::platform {

bool decodeOnward(std::optional<int64_t> decoded, std::optional<int64_t> keyframe, int64_t target,
                  int64_t limitWithoutIndex) {
    if (!decoded || target < *decoded)
        return false;
    // With no keyframe between, starting over would decode everything going on decodes and more.
    if (keyframe)
        return *keyframe <= *decoded;
    return target - *decoded <= limitWithoutIndex;
}

namespace {

const AvLibrary& av() {
    return *avLibrary();
}

// The frames kept for going back to what was shown a moment ago.
constexpr size_t kCacheBytes = 32u << 20;
constexpr size_t kCacheFrames = 48;
// Packets read ahead to learn which frames nothing on screen will need.
constexpr size_t kReadAhead = 300;
// Jumps further back when a jump lands after the target: the last goes about half a minute
// back from the target.
constexpr int kJumpsBack = 6;

int64_t timestampOf(const AVFrame* f) {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

size_t bytesOf(const AVFrame* f) {
    size_t bytes = 0;
    for (const AVBufferRef* buf : f->buf)
        if (buf)
            bytes += buf->size;
    return bytes;
}

// libswscale's name for a frame's colour matrix. Unmarked files get what mpv assumes for them,
// so a paused frame and the playing one look the same.
int colourMatrix(const AVFrame* f) {
    switch (f->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    default:
        return f->width >= 1280 || f->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool fullRange(const AVFrame* f) {
    switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
        return true;
    default:
        return f->color_range == AVCOL_RANGE_JPEG;
    }
}

struct FrameFree {
    void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
struct PacketFree {
    void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

FramePtr newFrame() {
    return FramePtr(av().av_frame_alloc());
}

FramePtr refOf(const AVFrame* f) {
    FramePtr copy = newFrame();
    if (copy && av().av_frame_ref(copy.get(), f) < 0)
        copy.reset();
    return copy;
}

} // namespace

struct FrameDecoder::Worker {
    struct Request {
        uint64_t id = 0;
        enum Kind { Exact, Keyframe, Redraw } kind = Exact;
        std::chrono::milliseconds at{0};
        QSize size;
    };
    enum class Outcome { Done, Stopped, Failed };

    QString path;
    int rotation = 0;
    std::function<void(DecodedFrame)> deliver;

    std::mutex mutex;
    std::condition_variable wakeUp;
    std::optional<Request> pendingShow;
    std::optional<Request> pendingRedraw;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> abandoned{0};
    std::thread thread;

    // Everything below belongs to the thread.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = -1;
    // For H.264, how its packets frame their NAL units; absent for other codecs.
    std::optional<int> h264LengthSize;
    AVRational timeBase{1, 1};
    int64_t startTicks = 0;

    std::deque<PacketPtr> queue; // read, not sent to the decoder yet
    std::set<int64_t> readTimes; // of the packets read since the last jump, not yet shown past
    int64_t lastReadDts = AV_NOPTS_VALUE;
    bool endOfFile = false;
    bool decoderDrained = false;
    int64_t firstDtsAfterJump = AV_NOPTS_VALUE;
    // After a jump, packets before the first keyframe are passed by: seeks in files without an
    // index (MPEG-TS) land on any packet, and a decoder given the middle of a group has nothing
    // to show until the next keyframe.
    bool awaitingKeyframe = false;
    // Learnt when a jump lands on a packet that is not a keyframe: the format's index then holds
    // the demuxer's guesses, not keyframes, and does not tell whether one lies ahead.
    bool seeksLandAnywhere = false;
    bool sentSinceJump = false;
    int64_t lastJump = 0;
    // How much later a keyframe shows than its time in the file's index (MP4's holds decoding
    // times).
    int64_t keyframeDelay = 0;

    // The last frame decoded on the way to a target and the one after it (taken out of the
    // decoder to see where the target's frame ends).
    FramePtr decoded;
    bool canGoOn = false;
    FramePtr ahead;
    FramePtr onScreen;

    struct Kept {
        int64_t start;
        int64_t end; // the next frame's start, or INT64_MAX for the last
        FramePtr frame;
    };
    std::deque<Kept> kept;
    size_t keptBytes = 0;

    bool cancelled(uint64_t id) const { return stop || abandoned.load() == id; }

    static int interrupt(void* self) { return static_cast<Worker*>(self)->stop ? 1 : 0; }

    bool open() {
        if (!avLibrary())
            return false;
        format = av().avformat_alloc_context();
        if (!format)
            return false;
        format->interrupt_callback = {&Worker::interrupt, this};
        const QByteArray file = path.toUtf8();
        // Only local files, also for formats that name other files inside (playlists): a file
        // opened for its picture never reaches out to the network.
        AVDictionary* options = nullptr;
        av().av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = av().avformat_open_input(&format, file.constData(), nullptr, &options);
        av().av_dict_free(&options);
        if (opened < 0) {
            format = nullptr; // freed by the failed open
            return false;
        }
        if (av().avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        streamIndex = av().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;
        AVStream* stream = format->streams[streamIndex];
        codec = av().avcodec_alloc_context3(decoder);
        if (!codec || av().avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return false;
        // Frame threads: the frames between a keyframe and the target decode side by side.
        codec->thread_count = std::max(1, QThread::idealThreadCount());
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (av().avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        timeBase = stream->time_base;
        if (stream->codecpar->codec_id == AV_CODEC_ID_H264)
            h264LengthSize =
                h264::nalLengthSize({stream->codecpar->extradata,
                                     size_t(std::max(0, stream->codecpar->extradata_size))});
        // mpv counts time from the file's start; so does the player.
        if (format->start_time != AV_NOPTS_VALUE)
            startTicks = int64_t(
                std::floor(double(format->start_time) * timeBase.den / (1e6 * timeBase.num)));
        else if (stream->start_time != AV_NOPTS_VALUE)
            startTicks = stream->start_time;
        return true;
    }

    void close() {
        queue.clear();
        decoded.reset();
        ahead.reset();
        onScreen.reset();
        kept.clear();
        if (scaler)
            av().sws_freeContext(scaler);
        if (codec)
            av().avcodec_free_context(&codec);
        if (format)
            av().avformat_close_input(&format);
    }

    int64_t ticksOf(std::chrono::milliseconds at) const {
        // Rounded down: the frame starting after the asked millisecond is not on screen yet.
        const long double scaled = (long double)(std::max<int64_t>(at.count(), 0)) * timeBase.den;
        return startTicks + int64_t(std::floor(scaled / (1000.0L * timeBase.num)));
    }

    double secondsOf(int64_t ticks) const {
        return double(ticks - startTicks) * timeBase.num / timeBase.den;
    }

    // Reads one packet of the picture into the queue; false at the end of the file or on an
    // error (both end the reading).
    bool readPacket() {
        if (endOfFile)
            return false;
        PacketPtr packet(av().av_packet_alloc());
        if (!packet)
            return false;
        for (;;) {
            if (av().av_read_frame(format, packet.get()) < 0) {
                endOfFile = true;
                return false;
            }
            if (packet->stream_index == streamIndex) {
                if (!awaitingKeyframe || (packet->flags & AV_PKT_FLAG_KEY))
                    break;
                seeksLandAnywhere = true;
            }
            av().av_packet_unref(packet.get());
        }
        awaitingKeyframe = false;
        if (packet->dts != AV_NOPTS_VALUE) {
            lastReadDts =
                lastReadDts == AV_NOPTS_VALUE ? packet->dts : std::max(lastReadDts, packet->dts);
            if (firstDtsAfterJump == AV_NOPTS_VALUE)
                firstDtsAfterJump = packet->dts;
        }
        if (packet->pts != AV_NOPTS_VALUE)
            readTimes.insert(packet->pts);
        if ((packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE &&
            packet->dts != AV_NOPTS_VALUE) {
            // The keyframe's own index entry tells how its time there relates to when it shows.
            const AVIndexEntry* entry = av().avformat_index_get_entry_from_timestamp(
                format->streams[streamIndex], packet->dts, AVSEEK_FLAG_BACKWARD);
            if (entry && entry->pos == packet->pos)
                keyframeDelay = packet->pts - entry->timestamp;
        }
        queue.push_back(std::move(packet));
        return true;
    }

    // True when a frame that starts after `pts` and at or before `target` is known: the frame at
    // `pts` is then not the one shown, and if nothing refers to it the decoder may skip it.
    bool passedOver(int64_t pts, int64_t target) {
        if (pts == AV_NOPTS_VALUE || pts >= target)
            return false;
        for (;;) {
            const auto next = readTimes.upper_bound(pts);
            if (next != readTimes.end() && *next <= target)
                return true;
            // Packets not read yet start at or after their decoding time.
            if (endOfFile || queue.size() >= kReadAhead ||
                (lastReadDts != AV_NOPTS_VALUE && lastReadDts > target) || !readPacket())
                return false;
        }
    }

    bool jumpTo(int64_t ticks) {
        av().avcodec_flush_buffers(codec);
        queue.clear();
        readTimes.clear();
        lastReadDts = firstDtsAfterJump = AV_NOPTS_VALUE;
        endOfFile = decoderDrained = sentSinceJump = false;
        awaitingKeyframe = true;
        lastJump = ticks;
        decoded.reset();
        ahead.reset();
        canGoOn = false;
        return av().av_seek_frame(format, streamIndex, ticks, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // Where to jump next when the last jump landed on a keyframe that shows after `target`, or
    // found none before the end: just before that keyframe, which an index finds the group
    // before; then ever further back in time, for files without an index. Absent when there is
    // nowhere further back to go.
    std::optional<int64_t> furtherBack(int64_t target, int jumpsBack) const {
        const bool keyframeFound = firstDtsAfterJump != AV_NOPTS_VALUE;
        const int64_t landed = keyframeFound ? firstDtsAfterJump : lastJump;
        if (jumpsBack >= kJumpsBack || landed <= startTicks || lastJump < startTicks)
            return std::nullopt;
        const int64_t second = timeBase.den / std::max(1, timeBase.num);
        const int64_t back =
            jumpsBack == 0 && keyframeFound
                ? landed - 1
                : std::min(landed - 1, target - (second << std::max(0, jumpsBack - 1)));
        // The file's start is the earliest stream's: the picture's first packet can lie a little
        // before it, and seeks without an index land on the packet at the time asked, so the
        // last jump goes a second before the start.
        return std::max(back, startTicks - second);
    }

    const Kept* keptAt(int64_t target) const {
        for (const Kept& k : kept)
            if (k.start <= target && target < k.end)
                return &k;
        return nullptr;
    }

    void keep(int64_t start, int64_t end, const AVFrame* frame) {
        if (keptAt(start))
            return;
        FramePtr copy = refOf(frame);
        if (!copy)
            return;
        keptBytes += bytesOf(copy.get());
        kept.push_back({start, end, std::move(copy)});
        while (!kept.empty() && (keptBytes > kCacheBytes || kept.size() > kCacheFrames)) {
            keptBytes -= bytesOf(kept.front().frame.get());
            kept.pop_front();
        }
    }

    // Decodes up to the frame for `target` (or the first frame, for a keyframe) and leaves it
    // in `decoded`.
    Outcome reach(uint64_t id, int64_t target, bool exact) {
        AVStream* stream = format->streams[streamIndex];
        std::optional<int64_t> keyframe;
        if (const AVIndexEntry* entry =
                seeksLandAnywhere ? nullptr
                                  : av().avformat_index_get_entry_from_timestamp(
                                        stream, target - keyframeDelay, AVSEEK_FLAG_BACKWARD))
            keyframe = entry->timestamp + keyframeDelay;
        const int64_t twoSeconds = 2 * timeBase.den / std::max(1, timeBase.num);
        const bool onward =
            exact && decodeOnward(canGoOn && decoded ? std::optional(timestampOf(decoded.get()))
                                                     : std::nullopt,
                                  keyframe, target, twoSeconds);

        FramePtr best;
        if (onward) {
            best = std::move(decoded);
        } else if (!jumpTo(target)) {
            return Outcome::Failed;
        }
        FramePtr frame = newFrame();
        if (!frame)
            return Outcome::Failed;
        std::optional<int64_t> end;
        bool flushed = false;
        // A keyframe found by its decoding time can start after the target (frames before it
        // come later in decoding order), and a seek in a file without an index can land past
        // the target's group: then the target's frame is further back.
        int jumpsBack = 0;
        enum class Back { Jumped, Nowhere, Failed };
        const auto jumpBack = [&] {
            const auto back = furtherBack(target, jumpsBack);
            if (!back)
                return Back::Nowhere;
            ++jumpsBack;
            flushed = false;
            return jumpTo(*back) ? Back::Jumped : Back::Failed;
        };
        for (;;) {
            if (cancelled(id))
                return Outcome::Stopped;
            int got = 0;
            if (ahead) {
                av().av_frame_move_ref(frame.get(), ahead.get());
                ahead.reset();
            } else {
                got = av().avcodec_receive_frame(codec, frame.get());
            }
            if (got == 0) {
                const int64_t pts = timestampOf(frame.get());
                if (pts > target && !best) {
                    const Back back = jumpBack();
                    if (back == Back::Failed)
                        return Outcome::Failed;
                    if (back == Back::Jumped)
                        continue;
                    // The target lies before the first frame.
                    best = std::move(frame);
                    break;
                }
                if (!exact || pts > target) {
                    if (!exact) {
                        best = std::move(frame);
                    } else {
                        end = pts;
                        ahead = std::move(frame);
                    }
                    break;
                }
                best = std::move(frame);
                frame = newFrame();
                if (!frame)
                    return Outcome::Failed;
                continue;
            }
            if (got == AVERROR_EOF) {
                // No keyframe from the jump to the end.
                if (!best && !sentSinceJump) {
                    const Back back = jumpBack();
                    if (back == Back::Failed)
                        return Outcome::Failed;
                    if (back == Back::Jumped)
                        continue;
                }
                decoderDrained = true;
                end = INT64_MAX;
                break;
            }
            if (got != AVERROR(EAGAIN))
                return Outcome::Failed;
            if (flushed)
                return Outcome::Failed;
            if (queue.empty() && !readPacket()) {
                av().avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            PacketPtr packet = std::move(queue.front());
            queue.pop_front();
            // Known from the keyframe's packet already, before decoding it.
            if (!sentSinceJump && !best && packet->pts != AV_NOPTS_VALUE && packet->pts > target) {
                const Back back = jumpBack();
                if (back == Back::Failed)
                    return Outcome::Failed;
                if (back == Back::Jumped)
                    continue;
            }
            sentSinceJump = true;
            const bool notShown = exact && passedOver(packet->pts, target);
            // Frame threads take packets in turn, and a packet the decoder skips still takes
            // its turn: where P frames and referenced B frames alternate, every P frame would
            // wait for the one before it on the same thread. A picture nothing refers to is
            // left out before the decoder sees it.
            if (notShown && h264LengthSize &&
                h264::isUnreferencedPicture({packet->data, size_t(packet->size)}, *h264LengthSize))
                continue;
            codec->skip_frame = notShown ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            // A damaged packet costs its frame, not the seek.
            av().avcodec_send_packet(codec, packet.get());
        }
        if (!best)
            return Outcome::Failed;
        const int64_t start = timestampOf(best.get());
        if (exact && end && start <= target)
            keep(start, *end, best.get());
        decoded = std::move(best);
        canGoOn = !decoderDrained;
        // Times behind the frame reached are not asked about again before the next jump.
        readTimes.erase(readTimes.begin(), readTimes.lower_bound(start));
        return Outcome::Done;
    }

    QImage convert(const AVFrame* f, QSize size) {
        if (size.isEmpty())
            return {};
        const QSize scaled = rotation == 90 || rotation == 270 ? size.transposed() : size;
        scaler = av().sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format),
                                           scaled.width(), scaled.height(), AV_PIX_FMT_BGRA,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return {};
        const int matrix = colourMatrix(f);
        const bool full = fullRange(f);
        // Always set: a context rebuilt for a new size starts from the defaults.
        av().sws_setColorspaceDetails(scaler, av().sws_getCoefficients(matrix), full,
                                      av().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                      1 << 16);
        // Rows start on 64 bytes, which keeps the converter on its fast path.
        const qsizetype stride = (qsizetype(scaled.width()) * 4 + 63) / 64 * 64;
        void* memory = std::aligned_alloc(64, size_t(stride * scaled.height()));
        if (!memory)
            return {};
        QImage image(
            static_cast<uchar*>(memory), scaled.width(), scaled.height(), stride,
            QImage::Format_RGB32, [](void* p) { std::free(p); }, memory);
        uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        av().sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, strides);
        if (rotation != 0)
            image = image.transformed(QTransform().rotate(rotation));
        return image;
    }

    DecodedFrame handle(const Request& request) {
        DecodedFrame out{request.id, {}, 0};
        if (request.kind == Request::Redraw) {
            if (onScreen) {
                out.image = convert(onScreen.get(), request.size);
                out.seconds = secondsOf(timestampOf(onScreen.get()));
            }
            return out;
        }
        const bool exact = request.kind == Request::Exact;
        const int64_t target = ticksOf(request.at);
        const AVFrame* shown = nullptr;
        if (const Kept* k = exact ? keptAt(target) : nullptr) {
            shown = k->frame.get();
        } else {
            const Outcome outcome = reach(request.id, target, exact);
            if (outcome != Outcome::Done) {
                // Half way through, the decoder's state says nothing about what comes next.
                canGoOn = false;
                decoded.reset();
                ahead.reset();
                return out;
            }
            shown = decoded.get();
        }
        onScreen = refOf(shown);
        out.image = convert(shown, request.size);
        out.seconds = secondsOf(timestampOf(shown));
        return out;
    }

    void run() {
        // Named for profiles: the codec's own threads take the name too.
        pthread_setname_np(pthread_self(), "frame decoder");
        const bool opened = open();
        if (!opened && !stop)
            qCDebug(lcPlayer) << "video player: the frame decoder cannot read" << path
                              << "; mpv seeks instead";
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                wakeUp.wait(lock, [&] { return stop || pendingShow || pendingRedraw; });
                if (stop)
                    break;
                std::optional<Request>& next = pendingShow ? pendingShow : pendingRedraw;
                request = *next;
                next.reset();
            }
            DecodedFrame out = opened ? handle(request) : DecodedFrame{request.id, {}, 0};
            if (!cancelled(request.id))
                deliver(std::move(out));
        }
        close();
    }
};

FrameDecoder::FrameDecoder(QString path, int rotation, std::function<void(DecodedFrame)> deliver)
    : m_worker(std::make_shared<Worker>()) {
    m_worker->path = std::move(path);
    m_worker->rotation = rotation;
    m_worker->deliver = std::move(deliver);
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

FrameDecoder::~FrameDecoder() {
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
    }
    m_worker->wakeUp.notify_one();
    m_worker->thread.join();
}

void FrameDecoder::show(uint64_t request, std::chrono::milliseconds at, Aim aim, QSize size) {
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->pendingShow = Worker::Request{
            request, aim == Aim::Exact ? Worker::Request::Exact : Worker::Request::Keyframe, at,
            size};
    }
    m_worker->wakeUp.notify_one();
}

void FrameDecoder::redraw(uint64_t request, QSize size) {
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->pendingRedraw = Worker::Request{request, Worker::Request::Redraw, {}, size};
    }
    m_worker->wakeUp.notify_one();
}

void FrameDecoder::abandon(uint64_t request) {
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->pendingShow && m_worker->pendingShow->id == request)
        m_worker->pendingShow.reset();
    m_worker->abandoned = request;
}

} // namespace orvane::platform
