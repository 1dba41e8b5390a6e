/*
 * Draws a video editing timeline and turns mouse presses, moves and releases into seeks,
 * selections and edits on the shared MediaEditState. Painting goes back to front: row bands,
 * blocks, cuts, ruler, playhead, then the snap line, so later layers cover earlier ones. Pictures
 * and waves are asked for while painting, and a block without them stays plain until their arrival
 * triggers another paint. A press records what was hit, movement past the drag threshold opens one
 * undo step, and endDrag closes it, whether the button was released or the canvas was hidden.
 * Owners learn of edits through the hooks.
 */
#include "orvane_video_editor_advanced/timeline_canvas.h"

#include "orvane_ui/icons.h"
#include "orvane_ui/theme.h"
#include "orvane_video_editor_advanced/core/track_pictures_rules.h"
#include "orvane_video_editor_advanced/track_pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvane::timeline {
namespace {

constexpr char16_t kPictureIcon = 0xe3f4;  // image
constexpr char16_t kFilmIcon = 0xe02c;     // movie
constexpr char16_t kLinkIcon = 0xe157;     // link
constexpr char16_t kNoteIcon = 0xe405;     // music note
constexpr char16_t kLoopIcon = 0xe040;     // repeat
constexpr char16_t kScissorsIcon = 0xe14e; // content cut
constexpr char16_t kMissingIcon = 0xe000;  // error

// Block fills come from blockColour; kRed also marks cuts and tracks whose file is missing.
const QColor kPurple(0x9c, 0x27, 0xb0);
const QColor kIndigo(0x3f, 0x51, 0xb5);
const QColor kTeal(0x00, 0x96, 0x88);
const QColor kDeepOrange(0xff, 0x57, 0x22);
const QColor kRed(0xf4, 0x43, 0x36);

// Replaces the opacity the colour had rather than multiplying it. The colour is taken by value, so
// the shared constants above stay as they are.
QColor alpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// For video the layer decides: layer 0 gives indigo, layer 1 and up gives purple. For other kinds
// only the link matters and the layer is ignored.
QColor blockColour(const EditTrack& track) {
    if (track.kind == TrackKind::video)
        return track.layer >= 1 ? kPurple : kIndigo;
    return track.linked ? kTeal : kDeepOrange;
}

// Differs from blockColour in one case: a still on layer 0 keeps the indigo fill but gets the
// picture icon instead of the film one.
char16_t blockIcon(const EditTrack& track) {
    if (track.kind == TrackKind::video)
        return track.layer >= 1 || track.isStill ? kPictureIcon : kFilmIcon;
    return track.linked ? kLinkIcon : kNoteIcon;
}

} // namespace

// Any hook may be left empty, as each call in this class checks it first.
TimelineCanvas::TimelineCanvas(MediaEditState& state, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_state(state), m_hooks(std::move(hooks)) {
    // Qt no longer clears the background, so paintEvent must fill the whole exposed area itself or
    // old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then come only while a button is held, which is all that dragging needs.
    setMouseTracking(false);
}

// Null is allowed and leaves blocks plain. Each arrival repaints the canvas, and that paint asks
// for the pictures again and finds what has come in.
void TimelineCanvas::setPictures(TrackPictures* pictures) {
    m_pictures = pictures;
    if (pictures)
        connect(pictures, &TrackPictures::arrived, this, qOverload<>(&QWidget::update));
}

void TimelineCanvas::fitTo(QSize available) {
    const QSizeF content = m_state.contentSize(QSizeF(available));
    // Rounded up so that a fraction of a pixel at the end is not cut off: a content width of
    // 1200.2 gives 1201.
    const QSize wanted(int(std::ceil(content.width())), int(std::ceil(content.height())));
    if (wanted != size())
        resize(wanted);
}

// Renders an icon on first use and keeps it in m_icons for later paints. The reference points into
// that cache, so callers draw with it before asking for another icon.
const QPixmap& TimelineCanvas::icon(char16_t code, int size, const QColor& colour) const {
    const QString key = QStringLiteral("%1/%2/%3").arg(int(code)).arg(size).arg(colour.rgba());
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, ui::iconPixmap(ui::Icon(code), size, colour, devicePixelRatioF()));
    return *it;
}

void TimelineCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect exposed = event->rect();
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    // Only the exposed part is filled and the loops below skip what lies outside it, so a small
    // update stays cheap on a long timeline.
    p.fillRect(exposed, scheme.surface);
    p.setRenderHint(QPainter::Antialiasing);

    // Faint row bands, so a long row can be followed across the screen.
    const int rows = m_state.rowCount();
    for (int row = 0; row < rows; ++row) {
        const QRectF band(0, measure::rulerHeight + row * m_state.rowPitch(), width(),
                          m_state.rowPitch());
        // Rows count from 0, so the second, fourth and so on are tinted.
        if (row % 2 == 1 && band.intersects(exposed))
            p.fillRect(band, alpha(scheme.onSurface, 0.03));
    }

    const QRectF visible(exposed);
    for (const PlacedTrack& placed : m_state.placedTracks())
        if (placed.rect.intersects(visible))
            paintTrack(p, placed, exposed);
    for (const SectionPtr& cut : m_state.project().cuts)
        if (m_state.cutRect(*cut).intersects(visible))
            paintCut(p, *cut, cut == m_state.selectedCut);

    // Drawn after the blocks because the ruler keeps to the top of the view while scrolled rows
    // pass beneath it.
    paintRuler(p, exposed);

    p.setRenderHint(QPainter::Antialiasing, false);
    const double x = m_state.geometry().xOf(m_state.playhead);
    // Kept so that playheadMoved knows which strip still shows the old line.
    m_paintedPlayheadX = x;
    p.fillRect(QRectF(x - 1, 0, 2, height()), scheme.primary);
    // Where a dragged edge snapped: a line the height of the rows in a colour apart from the
    // playhead's, over it when the edge met the playhead.
    if (m_drag && m_state.snapLine) {
        const double at = m_state.geometry().xOf(*m_state.snapLine);
        p.fillRect(QRectF(at - 1, rulerTop(), 2, height()), scheme.tertiary);
    }
    // What this paint asked for starts once it is over: a frame never waits on a start.
    if (m_pictures && !m_startPending) {
        // The flag lets several paints share one queued start. It is cleared before startAsked
        // runs, so a later paint can queue the next one. The pictures are checked again inside
        // because setPictures may have cleared them in the meantime.
        m_startPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startPending = false;
                if (m_pictures)
                    m_pictures->startAsked();
            },
            Qt::QueuedConnection);
    }
}

// A canvas at y = -120 gives 120, and one not scrolled gives 0. Painting and hit testing both use
// this value, so a press on the visible ruler is taken as a ruler press.
int TimelineCanvas::rulerTop() const {
    // Inside a scroll area the canvas is moved up by what is scrolled; the ruler stays on top.
    return std::max(0, -y());
}

// Repaints just the old and new playhead strips instead of the whole canvas. Nothing happens when
// the line would land where it was last painted.
void TimelineCanvas::playheadMoved() {
    const double x = m_state.geometry().xOf(m_state.playhead);
    if (x == m_paintedPlayheadX)
        return;
    // The line covers x - 1 to x + 1. At x = 100.6 that is 99.6 to 101.6, and this strip covers
    // pixels 97 to 103, leaving room for rounding on both sides.
    update(QRect(int(std::floor(m_paintedPlayheadX)) - 3, 0, 7, height()));
    update(QRect(int(std::floor(x)) - 3, 0, 7, height()));
}

