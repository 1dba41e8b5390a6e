/*
 * Draws and handles input for the editor's touchable parts: tool buttons, the trim range, the
 * words over the video, the framed live picture and the dialog of shape tiles. The widgets keep
 * what they were last given and report wishes as signals; the trim and the words change only when
 * the owner answers with setSpan or setCaptions. PictureBox stacks the video view, the words, the
 * caption layer and the play disc in one frame and lays them out again on a resize, a new shape or
 * a change in the player. The box and the chooser's tiles both go through viewShape, so a tile
 * shows the shape the box will show.
 */
#include "orvane_video_editor_minimal/video_edit_widgets.h"

#include "orvane_video_editor_minimal/caption_widgets.h"

#include "orvane_ui/dialogs.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_minimal/core/words_picture.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::video {

// ---- ToolTile ----

namespace {
constexpr int kTileIcon = 24;
constexpr int kTileMinHeight = 64;

// The label cut to two lines, the second ending in "…" when it does not fit.
QStringList twoLines(const QString& text, const QFont& font, double width) {
    // Lays the text out line by line; setLineWidth is what breaks a line, so textStart and
    // textLength are read only after it.
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // One line is already stored, so this is the second and last. It takes all the remaining
        // text rather than the part that fitted, since elidedText adds the "…" only when it is
        // given more than the width holds.
        if (lines.size() == 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
} // namespace

// NoFocus leaves the keyboard focus where it was when a tile is clicked. WA_Hover repaints the
// tile as the pointer enters or leaves, which the underMouse() fill in paintEvent relies on.
ToolTile::ToolTile(char16_t icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui::Typography::style(this, ui::TextRole::labelMedium);
}

// An unchanged label returns early, so setting it again costs no new layout or repaint.
void ToolTile::setLabel(const QString& label) {
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize ToolTile::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room for two lines whatever the label's length, so tiles with short and long labels ask for
    // the same height. With a line height of 16: 12 + 24 + 4 + 32 + 8 = 80, which is above the
    // minimum of 64.
    return {96, std::max(kTileMinHeight, 12 + kTileIcon + 4 + 2 * metrics.height() + 8)};
}

QSize ToolTile::minimumSizeHint() const {
    // A tile may be squeezed in width, where the label wraps or is cut, but not below the height
    // of two lines.
    return {56, sizeHint().height()};
}

void ToolTile::paintEvent(QPaintEvent*) {
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 wide outline falls on whole pixels and is not clipped
    // at the widget's edge.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = scheme.surfaceContainerHigh;
    if (isEnabled() && (isDown() || underMouse()))
        fill = scheme.surfaceContainerHighest;
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 12, 12);
    QColor ink = isEnabled() ? scheme.onSurface : scheme.onSurface;
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    QColor iconInk = isEnabled() ? scheme.primary : ink;
    // The 12 is a margin of 6 on each side; the text rectangles below use the same width, so what
    // was measured here fits there.
    const QStringList lines = twoLines(text(), font(), width() - 12);
    const QFontMetricsF metrics(font());
    // Icon and label are centred as one block. In a tile 80 high with a line height of 16, two
    // lines make 24 + 4 + 32 = 60 and start at 10; one line makes 44 and starts at 18.
    const double contentHeight = kTileIcon + 4 + lines.size() * metrics.height();
    double y = (height() - contentHeight) / 2;
    p.drawPixmap(QPointF((width() - kTileIcon) / 2.0, y),
                 ui::iconPixmap(ui::Icon(m_icon), kTileIcon, iconInk, devicePixelRatioF()));
    y += kTileIcon + 4;
    p.setPen(ink);
    p.setFont(font());
    for (const QString& line : lines) {
        p.drawText(QRectF(6, y, width() - 12, metrics.height()), Qt::AlignCenter, line);
        y += metrics.height();
    }
}

// ---- TrimSlider ----

namespace {
// Space left of and right of the track. It must stay at least kHandle, or a handle at either end
// would be cut off by the widget's edge.
constexpr double kInset = 16;
constexpr double kTrackY = 38;
constexpr double kHandle = 8;
} // namespace

TrimSlider::TrimSlider(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Trim"));
    // Moves must arrive with no button down too, for the hover text in mouseMoveEvent.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::Typography::style(this, ui::TextRole::labelSmall);
}

// A maximum of zero means there is nothing to trim yet: the slider is drawn faded, and presses and
// hovering do nothing. The span is left alone here; xOf clamps a time beyond the maximum when
// drawing.
void TrimSlider::setMaximum(TimeMs maximum) {
    m_maximum = std::max(TimeMs(0), maximum);
    update();
}

// Taken as given, without a check and without emitting moveAsked, so the owner can call it from
// its answer to that signal. Start must not be after end.
void TrimSlider::setSpan(TimeSpan span) {
    m_span = span;
    update();
}

void TrimSlider::setFrameRate(double fps) {
    if (fps == m_fps)
        return;
    m_fps = fps;
    update();
}

QString TrimSlider::handleText(TimeMs time) const {
    // Both ends name a frame that is kept: the end's is the one shown where O was pressed.
    return m_fps > 0 ? frameClock(time, m_fps, m_maximum) : trimClock(time);
}

// Names the handle nearer to x, however far away it is; at equal distance the start.
QString TrimSlider::hoverText(double x) const {
    const double d0 = std::abs(x - xOf(m_span.start));
    const double d1 = std::abs(x - xOf(m_span.end));
    const TimeMs at = d0 <= d1 ? m_span.start : m_span.end;
    return (d0 <= d1 ? QStringLiteral("Trim start ") : QStringLiteral("Trim end ")) +
           frameHoverText(at, m_fps, m_maximum) +
           QStringLiteral("\nI: start at the play line · O: end at the play line");
}

// Maps a time to the track between the insets. At a width of 352 the track is 320 long, so 2500 of
// 10000 ms lies at 16 + 320 * 0.25 = 96.
double TrimSlider::xOf(TimeMs time) const {
    const double w = std::max(1.0, width() - 2 * kInset);
    if (m_maximum.count() <= 0)
        return kInset;
    return kInset + w * std::clamp(double(time.count()) / double(m_maximum.count()), 0.0, 1.0);
}

// The inverse of xOf, rounded to the millisecond: x = 96 in that example gives 2500 again.
// Positions outside the track give 0 or the maximum, so a drag may leave the widget.
TimeMs TrimSlider::timeAt(double x) const {
    const double w = std::max(1.0, width() - 2 * kInset);
    const double f = std::clamp((x - kInset) / w, 0.0, 1.0);
    return TimeMs(std::llround(f * double(m_maximum.count())));
}

QPointF TrimSlider::handleCentre(TimeMs time) const {
    return {xOf(time), kTrackY};
}

void TrimSlider::paintEvent(QPaintEvent*) {
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled() && m_maximum.count() > 0;
    QColor main = scheme.primary;
    if (!on)
        main.setAlphaF(0.38f);
    const double x0 = xOf(m_span.start);
    const double x1 = xOf(m_span.end);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.outlineVariant);
    p.drawRoundedRect(QRectF(kInset, kTrackY - 2, width() - 2 * kInset, 4), 2, 2);
    p.setBrush(main);
    p.drawRect(QRectF(x0, kTrackY - 2, x1 - x0, 4));
    p.drawEllipse(QPointF(x0, kTrackY), kHandle, kHandle);
    p.drawEllipse(QPointF(x1, kTrackY), kHandle, kHandle);

