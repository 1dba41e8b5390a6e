/*
 * Draws a sound as a large waveform, a time ruler and an overview strip, and turns mouse, wheel
 * and touch input into callbacks. Setters of both wave views fill a SoundWavePainter, and
 * refreshPainter compares it with the copy kept at the last paint. The large view also feeds a
 * WaveformModel, which receives the taps, drags and zooms and reports through onView, onSelect and
 * onSeek. The handlers put no result into the painter themselves, so a change shows only once the
 * owner hands it back through setWindow, setSelection or setPlay. Mouse and touch share one press
 * and drag state.
 */
#include "orvane_audio_editor/audio_waveform.h"

#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/time_ruler.h"
#include "orvane_ui/accessibility.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>

namespace orvane::audio {
namespace {

// Movement that still counts as a tap: small for a mouse, a finger's width for touch.
constexpr double kMouseSlop = 3;
constexpr double kTouchSlop = 18;

} // namespace

// The views differ only in the wave: text colour in the overview, highlight in the large view.
// There the wave and the selection share one hue, and the low alpha of the fill is what tells them
// apart.
WaveColours WaveColours::fromPalette(const QPalette& palette, bool overview) {
    WaveColours c;
    c.background = palette.color(QPalette::AlternateBase);
    c.wave = overview ? palette.color(QPalette::Text) : palette.color(QPalette::Highlight);
    c.selectionFill = palette.color(QPalette::Highlight);
    c.selectionFill.setAlphaF(0.22f);
    // The palette has no error role; these are the usual error reds for light and dark.
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    c.marker = dark ? QColor(0xF2, 0xB8, 0xB5) : QColor(0xB3, 0x26, 0x1E);
    return c;
}

namespace {
// Copies the four colours alone; peaks, span and selection in the painter stay, so colours can
// change at any time.
void applyColours(SoundWavePainter& p, const WaveColours& c) {
    p.background = c.background;
    p.wave = c.wave;
    p.selectionFill = c.selectionFill;
    p.marker = c.marker;
}
} // namespace

// ---- WaveView ----------------------------------------------------------------------------

WaveView::WaveView(bool overview, QWidget* parent) : QWidget(parent), m_overview(overview) {
    applyColours(m_painter, WaveColours::fromPalette(palette(), overview));
}

void WaveView::setPlay(SoundTime t) {
    m_painter.play = t;
    refreshPainter();
}

void WaveView::setSamples(std::shared_ptr<const SampleStretch> samples) {
    m_painter.samples = std::move(samples);
    refreshPainter();
}

void WaveView::setSpectrogram(std::shared_ptr<const QImage> picture, TimeMs length) {
    m_painter.spectrogram = std::move(picture);
    m_painter.spectrogramLength = length;
    refreshPainter();
}

void WaveView::setColours(const WaveColours& colours) {
    // Nothing clears this flag again: from here on changeEvent leaves palette changes alone.
    m_customColours = true;
    applyColours(m_painter, colours);
    update();
}

void WaveView::refreshPainter() {
    // m_drawn is the painter as last painted, not as last set, so a change that is undone before
    // the next paint asks for nothing more. The description is renewed either way.
    if (m_painter.differsFrom(m_drawn))
        update();
    describe();
}

void SoundWaveform::describe() {
    // Read out as a slider whose value is the play line, in the times the page shows.
    const TimeMs length = m_model.length;
    // The slider runs in whole milliseconds from 0 to the length. The decimals of the words follow
    // the window, so they grow finer when zoomed in.
    ui::setAccessibleValue(this, double(roundedMs(m_painter.play).count()), 0,
                           double(length.count()),
                           waveformWords(m_painter.play, m_painter.selection, length,
                                         timeDecimals(m_model.window.length())));
}

void WaveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_painter.paint(painter, size());
    // Copied at paint time and nowhere else: copied in a setter, a change still waiting to be
    // painted would count as drawn.
    m_drawn = m_painter;
}

void WaveView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange && !m_customColours) {
        applyColours(m_painter, WaveColours::fromPalette(palette(), m_overview));
        update();
    }
    QWidget::changeEvent(e);
}

// ---- SoundWaveform -----------------------------------------------------------------------

SoundWaveform::SoundWaveform(QWidget* parent) : WaveView(false, parent) {
    ui::setAccessibleRole(this, QAccessible::Slider);
    setAccessibleName("Play line");
    setFixedHeight(160);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The model's callbacks look up the public ones at the moment of the call, so the owner may
    // set or replace those after construction, and an empty one is skipped.
    m_model.onView = [this](TimeSpan span) {
        if (onView)
            onView(span);
    };
    m_model.onSelect = [this](std::optional<SoundSpan> span) {
        if (onSelect)
            onSelect(span);
    };
    m_model.onSeek = [this](SoundTime t) {
        if (onSeek)
            onSeek(t);
    };
    m_model.setWidth(width());
}

