/*
 * Shows caption lines as draggable blocks, as list rows and as a picture laid over the video. The
 * strip never changes its lines itself: a press or drag is turned into an index, an edge and a
 * time and sent out as signals, and the blocks move only when setLines brings a new list. The rows
 * keep their whole text apart from the cut text on show. The overlay scales its picture while
 * painting and keeps the result until the strip, the size or the screen's pixel ratio changes.
 */
#include "orvane_video_editor_minimal/caption_widgets.h"

#include "orvane_edit/scrubber_model.h"
#include "orvane_media/caption_picture.h"
#include "orvane_ui/theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace orvane::video {

namespace {
// How near an edge a press takes that edge rather than the whole line.
constexpr double kEdgeReach = 10;
} // namespace

CaptionStrip::CaptionStrip(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Caption lines"));
    setToolTip(QStringLiteral("Caption lines: click one to choose it, drag its edges to move its "
                              "start and end"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CaptionStrip::setMaximum(TimeMs maximum) {
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    update();
}

void CaptionStrip::setLines(std::vector<CaptionLine> lines) {
    if (lines == m_lines)
        return;
    m_lines = std::move(lines);
    update();
}

void CaptionStrip::setChosen(std::optional<std::size_t> index) {
    if (index == m_chosen)
        return;
    m_chosen = index;
    update();
}

// Depends on the widget's current width as well as the maximum, so positions must be worked out
// afresh after a resize, not stored.
double CaptionStrip::xOf(TimeMs time) const {
    return edit::ScrubberMetrics::thumbX(double(time.count()), width(), double(m_maximum.count()));
}

TimeMs CaptionStrip::timeAt(double x) const {
    return TimeMs(
        std::llround(edit::ScrubberMetrics::valueAt(x, width(), double(m_maximum.count()))));
}

void CaptionStrip::paintEvent(QPaintEvent*) {
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double inset = edit::ScrubberMetrics::kInset;
    p.setBrush(scheme.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(inset, 6, width() - 2 * inset, height() - 12), 4, 4);
    if (m_maximum.count() <= 0)
        return;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const CaptionLine& line = m_lines[i];
        const double x0 = xOf(line.start);
        // Even a very short line gets a block 3 pixels wide, so it stays visible. Presses are
        // tested against the true end instead.
        const double x1 = std::max(x0 + 3, xOf(line.end));
        const bool chosen = m_chosen == i;
        QColor fill = scheme.primary;
        fill.setAlphaF(chosen ? 1.0f : 0.45f);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(x0, 4, x1 - x0, height() - 8), 3, 3);
        if (chosen) {
            // The grips say the edges move.
            p.setBrush(scheme.onPrimary);
            p.drawRoundedRect(QRectF(x0 + 2, height() / 2.0 - 6, 2, 12), 1, 1);
            p.drawRoundedRect(QRectF(x1 - 4, height() / 2.0 - 6, 2, 12), 1, 1);
        }
    }
}

void CaptionStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_maximum.count() <= 0)
        return;
    const double x = event->position().x();
    // The chosen line's edges first: where two lines touch, the one being worked on wins.
    std::vector<std::size_t> order;
    // The index can outlive its line, since setLines leaves m_chosen alone; one past the end is
    // passed over here.
    if (m_chosen && *m_chosen < m_lines.size())
        order.push_back(*m_chosen);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (i != m_chosen)
            order.push_back(i);
    for (std::size_t i : order) {
        const double x0 = xOf(m_lines[i].start);
        const double x1 = xOf(m_lines[i].end);
        const bool nearStart = std::abs(x - x0) <= kEdgeReach;
        const bool nearEnd = std::abs(x - x1) <= kEdgeReach;
        if (nearStart || nearEnd) {
            // When both edges are in reach the nearer one wins, and a tie goes to the end. With
            // edges at 100 and 108, a press at 103 takes the start, while 104 takes the end.
            const bool start = nearStart && (!nearEnd || std::abs(x - x0) < std::abs(x - x1));
            m_held = Held{i, start ? LineEdge::start : LineEdge::end};
            emit chosen(i);
            return;
        }
    }
    // Reached only when no line has an edge near the press. This chooses a line without holding
    // anything, so later moves send no edgeMoved.
    for (std::size_t i : order)
        if (x >= xOf(m_lines[i].start) && x <= xOf(m_lines[i].end)) {
            emit chosen(i);
            return;
        }
}

void CaptionStrip::mouseMoveEvent(QMouseEvent* event) {
    if (m_held)
        emit edgeMoved(m_held->index, m_held->edge, timeAt(event->position().x()));
}

void CaptionStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_held)
        return;
    // The last position goes out before released, so a listener that finishes the drag there
    // already has the final time.
    emit edgeMoved(m_held->index, m_held->edge, timeAt(event->position().x()));
    m_held.reset();
    emit released();
}

CaptionRow::CaptionRow(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_full(text) {
    setCheckable(true);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    // Screen readers get the whole text, even after elide() shortens what the button shows.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::followTheme(this, [this] {
        const ui::ColorScheme& scheme = ui::Theme::scheme();
        setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; border: none; "
                           "border-radius: 8px; color: %1; }"
                           "QPushButton:checked { background: %2; color: %3; }"
                           "QPushButton:hover:!checked { background: %4; }")
                .arg(scheme.onSurface.name(), scheme.secondaryContainer.name(),
                     scheme.onSecondaryContainer.name(), scheme.surfaceContainerHigh.name()));
    });
}

// Measured from m_full, not the text on show; otherwise a row once cut would ask for less room and
// could stay cut when the panel widens.
QSize CaptionRow::sizeHint() const {
    return {fontMetrics().horizontalAdvance(m_full) + 24, fontMetrics().height() + 14};
}

QSize CaptionRow::minimumSizeHint() const {
    return {48, fontMetrics().height() + 14};
}

void CaptionRow::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void CaptionRow::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void CaptionRow::elide() {
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width() - 20);
    if (shown != text())
        setText(shown);
}

CaptionLayer::CaptionLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CaptionLayer::setStrip(QImage strip, QSize video) {
    m_strip = std::move(strip);
    m_video = video;
    // Painting compares only size and pixel ratio, so a new strip of the same size would go on
    // showing the old picture if this were kept.
    m_scaled = QImage();
    update();
}

// Heights scale by the layer's height over the video's: in a layer 360 high over a 720 high video,
// a strip 100 high takes 50. The width is simply the layer's own, so the layer must have the
// video's proportions or the words are stretched.
QRectF CaptionLayer::stripRect() const {
    if (m_strip.isNull() || m_video.isEmpty())
        return {};
    const double scale = double(height()) / m_video.height();
    const int top = media::captionStripTop(m_video.width(), m_video.height());
    return QRectF(0, top * scale, width(), m_strip.height() * scale);
}

void CaptionLayer::paintEvent(QPaintEvent* event) {
    if (m_strip.isNull())
        return;
    const QRectF area = stripRect();
    if (!event->rect().intersects(area.toAlignedRect()))
        return;
    const double scale = devicePixelRatioF();
    // Scaled in device pixels to stay sharp on dense screens; the ratio set on the result makes it
    // draw at its logical size again.
    const QSize pixels = (area.size() * scale).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.size() != pixels || m_scaled.devicePixelRatio() != scale) {
        m_scaled = m_strip.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(scale);
    }
    QPainter p(this);
    p.drawImage(area.topLeft(), m_scaled);
}

} // namespace orvane::video