    // The handles' times above them, pushed apart when they would overlap.
    p.setFont(font());
    p.setPen(scheme.onSurfaceVariant);
    const QFontMetricsF metrics(font());
    const QString a = handleText(m_span.start);
    const QString b = handleText(m_span.end);
    const double wa = metrics.horizontalAdvance(a) + 4;
    const double wb = metrics.horizontalAdvance(b) + 4;
    // Each time is centred over its handle but kept inside the widget, so at the ends of the track
    // it is no longer centred.
    double la = std::clamp(x0 - wa / 2, 0.0, width() - wa);
    double lb = std::clamp(x1 - wb / 2, 0.0, width() - wb);
    if (la + wa > lb) {
        // Both move away from the middle of the overlap, leaving a gap of 4. With la = 100, wa =
        // 40 and lb = 120, mid is 130, so the first runs from 88 to 128 and the second starts at
        // 132.
        const double mid = (la + wa + lb) / 2;
        la = std::max(0.0, mid - wa - 2);
        lb = std::min(width() - wb, mid + 2);
    }
    p.drawText(QRectF(la, 4, wa, metrics.height()), Qt::AlignCenter, a);
    p.drawText(QRectF(lb, 4, wb, metrics.height()), Qt::AlignCenter, b);
}

void TrimSlider::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || m_maximum.count() <= 0 || event->button() != Qt::LeftButton)
        return;
    const double x = event->position().x();
    const double d0 = std::abs(x - xOf(m_span.start));
    const double d1 = std::abs(x - xOf(m_span.end));
    // On top of each other the end goes left only when pressed left of them.
    m_held = d0 < d1 || (d0 == d1 && x < xOf(m_span.start)) ? Handle::start : Handle::end;
    // The press itself counts as a first move, so pressing anywhere on the track asks for the
    // nearer handle to come there at once.
    mouseMoveEvent(event);
}

void TrimSlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_held == Handle::none) {
        if (isEnabled() && m_maximum.count() > 0)
            QToolTip::showText(event->globalPosition().toPoint(), hoverText(event->position().x()),
                               this);
        return;
    }
    const TimeMs t = timeAt(event->position().x());
    // The held handle stops at the other one and never passes it: with a span of 2000 to 5000,
    // dragging the start to 6000 asks for 5000 to 5000. m_span itself is not touched, so if the
    // owner refuses, the handle stays where it was and the next move is worked out from there.
    TimeSpan wanted = m_span;
    if (m_held == Handle::start)
        wanted.start = std::min(t, m_span.end);
    else
        wanted.end = std::max(t, m_span.start);
    if (wanted != m_span)
        emit moveAsked(wanted);
}

void TrimSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (m_held == Handle::none || event->button() != Qt::LeftButton)
        return;
    // Letting go emits released even when no move was asked for or taken, so it marks the end of a
    // hold, not a change.
    m_held = Handle::none;
    emit released();
}

// ---- WordsLayer ----

WordsLayer::WordsLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Words on the picture"));
}

// An ongoing drag goes on through this call, since m_held is an index and is not reset. The list
// must therefore keep its order while a piece is held.
void WordsLayer::setCaptions(std::vector<Caption> captions) {
    if (captions == m_captions)
        return;
    m_captions = std::move(captions);
    update();
}

std::optional<std::size_t> WordsLayer::pieceAt(QPointF at) const {
    // Runs from the last piece to the first, so where boxes overlap the later one wins. The test
    // comes before the decrement, which keeps the unsigned index from wrapping, also for an empty
    // list.
    for (std::size_t i = m_captions.size(); i-- > 0;)
        if (wordsBox(m_captions[i], QSizeF(size())).contains(at))
            return i;
    return std::nullopt;
}

void WordsLayer::paintEvent(QPaintEvent* event) {
    // The cache is asked with the current captions, size and pixel ratio. A null picture means
    // nothing to draw, and a repaint that does not touch the picture's area is skipped.
    const QImage& picture = m_cache.picture(m_captions, QSizeF(size()), devicePixelRatioF());
    if (picture.isNull())
        return;
    const QRectF area(m_cache.at(), picture.deviceIndependentSize());
    if (!event->rect().intersects(area.toAlignedRect()))
        return;
    QPainter painter(this);
    painter.drawImage(m_cache.at(), picture);
}

void WordsLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A press beside the words is reported at once, while a press on a piece waits for the
    // release, which tells a tap from a drag.
    m_held = pieceAt(event->position());
    m_last = event->position();
    m_travel = 0;
    if (!m_held)
        emit tappedOutside();
}

void WordsLayer::mouseMoveEvent(QMouseEvent* event) {
    if (!m_held)
        return;
    // The step since the last event, not since the press, so the receiver has to add the steps up.
    // It is sent as a fraction of the layer: 20 pixels on a width of 400 is 0.05, which means the
    // same at any picture size.
    const QPointF delta = event->position() - m_last;
    m_last = event->position();
    // Adds up the path rather than the distance from the press, so a piece dragged away and back
    // still counts as dragged.
    m_travel += std::abs(delta.x()) + std::abs(delta.y());
    emit dragged(*m_held,
                 QPointF(delta.x() / std::max(1, width()), delta.y() / std::max(1, height())));
}

