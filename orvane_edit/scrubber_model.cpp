/*
 * Works out what the seek bar shows and which drag moves turn into seeks, then paints it. A drag
 * runs dragStart, dragMove, dragEnd: while it lasts, layout() shows the touched value in place of
 * the player's position, and dragEnd clears it. The time of the last seek outlives the drag, so a
 * new drag soon after the old one is still held back. paintScrubber reads the finished layout and
 * not the model, and it places the thumb with the same inset that valueAt uses to read a pointer.
 */
#include "orvane_edit/scrubber_model.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvane::edit {

namespace {

// Rounds to the nearest millisecond, halves away from zero: 1234.5 becomes 1235.
std::chrono::milliseconds wholeMs(double value) {
    return std::chrono::milliseconds(std::llround(value));
}

QColor withAlpha(QColor colour, double opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

ScrubberModel::ScrubberModel(Clock clock, SeekMode dragMode)
    : m_clock(std::move(clock)), m_dragMode(dragMode) {}

SeekMode ScrubberModel::defaultDragMode() {
    return SeekMode::Exact;
}

ScrubberLayout ScrubberModel::layout(const ScrubberInput& player) const {
    ScrubberLayout out;
    // A player that is not initialised yet skips this and gets a disabled slider; here the slider
    // fields keep their defaults.
    if (player.initialised && !player.lengthKnown) {
        out.barOnly = true;
        out.barRunning = player.playing;
        return out;
    }
    // The position can run past the told length: 10400 in 10000 makes the maximum 10400, so the
    // thumb stays on the track.
    const double longest = double(std::max(player.length.count(), player.position.count()));
    out.enabled = longest > 0;
    // With nothing to show, 1 keeps the clamp range valid and the divisor in thumbX above zero.
    out.maximum = out.enabled ? longest : 1;
    out.dragging = m_dragged.has_value();
    out.value = std::clamp(m_dragged.value_or(double(player.position.count())), 0.0, out.maximum);
    out.left = wholeMs(out.value);
    out.right = wholeMs(longest);
    return out;
}

void ScrubberModel::dragStart(double value) {
    m_dragged = value;
}

std::optional<ScrubberSeek> ScrubberModel::dragMove(double value) {
    m_dragged = value;
    const auto now = m_clock();
    // At exactly 150 ms the move is still refused. A refusal leaves m_lastSeek alone, so steady
    // moves cannot push the next seek off for ever.
    if (m_lastSeek && now - *m_lastSeek <= kSeekInterval)
        return std::nullopt;
    m_lastSeek = now;
    return ScrubberSeek{wholeMs(value), m_dragMode};
}

ScrubberSeek ScrubberModel::dragEnd(double value) {
    m_lastSeek = m_clock();
    m_dragged.reset();
    return ScrubberSeek{wholeMs(value), SeekMode::Exact};
}

double ScrubberMetrics::valueAt(double x, double width, double maximum) {
    const double track = width - 2 * kInset;
    // A bar no wider than its two insets has no track to divide by.
    if (track <= 0)
        return 0;
    // In a bar 300 wide the track is 268, so x 150 gives 134 / 268, half of the maximum.
    return std::clamp((x - kInset) / track, 0.0, 1.0) * maximum;
}

double ScrubberMetrics::thumbX(double value, double width, double maximum) {
    const double track = std::max(0.0, width - 2 * kInset);
    const double share = maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
    return kInset + share * track;
}

ScrubberColours scrubberColours(bool light, const QColor& mainColour, const QColor& faintOutline,
                                const QColor& textColour) {
    ScrubberColours c;
    c.barTrack = withAlpha(Qt::white, 0.24);
    c.bar = Qt::red;
    if (light) {
        c.played = mainColour;
        c.thumb = mainColour;
        c.rest = faintOutline;
        c.text = textColour;
    } else {
        c.played = Qt::red;
        c.thumb = Qt::white;
        c.rest = withAlpha(Qt::white, 0.24);
        c.text = Qt::white;
    }
    return c;
}

void paintScrubber(QPainter& painter, const QRectF& box, const ScrubberLayout& layout,
                   const ScrubberColours& colours, double runPhase, const QString& leftText,
                   const QString& rightText) {
    using M = ScrubberMetrics;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double width = box.width();
    const double mid = box.top() + M::kBand / 2;
    const QRectF track(box.left() + M::kInset, mid - M::kTrack / 2,
                       std::max(0.0, width - 2 * M::kInset), M::kTrack);

    if (layout.barOnly) {
        painter.fillRect(track, colours.barTrack);
        if (layout.barRunning) {
            // A third of the track sliding across and wrapping at the end.
            const double span = track.width() / 3;
            const double start = track.left() + std::fmod(runPhase, 1.0) * track.width();
            painter.setClipRect(track);
            painter.fillRect(QRectF(start, track.top(), span, track.height()), colours.bar);
            // The second copy lies one track length to the left and shows what has wrapped: at
            // phase 0.8 the first covers 0.8 to 1.13 of the track, this one -0.2 to 0.13, and the
            // clip cuts both to the track.
            painter.fillRect(QRectF(start - track.width(), track.top(), span, track.height()),
                             colours.bar);
        }
        painter.restore();
        return;
    }

    const double x = box.left() + M::thumbX(layout.value, width, layout.maximum);
    painter.setBrush(colours.rest);
    painter.drawRoundedRect(track, M::kTrack / 2, M::kTrack / 2);
    painter.setBrush(colours.played);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), track.height()),
                            M::kTrack / 2, M::kTrack / 2);
    if (layout.dragging) {
        // Drawn before the thumb, which covers its middle.
        painter.setBrush(withAlpha(colours.thumb, 0.2));
        painter.drawEllipse(QPointF(x, mid), M::kHalo, M::kHalo);
    }
    painter.setBrush(colours.thumb);
    painter.drawEllipse(QPointF(x, mid), M::kThumb, M::kThumb);

    const QRectF row(box.left() + M::kInset, box.top() + M::kBand,
                     std::max(0.0, width - 2 * M::kInset), box.height() - M::kBand);
    painter.setPen(colours.text);
    painter.drawText(row, Qt::AlignLeft | Qt::AlignTop, leftText);
    painter.drawText(row, Qt::AlignRight | Qt::AlignTop, rightText);
    painter.restore();
}

} // namespace orvane::edit