// Draws marks and labels for the exposed width only, each placed from its time, so neighbouring
// partial paints line up. Antialiasing is switched off for sharp marks and on again at the end for
// the caller.
void TimelineCanvas::paintRuler(QPainter& p, const QRect& exposed) const {
    const int top = rulerTop();
    const QRectF strip(exposed.left(), top, exposed.width(), measure::rulerHeight);
    if (!strip.intersects(QRectF(exposed)))
        return;
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    const QColor colour = scheme.onSurfaceVariant;
    p.fillRect(strip, scheme.surface);
    const double pps = m_state.pixelsPerSecond;
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Marks from a little left of the exposed strip, so a label cut by its left edge still
    // shows its end.
    const double step = rulerStep(pps);
    // Steps back 48 pixels, turns that into seconds and rounds down to a whole step. If the pixels
    // left after the subtraction are 330, at 50 pixels per second with a step of 2, that is 6.6 s,
    // so marks start at 6 s.
    const double from = std::floor(((exposed.left() - 48 - measure::gutter) / pps) / step) * step;
    // The step at or just before the canvas's left edge, which lies at a negative time because
    // time 0 sits one gutter in.
    const double firstShown = step * std::floor(-measure::gutter / pps / step);
    // Only the position check ends this loop, so both the step and the pixels per second must be
    // above zero.
    for (double t = std::max(from, firstShown);; t += step) {
        const double x = t * pps + measure::gutter;
        if (x >= exposed.right() + 1 || x >= width())
            break;
        // Rounding down can put the first mark left of the canvas; it is passed over rather than
        // ending the loop.
        if (x < 0)
            continue;
        p.setPen(QPen(alpha(colour, 0.6), 1));
        p.drawLine(QPointF(x + 0.5, top + measure::rulerHeight - 8),
                   QPointF(x + 0.5, top + measure::rulerHeight));
        p.setPen(colour);
        // drawText takes the baseline, so the ascent is added to put the top of the text about 2
        // pixels below the ruler's top.
        p.drawText(QPointF(x + 3, top + 2 + QFontMetricsF(font).ascent()), rulerLabel(t));
    }
    p.setRenderHint(QPainter::Antialiasing);
}

// Returns true if at least one picture was drawn, which paintTrack uses to decide whether the name
// needs a dark chip. The caller must have checked m_pictures and set the clip, since the last
// picture may reach past the block's right end.
bool TimelineCanvas::paintFrames(QPainter& p, const EditTrack& track, const QRectF& r,
                                 const QRect& exposed) const {
    const double playheadX = m_state.geometry().xOf(m_state.playhead);
    bool drawn = false;
    if (track.isStill) {
        // The distance in pixels from the block's middle to the playhead goes along with the
        // request.
        const QImage photo = m_pictures->photo(track.path, std::abs(r.center().x() - playheadX));
        if (photo.isNull())
            return false;
        // The photo again and again along its block, each as tall as the block.
        const double w = std::max(8.0, r.height() * photo.width() / std::max(1, photo.height()));
        // Skips whole copies left of the exposed area while keeping the tiling anchored to the
        // block. With the block at 100, copies 120 wide and exposure from 500, three are skipped
        // and drawing starts at 460. The outer max covers a block that begins inside the exposed
        // area.
        const double from =
            std::max(r.left(), r.left() + std::floor((exposed.left() - r.left()) / w) * w);
        for (double x = from; x < std::min(r.right(), double(exposed.right() + 1)); x += w)
            p.drawImage(QRectF(x, r.top(), w, r.height()), photo);
        return true;
    }
    // Frames at 16:9 whatever the video's shape: each is cut to its slot.
    const double w = std::round(r.height() * 16 / 9);
    for (const ThumbSlot& slot : thumbnailSlots(track, r, m_state.pixelsPerSecond, exposed.left(),
                                                exposed.right() + 1, playheadX, w)) {
        const QImage frame =
            m_pictures->frame(track.path, slot.fileMs, std::abs(slot.x + w / 2 - playheadX));
        // A frame not there yet leaves its slot in the block's colour, and the other slots are
        // still drawn.
        if (frame.isNull())
            continue;
        const QRectF target(slot.x, r.top(), w, r.height());
        // The larger ratio makes the frame cover the slot, and the excess is trimmed equally from
        // both sides. A 160 by 160 frame in a 96 by 54 slot gets scale 0.6, so the source is 160
        // by 90 starting at y = 35.
        const double scale = std::max(w / frame.width(), r.height() / frame.height());
        const QSizeF shown(w / scale, r.height() / scale);
        const QRectF source((frame.width() - shown.width()) / 2,
                            (frame.height() - shown.height()) / 2, shown.width(), shown.height());
        p.drawImage(target, frame, source);
        drawn = true;
    }
    return drawn;
}

