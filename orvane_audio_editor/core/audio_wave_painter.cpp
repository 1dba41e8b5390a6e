/*
 * Draws the visible span of a sound into a rectangle, from the bottom layer up: background,
 * selection, one picture of the sound, window frame, play line. The picture is the spectrogram if
 * there is one, else the samples themselves when the loaded stretch covers the span, else bars
 * made from the stored peaks. All of them place time by the same linear scale from the span to the
 * width, so the layers line up. The drawing methods only read the fields, and their scratch
 * vectors belong to the thread. A separate comparison with an earlier painter tells whether the
 * picture has changed.
 */
#include "orvane_audio_editor/core/audio_wave_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace orvane::audio {

// The largest peak under pixel column x. A 10 s span on 500 pixels gives 2 peaks a column, so with
// the span starting at 1 s, column 3 reads entries 106 and 107.
float SoundWavePainter::columnPeak(int x, double width) const {
    // At least 1 ms, so an empty span does not divide by zero.
    const double length = double(std::max(span.length().count(), TimeMs::rep(1)));
    const double perColumn = length / width * peaksPerSecond / 1000.0;
    const double first =
        std::floor(double(span.start.count()) / 1000.0 * peaksPerSecond + x * perColumn);
    // Zoomed in, a column is narrower than a peak: 1 s on 500 pixels is 0.2 peaks a column. Taking
    // at least one whole entry repeats it over neighbouring columns instead of leaving gaps.
    const double last = std::max(first + 1, std::ceil(first + perColumn));
    const qsizetype n = peaks.size();
    // Clamped while still double, so a far-off position cannot overflow the cast. Columns past the
    // end of the sound get an empty range and return 0.
    const qsizetype from = qsizetype(std::clamp(first, 0.0, double(n)));
    const qsizetype to = qsizetype(std::clamp(last, 0.0, double(n)));
    if (from >= to)
        return 0.f;
    // Peaks are never negative, so 0 starts the search; four lanes at a time when they can.
    const float* p = peaks.constData();
    float m = 0.f;
    qsizetype i = from;
#if defined(__SSE__)
    __m128 v = _mm_setzero_ps();
    // The load is unaligned because `from` can be any index. The loop further down takes the up to
    // three entries left over.
    for (; i + 4 <= to; i += 4)
        v = _mm_max_ps(v, _mm_loadu_ps(p + i));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    m = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < to; ++i)
        m = std::max(m, p[i]);
    return m;
}

