/*
 * Shows a video player's position as a seek bar with two clock texts and turns mouse drags into
 * seeks. The widget keeps no copy of the position: layout() hands a fresh snapshot from input() to
 * m_model each time. The player's changed signal and the show event lead to playerChanged(), which
 * runs or stops the sweep timer and repaints. A drag lives in m_model from press to release, and
 * the seeks it yields reach the player through seek().
 */
#include "orvane_video_editor_minimal/video_scrubber.h"

#include "orvane_media/video_clock.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "platform/video_player/video_player.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace orvane::video {
namespace {

using edit::ScrubberMetrics;

// One sweep of the running bar.
constexpr int kRunPeriodMs = 1500;

// Both paintEvent() and textRowHeight() take the font from here, so the height reserved for the
// texts fits the font they are drawn in.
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
    if (player)
        connect(player, &platform::VideoPlayer::changed, this, &VideoScrubber::playerChanged);
    connect(&ui::Theme::instance(), &ui::Theme::changed, this, qOverload<>(&QWidget::update));
    m_run.setInterval(33);
    connect(&m_run, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_runClock.start();
}

edit::ScrubberInput VideoScrubber::input() const {
    edit::ScrubberInput in;
    // m_player is a QPointer and turns null when the player is destroyed, which leaves the input
    // at its defaults.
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
    return clockText(layout().left);
}

QString VideoScrubber::rightText() const {
    return clockText(layout().right);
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
    const bool run = l.barOnly && l.barRunning && isVisible();
    // start() on a running QTimer begins its interval again, so changed signals closer together
    // than 33 ms would keep putting off the next frame.
    if (run && !m_run.isActive())
        m_run.start();
    else if (!run)
        m_run.stop();
    update();
}

void VideoScrubber::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer is not started while the widget is hidden, so the decision is made again here.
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
    // Climbs from 0 to just under 1 and wraps: 1875 ms gives 375 / 1500 = 0.25.
    const double phase = double(m_runClock.elapsed() % kRunPeriodMs) / kRunPeriodMs;
    edit::paintScrubber(
        painter, QRectF(rect()), l,
        edit::scrubberColours(m_light, scheme.primary, scheme.outlineVariant, scheme.onSurface),
        phase, clockText(l.left), clockText(l.right));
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
    // A press on the text row below the band, or while there is nothing to drag, is left to the
    // parent widget.
    if (event->button() != Qt::LeftButton || l.barOnly || !l.enabled ||
        event->position().y() > ScrubberMetrics::kBand) {
        event->ignore();
        return;
    }
    // Pressing alone does not seek; a plain click seeks on release.
    m_model.dragStart(valueAt(event->position().x()));
    update();
}

void VideoScrubber::mouseMoveEvent(QMouseEvent* event) {
    if (!m_model.dragged())
        return;
    // The model may hold a seek back, but the repaint follows either way.
    if (const auto s = m_model.dragMove(valueAt(event->position().x())))
        seek(*s);
    update();
}

void VideoScrubber::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_model.dragged() || event->button() != Qt::LeftButton)
        return;
    seek(m_model.dragEnd(valueAt(event->position().x())));
    update();
}

} // namespace orvane::video
