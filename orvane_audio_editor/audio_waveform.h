#pragma once
#include "orvane_audio_editor/core/audio_wave_painter.h"
#include "orvane_audio_editor/core/waveform_model.h"

#include <QPointF>
#include <QTouchEvent>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::audio {

// Colours of both waveform views; by default taken from the widget's palette.
struct WaveColours {
    QColor background;
    QColor wave;
    QColor selectionFill;
    QColor marker;
    static WaveColours fromPalette(const QPalette& palette, bool overview);
};

// What both views share: a painter that draws the sound, redrawn only when what it would
// draw has changed, in colours from the palette unless set.
class WaveView : public QWidget {
public:
    WaveView(bool overview, QWidget* parent);
    void setPlay(SoundTime t);
    void setColours(const WaveColours& colours);
    // The samples of the view, drawn in place of the peaks while they cover it.
    void setSamples(std::shared_ptr<const SampleStretch> samples);
    const std::shared_ptr<const SampleStretch>& samples() const { return m_painter.samples; }
    // The spectrogram's picture, drawn instead of the wave while set; none draws the wave.
    void setSpectrogram(std::shared_ptr<const QImage> picture, TimeMs length);
    const std::shared_ptr<const QImage>& spectrogram() const { return m_painter.spectrogram; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    void refreshPainter();
    // Tells a screen reader what the view now holds; nothing for a view that takes no focus.
    virtual void describe() {}

    SoundWavePainter m_painter;

private:
    SoundWavePainter m_drawn;
    bool m_overview;
    bool m_customColours = false;
};

// The large waveform: draws the view window of the sound with the selection and the play line.
// A tap moves the play line, a drag selects (grabbing an edge moves that edge), the wheel and a
// two-finger pinch zoom. It never changes anything itself; it only calls its callbacks.
class SoundWaveform : public WaveView {
public:
    explicit SoundWaveform(QWidget* parent = nullptr);

    // `rate` is the sound's samples a second: zoomed in far enough, taps and drags snap to them.
    void setSound(const QList<float>& peaks, TimeMs length, int rate = 0);
    void setWindow(TimeSpan window);
    void setSelection(std::optional<SoundSpan> selection);

    std::function<void(TimeSpan)> onView;
    std::function<void(std::optional<SoundSpan>)> onSelect;
    std::function<void(SoundTime)> onSeek;

    const WaveformModel& model() const { return m_model; }
    QSize sizeHint() const override { return {400, 160}; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool touchEvent(QTouchEvent* e);
    void describe() override;

    WaveformModel m_model;

    // Pointer state: a press becomes a drag once it has moved past the slop, else a tap.
    std::optional<QPointF> m_press;
    bool m_dragging = false;
    int m_touchPoints = 0;
    double m_touchStartSpan = 0;
};

// The time ruler above the large waveform: marks at a step that suits the zoom, their times
// in the theme's text colour.
class SoundRuler : public QWidget {
public:
    explicit SoundRuler(QWidget* parent = nullptr);
    void setWindow(TimeSpan window);
    TimeSpan window() const { return m_window; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    TimeSpan m_window{TimeMs(0), TimeMs(1)};
};

// The overview strip: the whole sound with the selection, the play line and the view window
// as a frame. A tap or drag centres the view window where it touches.
class SoundOverview : public WaveView {
public:
    explicit SoundOverview(QWidget* parent = nullptr);

    void setSound(const QList<float>& peaks, TimeMs length);
    void setWindow(TimeSpan window);
    void setSelection(std::optional<SoundSpan> selection);

    std::function<void(TimeSpan)> onView;

    QSize sizeHint() const override { return {400, 40}; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void moveTo(double x);

    TimeMs m_length{0};
    bool m_pressed = false;
    bool m_moved = false;
};

} // namespace orvane::audio
