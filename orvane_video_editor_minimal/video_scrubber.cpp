/*
 * Draws a seek bar with two clock texts for a video player and turns mouse drags into seeks.
 * Player state is read afresh on demand: input() takes a snapshot and layout() has the model turn
 * it into what is shown, so painting, texts and mouse handling follow the same rules. Player
 * changes arrive at playerChanged(), which updates the timer, the accessible value and the
 * picture. Presses, moves and releases go to the model, and the seeks it answers are passed on by
 * seek().
 */
#include "orvane_video_editor_minimal/video_scrubber.h"

#include "orvane_ui/accessibility.h"

#include "orvane_media/video_clock.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_minimal/core/video_edit_state.h"
#include "platform/video_player/video_player.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace orvane::video {
namespace {

using edit::ScrubberMetrics;

// One sweep of the running bar.
constexpr int kRunPeriodMs = 1500;

QFont timeFont() {
    return ui::Typography::font(ui::TextRole::bodySmall);
}

QString clockText(std::chrono::milliseconds ms) {
    return media::videoClock(std::chrono::duration_cast<std::chrono::microseconds>(ms));
}

} // namespace

VideoScrubber::VideoScrubber(platform::VideoPlayer* player, bool light, QWidget* parent)
    : QWidget(parent), m_player(player), m_light(light) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName("Position");
    ui::setAccessibleRole(this, QAccessible::Slider);
    // A null player is allowed: nothing is connected and input() keeps answering its defaults.
    if (player)
        connect(player, &platform::VideoPlayer::changed, this, &VideoScrubber::playerChanged);
    connect(&ui::Theme::instance(), &ui::Theme::changed, this, qOverload<>(&QWidget::update));
    describe();
    // About 30 repaints a second. The timer is only set up here; playerChanged() decides when it
    // runs.
    m_run.setInterval(33);
    connect(&m_run, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_runClock.start();
}

edit::ScrubberInput VideoScrubber::input() const {
    edit::ScrubberInput in;
    // The guarded pointer also turns null when the player is destroyed first, so the bar then
    // falls back to default input.
    if (!m_player)
        return in;
    in.initialised = m_player->isInitialised();
    in.playing = m_player->isPlaying();
    in.length = m_player->length();
    in.lengthKnown = media::playerLength(in.length).has_value();
    in.position = m_player->position();
    return in;
}

edit::ScrubberLayout VideoScrubber::layout() const {
    return m_model.layout(input());
}

QString VideoScrubber::leftText() const {
    const edit::ScrubberLayout l = layout();
    return m_fps > 0 ? frameClock(l.left, m_fps, l.right) : clockText(l.left);
}

QString VideoScrubber::rightText() const {
    const edit::ScrubberLayout l = layout();
    // The length itself, not its last frame: a 6 s video reads 0:06:00.
    return m_fps > 0 ? frameClock(l.right, m_fps, TimeMs(0)) : clockText(l.right);
}

void VideoScrubber::setFrameRate(double fps) {
    if (fps == m_fps)
        return;
    m_fps = fps;
    // Qt sends move events without a pressed button only while tracking is on, and the hover text
    // depends on them.
    setMouseTracking(fps > 0);
    update();
}

QString VideoScrubber::hoverText(double x) const {
    const edit::ScrubberLayout l = layout();
    // The bar's value is fractional; it is rounded to the nearest millisecond, so 1234.6 becomes
    // 1235.
    const TimeMs at(std::llround(valueAt(x)));
    return frameHoverText(at, m_fps, l.right) +
           QStringLiteral("\nLeft / Right: a frame · Shift: a second · Home / End: the ends");
}

int VideoScrubber::textRowHeight() const {
    return QFontMetrics(timeFont()).height() + 4;
}

QSize VideoScrubber::sizeHint() const {
    return {320, int(ScrubberMetrics::kBand) + textRowHeight()};
}

QSize VideoScrubber::minimumSizeHint() const {
    return {2 * int(ScrubberMetrics::kHalo), sizeHint().height()};
}

void VideoScrubber::playerChanged() {
    const edit::ScrubberLayout l = layout();
    // Visibility counts too, so a hidden bar causes no periodic repaints.
    const bool run = l.barOnly && l.barRunning && isVisible();
    // Starting an active timer would restart its interval, and frequent player changes could then
    // keep postponing the next repaint.
    if (run && !m_run.isActive())
        m_run.start();
    else if (!run)
        m_run.stop();
    describe();
    update();
}

void VideoScrubber::describe() {
    // Read out as a slider at the video's position, in the clock times shown under it.
    const edit::ScrubberLayout l = layout();
    ui::setAccessibleValue(this, l.value, 0, l.maximum, leftText() + " of " + rightText());
}

void VideoScrubber::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Changes that came while hidden left the timer stopped, so its state is worked out again now
    // that the widget counts as visible.
    playerChanged();
}

void VideoScrubber::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_run.stop();
}

void VideoScrubber::paintEvent(QPaintEvent*) {
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    const edit::ScrubberLayout l = layout();
    QPainter painter(this);
    painter.setFont(timeFont());
    // The remainder runs from 0 up to 1499, giving a phase from 0 to just under 1: at 2000 ms it
    // is 500 / 1500, a third of the sweep.
    const double phase = double(m_runClock.elapsed() % kRunPeriodMs) / kRunPeriodMs;
    edit::paintScrubber(
        painter, QRectF(rect()), l,
        edit::scrubberColours(m_light, scheme.primary, scheme.outlineVariant, scheme.onSurface),
        phase, leftText(), rightText());
}

double VideoScrubber::valueAt(double x) const {
    return ScrubberMetrics::valueAt(x, width(), layout().maximum);
}

void VideoScrubber::seek(const edit::ScrubberSeek& seek) {
    if (m_player)
        m_player->seek(seek.to, seek.mode == edit::SeekMode::Exact ? platform::SeekMode::Exact
                                                                   : platform::SeekMode::Keyframe);
}

void VideoScrubber::mousePressEvent(QMouseEvent* event) {
    const edit::ScrubberLayout l = layout();
    if (event->button() != Qt::LeftButton || l.barOnly || !l.enabled ||
        event->position().y() > ScrubberMetrics::kBand) {
        // An ignored press goes on to the parent widget. This covers other buttons, a bar that
        // cannot be dragged and clicks on the text row below the band.
        event->ignore();
        return;
    }
    // No seek is sent yet; a plain click seeks when the button is released.
    m_model.dragStart(valueAt(event->position().x()));
    update();
}

void VideoScrubber::mouseMoveEvent(QMouseEvent* event) {
    if (!m_model.dragged()) {
        if (m_fps > 0 && layout().enabled && !layout().barOnly)
            QToolTip::showText(event->globalPosition().toPoint(), hoverText(event->position().x()),
                               this);
        return;
    }
    // The model may answer nothing for a move; the repaint below happens either way.
    if (const auto s = m_model.dragMove(valueAt(event->position().x())))
        seek(*s);
    update();
}

void VideoScrubber::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button in the middle of a drag does not end it.
    if (!m_model.dragged() || event->button() != Qt::LeftButton)
        return;
    seek(m_model.dragEnd(valueAt(event->position().x())));
    update();
}

} // namespace orvane::video
