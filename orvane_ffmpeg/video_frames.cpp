#include "orvane_ffmpeg/video_frames.h"

#include "orvane_ffmpeg/work_files.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <numeric>

namespace orvane::ffmpeg {

namespace {

// Tick counts times microseconds outgrow 64 bits on long files with fine ticks.
__extension__ using Wide = __int128;

// framecrc flags: AV_PKT_FLAG_KEY and AV_PKT_FLAG_DISCARD.
constexpr qint64 keyFlag = 0x1;
constexpr qint64 discardFlag = 0x4;

std::optional<qint64> integerOf(QByteArrayView text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Whether the frame starting at `pts` has started at `at`: pts·tick ≤ at, compared exactly.
bool startedBy(const VideoFrameIndex& index, qint64 pts, TimeMs at) {
    return (Wide)pts * index.tickNum * 1000 <= (Wide)at.count() * index.tickDen;
}

} // namespace

std::optional<VideoFrameIndex> parseFrameIndex(QByteArrayView framecrc) {
    VideoFrameIndex index;
    bool timeBase = false;
    const QList<QByteArray> lines = QByteArray(framecrc.data(), framecrc.size()).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith("#tb 0:")) {
            const QByteArray rate = line.mid(6).trimmed();
            const qsizetype slash = rate.indexOf('/');
            const auto num = integerOf(rate.left(slash));
            const auto den = integerOf(rate.mid(slash + 1));
            if (slash < 0 || !num || !den || *num <= 0 || *den <= 0)
                return std::nullopt;
            index.tickNum = *num;
            index.tickDen = *den;
            timeBase = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // "stream, dts, pts, duration, size, crc[, F=0xflags]"; no F means a keyframe.
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 6 || integerOf(fields[0]) != 0)
            continue;
        const auto pts = integerOf(fields[2]);
        const auto duration = integerOf(fields[3]);
        if (!pts)
            continue;
        qint64 flags = keyFlag;
        if (fields.size() > 6) {
            const QByteArray f = fields[6].trimmed();
            bool ok = false;
            if (f.startsWith("F=0x"))
                flags = f.mid(4).toLongLong(&ok, 16);
            if (!ok)
                continue;
        }
        index.packets.push_back(VideoPacket{*pts, duration.value_or(0), (flags & keyFlag) != 0,
                                            (flags & discardFlag) != 0});
    }
    if (!timeBase || index.packets.empty())
        return std::nullopt;
    return index;
}

namespace {

// The listing of the packets ffmpeg copies with `window` (input options) before the input.
QCoro::Task<std::optional<VideoFrameIndex>> listFrames(QString path, QStringList window,
                                                       JobHandle job, QString* logs) {
    QStringList args;
    args << window << QStringLiteral("-i") << mediaInput(path) << QStringLiteral("-map")
         << QStringLiteral("0:v:0") << QStringLiteral("-c") << QStringLiteral("copy")
         << QStringLiteral("-f") << QStringLiteral("framecrc") << QStringLiteral("-");
    QString log;
    auto running = runFFmpegForOutput(args, log, job);
    const std::optional<QByteArray> listing = co_await std::move(running);
    if (!listing) {
        if (logs)
            *logs += log;
        co_return std::nullopt;
    }
    co_return parseFrameIndex(*listing);
}

// Whether a frame shown starts at or before `at`, and whether one starts after it.
bool startsBy(const VideoFrameIndex& index, TimeMs at) {
    return std::any_of(index.packets.begin(), index.packets.end(), [&](const VideoPacket& p) {
        return !p.hidden && startedBy(index, p.pts, at);
    });
}
bool startsAfter(const VideoFrameIndex& index, TimeMs at) {
    return std::any_of(index.packets.begin(), index.packets.end(), [&](const VideoPacket& p) {
        return !p.hidden && !startedBy(index, p.pts, at);
    });
}

} // namespace

bool isoMedia(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(12).mid(4, 4) == "ftyp";
}

QCoro::Task<std::optional<VideoFrameIndex>> videoFrames(QString path, JobHandle job,
                                                        QString* logs) {
    auto listing = listFrames(path, {}, job, logs);
    co_return co_await std::move(listing);
}

