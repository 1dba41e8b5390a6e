/*
 * Works out what is drawn inside timeline blocks and which cached files to drop, without drawing
 * anything itself. For a video block it lays out picture slots and orders them by urgency. For a
 * sound block, waveColumns walks the visible pixels, maps each to seconds of the file and asks
 * SoundPeaks for the loudest peak there. SoundPeaks answers from maxima built once in its
 * constructor; waveHeight is a separate mapping that waveColumns does not apply, so the columns
 * are raw peaks.
 */
#include "orvane_video_editor_advanced/core/track_pictures_rules.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orvane::timeline {

QString contentKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 piece = 256 << 10;
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(size));
    // For 1 MiB the pieces start at 0, 393216 and 786432. Below 256 KiB all three offsets are 0
    // and the same bytes are hashed three times, which is harmless.
    for (const qint64 at : {qint64(0), std::max<qint64>(0, size / 2 - piece / 2),
                            std::max<qint64>(0, size - piece)}) {
        if (!file.seek(at))
            return {};
        hash.addData(file.read(piece));
    }
    // Keeps 32 of SHA-1's 40 hex digits; another length would change the key of every file.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

std::vector<ThumbSlot> thumbnailSlots(const EditTrack& track, const QRectF& block,
                                      double pixelsPerSecond, double visibleLeft,
                                      double visibleRight, double playheadX, double width) {
    std::vector<ThumbSlot> shown;
    if (!(pixelsPerSecond > 0) || !(width >= 1) || block.width() <= 0)
        return shown;
    const double from = std::max(visibleLeft, block.left());
    const double to = std::min(visibleRight, block.right());
    if (from >= to)
        return shown;
    const double slotSeconds = width / pixelsPerSecond;
    // The file's last frame lies a little before its end.
    const double lastFrame = std::max(0.0, track.length - 0.05);
    // Slots are counted from the block's left edge, not the view's, so scrolling does not shift
    // them. With the block at 0, width 100 and a view from 250 to 520, slots 2 to 5 are made; at
    // 50 pixels a second slot 2 shows the file at 5 s.
    const auto first = qint64(std::floor((from - block.left()) / width));
    const auto last = qint64(std::ceil((to - block.left()) / width));
    for (qint64 i = first; i < last; ++i) {
        const double middle = (double(i) + 0.5) * slotSeconds;
        const double fileSeconds = std::clamp(middle, 0.0, lastFrame);
        shown.push_back({block.left() + double(i) * width, std::llround(fileSeconds * 1000)});
    }
    std::stable_sort(shown.begin(), shown.end(), [&](const ThumbSlot& a, const ThumbSlot& b) {
        return std::abs(a.x + width / 2 - playheadX) < std::abs(b.x + width / 2 - playheadX);
    });
    return shown;
}

// Halves the peaks level by level until at most 8 entries remain: 20 peaks give levels of 10 and
// 5. An odd last entry is paired with 0, and a `perSecond` below 1 is raised to 1.
SoundPeaks::SoundPeaks(QList<float> peaks, int perSecond)
    : m_peaks(std::move(peaks)), m_perSecond(std::max(1, perSecond)) {
    const float* below = m_peaks.constData();
    qsizetype count = m_peaks.size();
    while (count > 8) {
        std::vector<float> level(std::size_t((count + 1) / 2));
        for (qsizetype i = 0; i < qsizetype(level.size()); ++i)
            level[std::size_t(i)] =
                std::max(below[2 * i], 2 * i + 1 < count ? below[2 * i + 1] : 0.f);
        m_levels.push_back(std::move(level));
        below = m_levels.back().data();
        count = qsizetype(m_levels.back().size());
    }
}

float SoundPeaks::over(double from, double to) const {
    if (m_peaks.isEmpty() || !(to > 0) || !std::isfinite(from) || !std::isfinite(to))
        return 0;
    auto first = qsizetype(std::max(0.0, std::floor(from * m_perSecond)));
    auto end = qsizetype(std::max(0.0, std::ceil(to * m_perSecond)));
    // Even an empty or very narrow span reads one entry.
    end = std::max(end, first + 1);
    const float* values = m_peaks.constData();
    qsizetype count = m_peaks.size();
    // Up the levels until a handful of entries cover the span.
    for (std::size_t k = 0; end - first > 4 && k < m_levels.size(); ++k) {
        // The start rounds down and the end up, so no peak of the span is lost. Entries 5 to 17
        // (end excluded) become 2 to 9, then 1 to 5, which is four entries, and the climb stops.
        first /= 2;
        end = (end + 1) / 2;
        values = m_levels[k].data();
        count = qsizetype(m_levels[k].size());
    }
    float loudest = 0;
    for (qsizetype i = first; i < end && i < count; ++i)
        loudest = std::max(loudest, values[i]);
    return loudest;
}

double waveHeight(float peak) {
    constexpr double range = 48;
    if (!(peak > 0))
        return 0;
    // A peak of 0.1 is -20 dB and gives 1 - 20/48, about 0.58.
    return std::clamp(1 + 20 * std::log10(double(peak)) / range, 0.0, 1.0);
}

std::vector<float> waveColumns(const EditTrack& track, const QRectF& block, double pixelsPerSecond,
                               const SoundPeaks& peaks, double visibleLeft, double visibleRight) {
    std::vector<float> columns;
    if (!(pixelsPerSecond > 0))
        return columns;
    const double from = std::floor(std::max(visibleLeft, block.left()));
    const double to = std::min(visibleRight, block.right());
    if (from >= to)
        return columns;
    const double played = track.playLength();
    // A trimmed sound ends with its play length; a repeated one starts its file over.
    const double fileLength = track.length;
    columns.reserve(std::size_t(to - from) + 1);
    for (double x = from; x < to; x += 1) {
        const double a = (x - block.left()) / pixelsPerSecond;
        const double b = a + 1 / pixelsPerSecond;
        if (a >= played || !(fileLength > 0)) {
            // A silent column is still pushed, so that index i stays the column at `from` + i.
            columns.push_back(0);
            continue;
        }
        // A repeated sound: where in its file this column falls, each turn from the start.
        const double turn = track.extendedTo ? std::floor(a / fileLength) * fileLength : 0;
        // In a repeated 4 s file, the column at 9 s has turn 8 and reads from 1 s. A column that
        // crosses the file's end reads only up to that end.
        const double fileA = a - turn;
        const double fileB = std::min(b - turn, fileLength);
        columns.push_back(peaks.over(fileA, fileB));
    }
    return columns;
}

QStringList overLimit(std::vector<CachedFile> files, qint64 limitBytes) {
    qint64 total = 0;
    for (const CachedFile& file : files)
        total += file.bytes;
    std::stable_sort(files.begin(), files.end(),
                     [](const CachedFile& a, const CachedFile& b) { return a.usedMs < b.usedMs; });
    QStringList gone;
    // With sizes 3, 2 and 4 from longest unused to latest and a limit of 6, the total of 9 drops
    // to 6 after the first file and the rest stay.
    for (const CachedFile& file : files) {
        if (total <= limitBytes)
            break;
        gone << file.path;
        total -= file.bytes;
    }
    return gone;
}

} // namespace orvane::timeline