void SoundWavePainter::paint(QPainter& painter, const QSizeF& size) const {
    const double w = size.width(), h = size.height();
    const double length = double(std::max(span.length().count(), TimeMs::rep(1)));
    // The difference is divided by 1000 to get milliseconds, the unit of `length`. With a span of
    // 2 s to 12 s on 500 pixels, 4.5 s lands at x = 125. Times before the span give a negative x.
    auto xOf = [&](SoundTime t) { return double((t - span.start).count()) / 1000 / length * w; };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, w, h), 8, 8);

    if (selection)
        painter.fillRect(QRectF(QPointF(xOf(selection->start), 0), QPointF(xOf(selection->end), h)),
                         selectionFill);

    if (spectrogram && !spectrogram->isNull() && spectrogramLength > TimeMs(0)) {
        // The columns of the window, stretched over the view and smoothed between them, so
        // a zoom goes on without steps; the selection shows through it.
        const double perMs = spectrogram->width() / double(spectrogramLength.count());
        // The part of the image under the span, in image columns: 1000 columns for 10 s make 0.1 a
        // millisecond, so 2 s to 4 s is 200 columns from column 200. The minimum keeps the width
        // above zero.
        const QRectF source(double(span.start.count()) * perMs, 0,
                            std::max(double(span.length().count()) * perMs, 0.01),
                            spectrogram->height());
        // An inner save, so the clip to the background's rounded corners ends before the selection
        // and play line are drawn.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, w, h), *spectrogram, source);
        painter.restore();
        // The image went over the first selection fill, so the fill is laid again on top, with
        // opaque lines at both ends.
        if (selection) {
            QColor edge = selectionFill;
            edge.setAlphaF(1.0f);
            painter.fillRect(
                QRectF(QPointF(xOf(selection->start), 0), QPointF(xOf(selection->end), h)),
                selectionFill);
            painter.setPen(QPen(edge, 1.5));
            painter.drawLine(QPointF(xOf(selection->start), 0), QPointF(xOf(selection->start), h));
            painter.drawLine(QPointF(xOf(selection->end), 0), QPointF(xOf(selection->end), h));
            painter.setPen(Qt::NoPen);
        }
    } else if (samples && samples->covers(span)) {
        paintSamples(painter, w, h);
    } else {
        // One column of whole pixels each, batched and kept between frames so a repaint
        // allocates nothing. Whole-pixel rectangles are filled span by span, several times
        // faster than the same columns drawn as lines, and smoothing them would buy nothing.
        thread_local std::vector<QRect> columns;
        columns.clear();
        const double mid = h / 2;
        const double reach = h / 2 - 2;
        for (int x = 0; x < w; ++x) {
            // With h = 100 the middle is 50 and the reach 48, so a peak of 0.5 runs from 26 to 74.
            // The minimum of 0.5 leaves silence as a line one pixel high.
            const double a = std::max(columnPeak(x, w) * reach, 0.5);
            const int top = int(std::lround(mid - a)), bottom = int(std::lround(mid + a));
            columns.emplace_back(x, top, 1, std::max(bottom - top, 1));
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(wave);
        painter.drawRects(columns.data(), int(columns.size()));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }

    if (window) {
        QColor frame = marker;
        frame.setAlphaF(marker.alphaF() * 0.8f);
        painter.setPen(QPen(frame, 2));
        // Without this the frame would be filled with the brush left from the wave and hide it.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(xOf(window->start), 1), QPointF(xOf(window->end), h - 1)));
    }

    const double playX = xOf(play);
    if (playX >= 0 && playX <= w) {
        painter.setPen(QPen(marker, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(playX, 0), QPointF(playX, h));
    }
    painter.restore();
}

// Needs `samples` to be set; paint() checks that, and that they cover the span, before calling.
// The zoom decides between a band per column and a line through the samples.
void SoundWavePainter::paintSamples(QPainter& painter, double w, double h) const {
    const SampleStretch& s = *samples;
    const double length = double(std::max(span.length().count(), TimeMs::rep(1)));
    const double start = double(span.start.count());
    const double mid = h / 2;
    const double reach = h / 2 - 2;
    // 100 ms at 44100 Hz is 4410 frames; on 882 pixels that is 0.2 pixels a frame, or 5 frames a
    // column.
    const double pxPerFrame = w / (length * s.rate / 1000.0);
    auto xOfFrame = [&](qint64 frame) { return (s.msOf(frame) - start) / length * w; };
    auto yOf = [&](float v) { return mid - double(v) * reach; };
    const qint64 n = qint64(s.values.size());
    thread_local std::vector<QLineF> lines;
    lines.clear();
    painter.setPen(QPen(wave, 1, Qt::SolidLine, Qt::FlatCap));
    if (pxPerFrame < 1) {
        // Several samples to a column: the band from the lowest to the highest of them, with
        // its sign, as the samples really go.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const double framesPerPx = 1 / pxPerFrame;
        // The span's start as an index into `values`, which begin at firstFrame and not at the
        // start of the sound.
        const double first = start * s.rate / 1000.0 - double(s.firstFrame);
        for (int x = 0; x < int(w); ++x) {
            const qint64 a = std::clamp(qint64(std::floor(first + x * framesPerPx)), 0LL, n);
            // The lower bound is `a`, so the range can be empty but never reversed.
            const qint64 b = std::clamp(qint64(std::ceil(first + (x + 1) * framesPerPx)), a, n);
            if (a >= b)
                continue;
            const auto [lo, hi] = std::minmax_element(s.values.begin() + a, s.values.begin() + b);
            // y grows downwards, so the highest sample gives the top end. The line is at least one
            // pixel long, or a flat stretch would vanish.
            lines.emplace_back(x + 0.5, yOf(*hi), x + 0.5, std::max(yOf(*lo), yOf(*hi) + 1));
        }
        painter.drawLines(lines.data(), int(lines.size()));
        painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    // Fewer samples than columns: a line through them, and a dot on each once they stand
    // apart, so the user sees where a cut will fall.
    thread_local std::vector<QPointF> points;
    points.clear();
    for (qint64 i = 0; i < n; ++i)
        points.emplace_back(xOfFrame(s.firstFrame + i), yOf(s.values[size_t(i)]));
    painter.setPen(QPen(wave, 1.5));
    painter.drawPolyline(points.data(), int(points.size()));
    if (pxPerFrame >= 6) {
        painter.setBrush(wave);
        painter.setPen(Qt::NoPen);
        // A quarter of the spacing, 1.5 at 6 pixels and 3 from 12 on, so neighbouring dots never
        // touch.
        const double r = std::min(3.0, pxPerFrame / 4);
        for (const QPointF& p : points)
            painter.drawEllipse(p, r, r);
        painter.setBrush(Qt::NoBrush);
    }
}

// Peaks are compared by storage and size, not by value, which costs the same for a sound of any
// length. Copies sharing one list count as equal; an equal list stored elsewhere counts as a
// change.
bool SoundWavePainter::differsFrom(const SoundWavePainter& last) const {
    const bool samePeaks =
        peaks.constData() == last.peaks.constData() && peaks.size() == last.peaks.size();
    return !samePeaks || samples != last.samples || spectrogram != last.spectrogram ||
           spectrogramLength != last.spectrogramLength || span != last.span || play != last.play ||
           selection != last.selection || window != last.window || wave != last.wave;
}

} // namespace orvane::audio