QCoro::Task<std::optional<VideoFrameIndex>>
videoFramesAround(QString path, TimeMs start, TimeMs end, JobHandle job, QString* logs) {
    // Only MP4, MOV and their kin: ffmpeg lists an MPEG-TS file from another origin once it
    // seeks, so other kinds are listed whole.
    // From a whole second at least a second before the start: the seek lands on the keyframe
    // before it, and a whole second is a whole number of ticks in the usual time bases, so
    // adding it gives each packet the time the whole listing gives it.
    const qint64 from = start.count() / 1000 - 1;
    if (from > 0 && isoMedia(path)) {
        QStringList window;
        window << QStringLiteral("-ss") << QString::number(from) << QStringLiteral("-t")
               << QString::number((end.count() - from * 1000) / 1000 + 3);
        for (int reach = 0; reach < 2; ++reach) {
            auto listing = listFrames(path, window, job, nullptr);
            std::optional<VideoFrameIndex> index = co_await std::move(listing);
            if (!index || index->tickDen % index->tickNum != 0)
                break;
            const qint64 shift = from * (index->tickDen / index->tickNum);
            for (VideoPacket& packet : index->packets)
                packet.pts += shift;
            // A seek that landed after the start (a file without an index of keyframes)
            // needs the whole listing.
            if (!startsBy(*index, start))
                break;
            // Near the end of the file the window holds no frame after the end: listed to the
            // file's end, the last frame is the file's own.
            if (startsAfter(*index, end) || reach == 1)
                co_return index;
            window.resize(2);
        }
    }
    auto whole = listFrames(path, {}, job, logs);
    co_return co_await std::move(whole);
}

std::optional<FrameCut> frameCut(const VideoFrameIndex& index, TimeMs start, TimeMs end) {
    // The frames shown, in showing order, each with its place in decoding order.
    std::vector<std::pair<qint64, int>> shown;
    for (int i = 0; i < int(index.packets.size()); ++i)
        if (!index.packets[i].hidden)
            shown.emplace_back(index.packets[i].pts, i);
    if (shown.empty())
        return std::nullopt;
    std::sort(shown.begin(), shown.end());
    const auto onScreenAt = [&](TimeMs at) {
        int found = 0;
        for (int i = 0; i < int(shown.size()) && startedBy(index, shown[i].first, at); ++i)
            found = i;
        return found;
    };
    FrameCut cut;
    cut.firstFrame = onScreenAt(start);
    cut.lastFrame = std::max(cut.firstFrame, onScreenAt(end));
    cut.first = shown[cut.firstFrame].first;
    if (cut.lastFrame + 1 < int(shown.size())) {
        cut.until = shown[cut.lastFrame + 1].first;
    } else {
        // The last frame lasts as long as the file says, else as long as the one before it.
        const VideoPacket& last = index.packets[shown[cut.lastFrame].second];
        qint64 length = last.duration;
        if (length <= 0 && shown.size() > 1)
            length = shown.back().first - shown[shown.size() - 2].first;
        cut.until = last.pts + std::max<qint64>(length, 1);
    }

    const int from = shown[cut.firstFrame].second;
    const int count = cut.lastFrame - cut.firstFrame + 1;
    if (!index.packets[from].key || from + count > int(index.packets.size()))
        return cut;
    const qint64 last = shown[cut.lastFrame].first;
    for (int i = from; i < from + count; ++i) {
        const VideoPacket& p = index.packets[i];
        if (p.hidden || p.pts < cut.first || p.pts > last)
            return cut;
    }
    cut.copyPackets = count;
    return cut;
}

QString tickSeconds(const VideoFrameIndex& index, qint64 ticks) {
    const Wide scaled = (Wide)ticks * index.tickNum * 1000000;
    const Wide den = index.tickDen;
    // Rounded to the nearest microsecond, halves away from zero.
    const Wide magnitude = ((scaled < 0 ? -scaled : scaled) * 2 + den) / (2 * den);
    const qint64 us = qint64(magnitude);
    return QStringLiteral("%1%2.%3")
        .arg(scaled < 0 && us != 0 ? QStringLiteral("-") : QString())
        .arg(us / 1000000)
        .arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

QString keptTimeBase(const VideoFrameIndex& index) {
    const qint64 divisor = std::gcd(index.tickNum, index.tickDen);
    const qint64 num = index.tickNum / divisor;
    const qint64 den = index.tickDen / divisor;
    if (den > 65535)
        return QStringLiteral("1/60000");
    return QStringLiteral("%1/%2").arg(num).arg(den);
}

} // namespace orvane::ffmpeg