void WordsLayer::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_held || event->button() != Qt::LeftButton)
        return;
    // The index is copied and the hold cleared before a signal goes out, so the slots already find
    // nothing held. Small moves were sent as dragged before, so a tap can follow a few tiny steps.
    const std::size_t index = *m_held;
    m_held.reset();
    // A press that hardly moved is a tap.
    if (m_travel < 4)
        emit tapped(index);
    else
        emit dragEnded(index);
}

// ---- PictureBox ----

ViewShape viewShape(Mirror mirror, int turns) {
    switch (mirror) {
    case Mirror::selfie:
        return {true, turns};
    case Mirror::vertical:
        // Two quarter turns more, wrapped to stay within 0 to 3: with turns = 3 the view gets (3 +
        // 2) % 4 = 1.
        return {true, (turns + 2) % 4};
    case Mirror::none:
        break;
    }
    return {false, turns};
}

namespace {

// The round play button over the picture.
class PlayDisc : public QAbstractButton {
public:
    explicit PlayDisc(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(64, 64);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Play"));
        setToolTip(QStringLiteral("Play or pause (Space)"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 138));
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        // (64 - 36) / 2 = 14 centres the icon in the disc.
        p.drawPixmap(QPointF(14, 14),
                     ui::iconPixmap(ui::Icon::play, 36, Qt::white, devicePixelRatioF()));
    }
};

} // namespace

PictureBox::PictureBox(platform::VideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(120);
    // The parent of all the layers. It has the size of the shown picture and clips its children,
    // which is how the parts of the view outside the crop are hidden.
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("picture"));
    m_view = new platform::VideoView(player, m_frame);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Siblings created later lie on top, so the order here is the stacking order: view, words,
    // captions, play disc.
    m_words = new WordsLayer(m_frame);
    m_captions = new CaptionLayer(m_frame);
    m_play = new PlayDisc(m_frame);
    connect(m_play, &QAbstractButton::clicked, this, &PictureBox::playPauseAsked);
    connect(m_words, &WordsLayer::tappedOutside, this, &PictureBox::playPauseAsked);
    // The picture's aspect ratio comes from the player and may become known or change later, so
    // its changes lay the box out again. Without a player the ratio is taken as 1.
    if (player)
        connect(player, &platform::VideoPlayer::changed, this, [this] { place(); });
}

void PictureBox::setShape(Mirror mirror, int turns, std::optional<edit::CropRect> crop) {
    m_mirror = mirror;
    m_turns = turns;
    m_crop = crop;
    // The view does the mirror and the turns itself; the crop is left to place(), which sizes and
    // shifts the view. Turns and crop both change the shown aspect, so the layout must follow.
    const ViewShape shape = viewShape(mirror, turns);
    m_view->setShape(shape.mirrored, shape.turns);
    place();
}

void PictureBox::setPlaying(bool playing) {
    m_play->setVisible(!playing);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // For presses no child has taken; the empty bars around the picture do not toggle play.
    if (event->button() == Qt::LeftButton && m_frame->geometry().contains(event->pos()))
        emit playPauseAsked();
}

void PictureBox::place() {
    const double aspect = shownAspect(m_player ? m_player->aspectRatio() : 1.0, m_turns, m_crop);
    const QRect box = platform::fitCentred(QRectF(rect()), aspect).toRect();
    // place() runs on each change the player reports, so geometries are compared first and set
    // only when they differ.
    if (m_frame->geometry() != box)
        m_frame->setGeometry(box);
    const double w = box.width();
    const double h = box.height();
    QRect view(0, 0, box.width(), box.height());
    if (m_crop && m_crop->width() > 0 && m_crop->height() > 0) {
        // The view is enlarged until the cropped part fills the box, then shifted so that part
        // starts at 0, 0. A box of 400 x 300 with a crop of half the width and height at left
        // 0.25, top 0.1 gives a view of 800 x 600 at -200, -60. An empty crop is ignored, which
        // also avoids dividing by zero.
        const double vw = w / m_crop->width();
        const double vh = h / m_crop->height();
        view = QRectF(-m_crop->left * vw, -m_crop->top * vh, vw, vh).toRect();
    }
    if (m_view->geometry() != view)
        m_view->setGeometry(view);
    if (m_words->geometry() != QRect(0, 0, box.width(), box.height()))
        m_words->setGeometry(0, 0, box.width(), box.height());
    if (m_captions->geometry() != QRect(0, 0, box.width(), box.height()))
        m_captions->setGeometry(0, 0, box.width(), box.height());
    m_play->move((box.width() - m_play->width()) / 2, (box.height() - m_play->height()) / 2);
    m_play->raise();
}