// Returns false, drawing nothing, when there are no peaks yet or no columns to show. Like
// paintFrames it relies on the caller having checked m_pictures.
bool TimelineCanvas::paintWave(QPainter& p, const EditTrack& track, const QRectF& r,
                               const QRect& exposed) const {
    const double playheadX = m_state.geometry().xOf(m_state.playhead);
    const std::shared_ptr<const SoundPeaks> peaks =
        m_pictures->peaks(track.path, std::abs(r.center().x() - playheadX));
    if (!peaks)
        return false;
    // Inside the rounded corners.
    const QRectF inner = r.adjusted(6, 2, -6, -2);
    // Starts on a whole pixel, so each column below fills exactly one pixel of width and partial
    // repaints meet without a seam.
    const double left = std::floor(std::max(inner.left(), double(exposed.left())));
    const std::vector<float> columns = waveColumns(track, r, m_state.pixelsPerSecond, *peaks, left,
                                                   std::min(inner.right(), exposed.right() + 1.0));
    if (columns.empty())
        return false;
    // One shape for the whole wave, mirrored about the middle: top edge out, bottom edge back.
    const double mid = inner.center().y();
    const double half = inner.height() / 2;
    // A volume that is not finite counts as 1, and others are held to 0 to 2, so a bad value
    // cannot distort the shape.
    const double volume = std::isfinite(track.volume) ? std::clamp(track.volume, 0.0, 2.0) : 1.0;
    std::vector<double> heights(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        heights[i] = waveHeight(float(columns[i] * volume)) * half;
    QPolygonF shape;
    // Each column adds two points to the top edge and two to the bottom.
    shape.reserve(qsizetype(columns.size()) * 4);
    for (std::size_t i = 0; i < heights.size(); ++i)
        shape << QPointF(left + double(i), mid - heights[i])
              << QPointF(left + double(i) + 1, mid - heights[i]);
    // Runs from the last column to the first; testing before the decrement keeps the unsigned
    // index from wrapping below 0. The extra pixel on the bottom edge keeps a column of height 0
    // visible as a thin line.
    for (std::size_t i = heights.size(); i-- > 0;)
        shape << QPointF(left + double(i) + 1, mid + heights[i] + 1)
              << QPointF(left + double(i), mid + heights[i] + 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(Qt::white, 0.55));
    p.drawPolygon(shape);
    p.restore();
    return true;
}

// Builds a block from the back: fill and edge, then pictures or wave, then layer number, icon and
// name. The name is shortened to the room the other marks leave.
void TimelineCanvas::paintTrack(QPainter& p, const PlacedTrack& placed,
                                const QRect& exposed) const {
    const EditTrack& track = *placed.track;
    const QRectF r = placed.rect;
    const bool selected = placed.track == m_state.selectedTrack;
    // A track whose file is gone is drawn faded inside a dashed red edge, with a warning mark.
    const bool missing = m_state.missing.count(track.id) > 0;
    // Selection wins over the missing edge, so a selected missing track has a white outline but
    // keeps its faded fill and red mark.
    if (selected)
        p.setPen(QPen(Qt::white, 2));
    else if (missing)
        p.setPen(QPen(kRed, 2, Qt::DashLine));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(alpha(blockColour(track), missing ? 0.4 : 0.85));
    const double radius = std::min(12.0, r.height() / 2);
    // The pen is 2 wide and centred on the path, so the outline is drawn 1 pixel in to stay within
    // the block.
    p.drawRoundedRect(selected || missing ? r.adjusted(1, 1, -1, -1) : r, radius, radius);

    // The pictures or the wave, inside the block's rounded edge.
    bool pictured = false;
    if (m_pictures && !missing) {
        p.save();
        if (track.kind == TrackKind::video) {
            QPainterPath edge;
            // Inset by 2 so that frames do not cover the outline, with the radius reduced to match
            // the curve.
            edge.addRoundedRect(r.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
            p.setClipPath(edge, Qt::IntersectClip);
            pictured = paintFrames(p, track, r.adjusted(2, 2, -2, -2), exposed);
        } else {
            pictured = paintWave(p, track, r, exposed);
        }
        p.restore();
    }

    // Contents, 8 in from each side, never beyond the block.
    p.save();
    p.setClipRect(r.adjusted(8, 0, -8, 0));
    double x = r.left() + 8;
    const double mid = r.center().y();
    // Compact rows take smaller marks and text.
    const bool small = r.height() < measure::blockHeight;
    const int mark = small ? 14 : 18;
    QFont font = p.font();
    font.setPixelSize(small ? 10 : 12);
    QFont bold = font;
    bold.setBold(true);
    const QString layer = track.layer >= 1 ? QStringLiteral("#%1").arg(track.layer) : QString();
    const double layerWidth =
        layer.isEmpty() ? 0 : QFontMetricsF(bold).horizontalAdvance(layer) + 4;
    // The right limit for the text. A track with extendedTo set gives up 18 more pixels, for the
    // 14 pixel loop icon and a gap of 4.
    double right = r.right() - 8;
    if (track.extendedTo)
        right -= 18;
    const QFontMetricsF metrics(font);
    const QString label = missing ? QStringLiteral("Missing: ") + track.name : track.name;
    // In a block 200 wide with an 18 pixel mark, no layer number and no loop icon, the name gets
    // 184 - 18 - 8 = 158 pixels. A very narrow block gets 0 instead of a negative width.
    const QString name =
        metrics.elidedText(label, Qt::ElideRight, std::max(0.0, right - x - layerWidth - mark - 8));
    // Over pictures or a wave the name sits on a dark chip, readable on any frame.
    if (pictured) {
        const double chipRight =
            std::min(right, x + layerWidth + mark + 8 + metrics.horizontalAdvance(name)) + 4;
        const double chipHeight = mark + 6;
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Qt::black, 0.5));
        p.drawRoundedRect(QRectF(x - 4, mid - chipHeight / 2, chipRight - x + 4, chipHeight),
                          chipHeight / 2, chipHeight / 2);
    }
    if (!layer.isEmpty()) {
        p.setFont(bold);
        p.setPen(Qt::white);
        p.drawText(QPointF(x, mid + QFontMetricsF(bold).ascent() / 2 - 1), layer);
        x += layerWidth;
    }
    const QPixmap& picture =
        missing ? icon(kMissingIcon, mark, kRed) : icon(blockIcon(track), mark, Qt::white);
    p.drawPixmap(QPointF(x, mid - mark / 2.0), picture);
    x += mark + 8;
    if (track.extendedTo)
        p.drawPixmap(QPointF(r.right() - 8 - 14, mid - 7),
                     icon(kLoopIcon, 14, alpha(Qt::white, 0.7)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(x, mid + metrics.ascent() / 2 - 1), name);
    p.restore();
}

void TimelineCanvas::paintCut(QPainter& p, const TrimSection& cut, bool selected) const {
    const QRectF r = m_state.cutRect(cut);
    // A selected cut is told apart by its outline alone; the translucent fill lets the blocks
    // beneath show through.
    p.setPen(selected ? QPen(Qt::white, 2) : QPen(kRed, 1));
    p.setBrush(alpha(kRed, 0.28));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QPixmap& scissors = icon(kScissorsIcon, 18, alpha(Qt::white, 0.9));
    p.drawPixmap(QPointF(r.center().x() - 9, r.center().y() - 9), scissors);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Limited to a third of the width so the two grips stay apart on a narrow cut: at 12 wide each
    // handle takes at most 4.
    const double handle = std::min(measure::cutHandle, r.width() / 3);
    for (double centre : {r.left() + handle / 2, r.right() - handle / 2})
        p.drawRoundedRect(QRectF(centre - 2, r.center().y() - 14, 4, 28), 2, 2);
}

// A ruler press seeks at once. A press on a track or cut changes nothing yet, because it may turn
// out to be a click or a drag.
void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    const TimelineHit hit = m_state.hitAt(at, rulerTop());
    if (hit.kind == TimelineHit::Kind::ruler) {
        m_drag = Drag{hit, at.x()};
        if (m_hooks.seek)
            m_hooks.seek(m_state.geometry().timeAt(at.x()));
        return;
    }
    if (hit.kind == TimelineHit::Kind::nothing)
        return;
    // Keeps the starting values, the cut as a copy, because dragging changes the live objects.
    // Each move is then worked out from the press, so rounding does not add up and dragging back
    // returns to the start.
    Drag drag{hit, at.x()};
    if (hit.track)
        drag.trackStart = hit.track->start;
    if (hit.cut)
        drag.cut = *hit.cut;
    m_drag = drag;
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag)
        return;
    const double x = event->position().x();
    Drag& drag = *m_drag;
    // Scrubbing the ruler follows every move, with no threshold and no undo step.
    if (drag.hit.kind == TimelineHit::Kind::ruler) {
        if (m_hooks.seek)
            m_hooks.seek(m_state.geometry().timeAt(x));
        return;
    }
    const double dx = x - drag.pressX;
    // Shift held frees the drag from snapping, for a place a pixel off another edge.
    const bool snap = !(event->modifiers() & Qt::ShiftModifier);
    if (!drag.moving) {
        // Smaller movements still count as a click. Once moving is set this test is skipped, so
        // coming back near the press point does not end the drag.
        if (std::abs(dx) < QApplication::startDragDistance())
            return;
        drag.moving = true;
        m_state.holding = true;
        // The whole drag, press to let-go, is one step to undo.
        m_state.beginStep(drag.hit.kind == TimelineHit::Kind::track ? EditStep::move
                                                                    : EditStep::cutSpan);
        if (drag.hit.kind == TimelineHit::Kind::track) {
            // The view keeps its origin while the track may become the earliest one.
            m_state.frozenOrigin = m_state.project().origin();
            m_state.selectTrack(drag.hit.track);
        }
    }
    switch (drag.hit.kind) {
    case TimelineHit::Kind::track:
        m_state.dragTrack(drag.hit.track, drag.trackStart, dx, snap);
        break;
    case TimelineHit::Kind::cut:
        m_state.selectCut(drag.hit.cut);
        m_state.dragCut(drag.hit.cut, drag.cut, dx, snap);
        break;
    case TimelineHit::Kind::cutStart:
        m_state.dragCutStart(drag.hit.cut, drag.cut, dx, snap);
        break;
    case TimelineHit::Kind::cutEnd:
        m_state.dragCutEnd(drag.hit.cut, drag.cut, dx, snap);
        break;
    default:
        break;
    }
    if (m_hooks.changed)
        m_hooks.changed();
}

