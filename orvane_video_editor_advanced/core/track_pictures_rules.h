#pragma once
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// What the timeline draws inside the blocks: where along a video block its pictures go and
// from which moment of the file, which of them to make first, and a sound block's wave, one
// line per pixel column from the sound's peaks. No pictures are made here: the page's picture
// maker reads these.
namespace orvane::timeline {

// A fingerprint of a file's bytes: its size and its first, middle and last quarter megabyte,
// hashed. Two copies of a file share it wherever they lie, and a file written over (the same
// name, other bytes) gets a new one. Reads up to 768 kB: not for the UI thread. Empty when the
// file cannot be read.
QString contentKey(const QString& path);

// One picture along a video block: `x` its left edge on the timeline's content, `fileMs` the
// moment of the file it shows.
struct ThumbSlot {
    double x = 0;
    qint64 fileMs = 0;
    bool operator==(const ThumbSlot&) const = default;
};

// The pictures a video block `block` shows between `visibleLeft` and `visibleRight` (content
// x) at `pixelsPerSecond`, each `width` pixels wide, nearest the playhead (at `playheadX`)
// first. Each shows the file's frame at its middle; a main video past its file's end holds its
// last frame, so its pictures there show that frame too. The moments fall on a grid of the
// slot's length from the block's start, so the same zoom asks for the same frames again.
std::vector<ThumbSlot> thumbnailSlots(const EditTrack& track, const QRectF& block,
                                      double pixelsPerSecond, double visibleLeft,
                                      double visibleRight, double playheadX, double width);

// A sound's peaks (each `perSecond` a second, 0 to 1) with their maxima over 2, 4, 8 ...
// entries, so a pixel column far out of zoom looks at a few values instead of thousands: a
// 1-hour sound's column at the widest zoom covers nearly 200 peaks, and twenty such waves are
// drawn in every frame of a drag.
class SoundPeaks {
public:
    SoundPeaks(QList<float> peaks, int perSecond);
    const QList<float>& peaks() const { return m_peaks; }
    int perSecond() const { return m_perSecond; }
    // The loudest between `from` and `to` seconds of the file (at least the entry under
    // `from`), 0 outside it. Far out of zoom it may look up to a pair of entries further on
    // each side: less than a pixel column.
    float over(double from, double to) const;

private:
    QList<float> m_peaks;
    int m_perSecond;
    std::vector<std::vector<float>> m_levels; // [k]: maxima over 2^(k+1) entries
};

// How tall a peak is drawn, 0 to 1: on a scale of decibels from -48 dB (nothing) to full
// scale, as loudness is heard, so speech at -20 dB still fills half its row where a straight
// scale would draw it a tenth high.
double waveHeight(float peak);

// The wave of a sound block `block` between `visibleLeft` and `visibleRight`: one height (0 to
// 1) per pixel column from the whole pixel at or left of the visible start. A repeated sound
// starts its file over each time it ends; a trimmed one stops at its trim.
std::vector<float> waveColumns(const EditTrack& track, const QRectF& block, double pixelsPerSecond,
                               const SoundPeaks& peaks, double visibleLeft, double visibleRight);

// One file of the pictures' cache: its size and when it was last used.
struct CachedFile {
    QString path;
    qint64 bytes = 0;
    qint64 usedMs = 0; // since 1970
};

// The cache holds at most this much; made WAVs of long sounds are the bulk of it.
inline constexpr qint64 cacheLimitBytes = qint64(4) << 30;

// The files to remove so the rest fits in `limitBytes`: the longest unused first.
QStringList overLimit(std::vector<CachedFile> files, qint64 limitBytes);

} // namespace orvane::timeline