void SoundWaveform::setSound(const QList<float>& peaks, TimeMs length, int rate) {
    m_painter.peaks = peaks;
    m_model.length = length;
    m_model.rate = rate;
    refreshPainter();
}

void SoundWaveform::setWindow(TimeSpan window) {
    // The window is held twice, in the model for the pointer and in the painter for drawing. Both
    // must change together, or a tap would mean another time than the one drawn under it.
    m_model.window = window;
    m_painter.span = window;
    refreshPainter();
}

void SoundWaveform::setSelection(std::optional<SoundSpan> selection) {
    // Held twice like the window: the model needs the selection for its gestures, the painter to
    // draw it.
    m_model.selection = selection;
    m_painter.selection = selection;
    refreshPainter();
}

void SoundWaveform::resizeEvent(QResizeEvent*) {
    m_model.setWidth(width());
}

void SoundWaveform::wheelEvent(QWheelEvent* e) {
    // Qt counts turning the wheel away from the user as positive; that is scrolling up.
    // A purely sideways scroll (a touchpad) is not a zoom.
    const int dy = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->pixelDelta().y();
    if (dy == 0) {
        // Ignored, the event goes on to the parent widget, so a sideways scroll can still move a
        // page around this one.
        e->ignore();
        return;
    }
    // The sign is turned for the model: a notch away from the user arrives as 120 and is passed on
    // as -120, with the pointer's x beside it.
    m_model.wheel(-dy, e->position().x());
    e->accept();
}

void SoundWaveform::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // Nothing reaches the model yet; whether this is a tap or a drag is known only at the first
    // move past the slop or at the release.
    m_press = e->position();
    m_dragging = false;
}

void SoundWaveform::mouseMoveEvent(QMouseEvent* e) {
    if (!m_press)
        return;
    if (!m_dragging) {
        if (QLineF(*m_press, e->position()).length() <= kMouseSlop)
            return;
        m_dragging = true;
        // The gesture starts where the button went down, not where the slop was passed. Pressed at
        // 100 and moved to 104, it starts at 100 and is updated to 104 at once, so those pixels
        // are not lost.
        m_model.gestureStart(m_press->x(), 1);
    }
    m_model.gestureUpdate(e->position().x(), 1, 1.0);
}

void SoundWaveform::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_press)
        return;
    // A started gesture must be ended in the model; without one the press was a tap, placed at the
    // release point.
    if (m_dragging)
        m_model.gestureEnd();
    else
        m_model.tap(e->position().x());
    m_press.reset();
    m_dragging = false;
}

bool SoundWaveform::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touchEvent(static_cast<QTouchEvent*>(e));
    default:
        return QWidget::event(e);
    }
}

// Reduces the fingers still down to their mean point and their mean distance from it. Fingers at
// 100 and 200 on one level give a focal x of 150 and a spread of 50; moved to 50 and 250 the
// spread is 100, which makes the scale 2.
bool SoundWaveform::touchEvent(QTouchEvent* e) {
    QPointF focal;
    int down = 0;
    for (const QEventPoint& p : e->points())
        if (p.state() != QEventPoint::Released) {
            focal += p.position();
            ++down;
        }
    if (down > 0)
        focal /= down;
    double spread = 0;
    for (const QEventPoint& p : e->points())
        if (p.state() != QEventPoint::Released)
            spread += QLineF(focal, p.position()).length();
    if (down > 0)
        spread /= down;

    const bool finished = e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel;
    // Handled before the finger count is compared, since an end would otherwise look like a mere
    // change of count. A cancelled touch ends a drag but never counts as a tap.
    if (finished) {
        if (m_dragging)
            m_model.gestureEnd();
        else if (m_press && e->type() == QEvent::TouchEnd && !e->points().isEmpty())
            m_model.tap(e->points().first().position().x());
        m_press.reset();
        m_dragging = false;
        m_touchPoints = 0;
        return true;
    }

    if (down != m_touchPoints) {
        // A finger more or fewer ends the gesture under way and starts another.
        const bool firstTouch = m_touchPoints == 0 && e->type() == QEvent::TouchBegin;
        if (m_dragging)
            m_model.gestureEnd();
        m_dragging = false;
        m_press.reset();
        m_touchPoints = down;
        // Two fingers are a gesture at once, with no slop. A first finger alone may still become a
        // tap, so it is only remembered. One finger left over from a pinch goes on as a drag, and
        // with m_press empty its lifting is no tap.
        if (down >= 2) {
            m_dragging = true;
            m_touchStartSpan = spread;
            m_model.gestureStart(focal.x(), down);
        } else if (down == 1 && firstTouch) {
            m_press = focal;
        } else if (down == 1) {
            m_dragging = true;
            m_model.gestureStart(focal.x(), 1);
        }
        return true;
    }

    if (!m_dragging && m_press) {
        if (QLineF(*m_press, focal).length() <= kTouchSlop)
            return true;
        m_dragging = true;
        m_model.gestureStart(m_press->x(), 1);
        // From here m_dragging alone carries the gesture. The mouse path keeps m_press until
        // release, because its move handler returns without it.
        m_press.reset();
    }
    if (m_dragging) {
        // The scale is measured from the start of the gesture, not from the last event. Fingers
        // that started on one spot have a spread of 0 and stay at scale 1 instead of dividing by
        // it.
        const double scale = down >= 2 && m_touchStartSpan > 0 ? spread / m_touchStartSpan : 1.0;
        m_model.gestureUpdate(focal.x(), down, scale);
    }
    return true;
}