// A release without real movement is a click and selects what was pressed. Releasing another
// button leaves the drag going.
void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_drag)
        return QWidget::mouseReleaseEvent(event);
    // Copied because m_drag is reset before the hit is used.
    const Drag drag = *m_drag;
    if (drag.moving) {
        endDrag();
        return;
    }
    m_drag.reset();
    if (drag.hit.track)
        m_state.selectTrack(drag.hit.track);
    else if (drag.hit.cut)
        m_state.selectCut(drag.hit.cut);
    else
        return;
    if (m_hooks.changed)
        m_hooks.changed();
}

// A press that had not become a drag is dropped without selecting anything.
void TimelineCanvas::hideEvent(QHideEvent* event) {
    // A drag cut short (the page left, the window hidden) ends as a let-go would.
    if (m_drag && m_drag->moving)
        endDrag();
    m_drag.reset();
    QWidget::hideEvent(event);
}

// Undoes what the start of the drag set up. m_drag goes first, so a hook that hides the canvas
// cannot end the same drag twice. The step is closed and the origin released before the hooks run,
// so they see the finished state, with changed called before dragEnded.
void TimelineCanvas::endDrag() {
    m_drag.reset();
    m_state.snapLine.reset();
    m_state.endStep();
    m_state.frozenOrigin.reset();
    m_state.holding = false;
    if (m_hooks.changed)
        m_hooks.changed();
    if (m_hooks.dragEnded)
        m_hooks.dragEnded();
}

} // namespace orvane::timeline