// ---- The shape chooser ----

namespace {

// A live view of the player's picture in one shape with its label below; a click closes the dialog
// with that shape.
class ShapeTileButton : public QAbstractButton {
public:
    ShapeTileButton(platform::VideoPlayer* player, const ShapeTile& tile, double widest,
                    QWidget* parent)
        : QAbstractButton(parent), m_tile(tile) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString(tile.label).replace('\n', ' '));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // The aspect after the turns, so a sideways tile is tall: 16:9 turned once becomes 9:16.
        const double aspect = turnedAspect(player ? player->aspectRatio() : 1.0, tile.shape.turns);
        m_view = new platform::VideoView(player);
        // The view and the label let the mouse through, so a click on either reaches the button.
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
        const ViewShape shape = viewShape(tile.shape.mirror, tile.shape.turns);
        m_view->setShape(shape.mirrored, shape.turns);
        // 140 high, unless the row of tiles would not fit the dialog: then as high as fits.
        const double height = std::min(140.0, widest / aspect);
        // The width follows from the height, so it stays within the tile's share: at 16:9 with 160
        // to spare the height is 90 and the width 160.
        m_view->setFixedSize(int(std::lround(height * aspect)), int(std::lround(height)));
        column->addWidget(m_view, 0, Qt::AlignHCenter);
        auto* label = new QLabel(tile.label);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::Typography::style(label, ui::TextRole::labelLarge, 700);
        column->addWidget(label);
        // Answers with the tile's own mirror and turns, not the converted ViewShape, so a vertical
        // mirror stays one and does not come back as extra turns.
        connect(this, &QAbstractButton::clicked, this,
                [this] { ui::ModalEntry::closeWith(this, m_tile.shape); });
    }

protected:
    // QAbstractButton leaves painting to its subclasses; here the children show everything.
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // Rounded corners of radius 12 on the live picture.
        QPainterPath path;
        // The mask is in the view's own coordinates, hence the origin. The view's size was fixed
        // in the constructor, so it is already right at the first resize.
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_view->size())), 12, 12);
        m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    ShapeTile m_tile;
    platform::VideoView* m_view;
};

} // namespace

QCoro::Task<std::optional<ShapeAnswer>> chooseShape(const QWidget* context,
                                                    platform::VideoPlayer* player, QString title,
                                                    std::vector<ShapeTile> tiles,
                                                    QString noChange) {
    // Becomes null if the player is destroyed before the tiles are built; they then use an aspect
    // of 1.
    QPointer<platform::VideoPlayer> shared(player);
    // Captures copies, because the builder is handed over to the dialog and must not depend on
    // this function's variables.
    ui::DialogBuilder builder = [shared, title, tiles, noChange]() -> QWidget* {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // The dialog's content is at most its width less the frame's padding.
        const int count = std::max<int>(1, int(tiles.size()));
        // The 12 must match the row's spacing. Three tiles have two gaps, so 48 + 24 comes off the
        // width and the rest is split in three. The count is at least 1, so an empty list does not
        // divide by zero.
        const double widest =
            double(ui::OrvaneDialogFrame::maxWidth - 48 - 12 * (count - 1)) / count;
        for (const ShapeTile& tile : tiles)
            row->addWidget(new ShapeTileButton(shared, tile, widest, content));
        QPushButton* plain = ui::textButton(noChange);
        QObject::connect(plain, &QPushButton::clicked, plain,
                         [plain] { ui::ModalEntry::closeWith(plain, ShapeAnswer{}); });
        std::vector<QWidget*> actions;
        actions.push_back(plain);
        return new ui::OrvaneDialogFrame(std::nullopt, title, content, actions);
    };
    auto opened = ui::orvaneDialog<ShapeAnswer>(context, std::move(builder));
    co_return co_await std::move(opened);
}

} // namespace orvane::video