// ---- SoundRuler --------------------------------------------------------------------------

SoundRuler::SoundRuler(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SoundRuler::sizeHint() const {
    // The height follows the font; the 8 extra pixels leave room for the ticks below the labels.
    return {200, fontMetrics().height() + 8};
}

void SoundRuler::setWindow(TimeSpan window) {
    if (window == m_window)
        return;
    m_window = window;
    update();
}

void SoundRuler::changeEvent(QEvent* e) {
    // sizeHint depends on the font, so the layout has to ask for it again.
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(e);
}

void SoundRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor text = palette().color(QPalette::Text);
    QColor tick = text;
    tick.setAlphaF(0.45f);
    const int h = height();
    const QFontMetrics metrics = fontMetrics();
    // Labels wide at the largest text size get more room, so they never touch.
    const double spacing =
        std::max(kRulerSpacingPx, double(metrics.horizontalAdvance("0:00:00.000")) * 0.75 + 12);
    painter.setPen(QPen(tick, 1));
    // The half pixel puts a line one pixel wide on the middle of a pixel row; the ticks below do
    // the same with their x.
    painter.drawLine(QPointF(0, h - 0.5), QPointF(width(), h - 0.5));
    // Far enough left that the first label passes the gap test below.
    double lastRight = -1e9;
    for (const RulerMark& mark : rulerMarks(m_window, width(), spacing)) {
        const double x = std::round(mark.x) + 0.5;
        const bool labelled = !mark.label.isEmpty();
        painter.setPen(QPen(labelled ? text : tick, 1));
        painter.drawLine(QPointF(x, labelled ? h - 7 : h - 4), QPointF(x, h));
        if (!labelled)
            continue;
        const int textWidth = metrics.horizontalAdvance(mark.label);
        // The last label keeps inside the ruler; the first starts at its mark.
        const double left = std::clamp(x + 3, 0.0, double(width() - textWidth));
        // Held in at the right end, the last may reach the one before: then it is left out.
        if (left < lastRight + 8)
            continue;
        // Moved on only for a label that is drawn. With the last one ending at 190, a label at 195
        // is left out, as it needs to start at 198 or later.
        lastRight = left + textWidth;
        painter.drawText(QPointF(left, metrics.ascent() + 1), mark.label);
    }
}

// ---- SoundOverview -----------------------------------------------------------------------

SoundOverview::SoundOverview(QWidget* parent) : WaveView(true, parent) {
    setFixedHeight(40);
    // moveTo dereferences the window, so it must hold something before the first setWindow.
    m_painter.window = TimeSpan{TimeMs(0), TimeMs(1)};
}

void SoundOverview::setSound(const QList<float>& peaks, TimeMs length) {
    m_painter.peaks = peaks;
    m_length = length;
    // The strip spans the whole sound, whatever window the large view shows.
    m_painter.span = TimeSpan{TimeMs(0), length};
    refreshPainter();
}

void SoundOverview::setWindow(TimeSpan window) {
    m_painter.window = window;
    refreshPainter();
}

void SoundOverview::setSelection(std::optional<SoundSpan> selection) {
    m_painter.selection = selection;
    refreshPainter();
}

void SoundOverview::moveTo(double x) {
    // Only reports the wanted window; the frame itself moves when setWindow is called with it.
    if (onView)
        onView(overviewWindowAt(x, width(), *m_painter.window, m_length));
}

void SoundOverview::mousePressEvent(QMouseEvent* e) {
    // Assigned rather than tested: pressing another button during a drag ends that drag.
    m_pressed = e->button() == Qt::LeftButton;
    m_moved = false;
}

void SoundOverview::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pressed)
        return;
    // There is no slop here, so the first move already shifts the window, and the release then has
    // nothing left to do.
    m_moved = true;
    moveTo(e->position().x());
}

void SoundOverview::mouseReleaseEvent(QMouseEvent* e) {
    if (m_pressed && e->button() == Qt::LeftButton && !m_moved)
        moveTo(e->position().x());
    m_pressed = false;
}

} // namespace orvane::audio
