#pragma once
#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_audio_editor/core/waveform_model.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>
#include <optional>

class QPainter;

namespace orvane::audio {

// Draws peaks of `span` across the whole area: one line per pixel column whatever the zoom,
// each column looking only at the peak entries that fall into it.
struct SoundWavePainter {
    QList<float> peaks;
    int peaksPerSecond = 100;
    TimeSpan span{TimeMs(0), TimeMs(1)};
    SoundTime play{0};
    std::optional<SoundSpan> selection;
    std::optional<TimeSpan> window; // drawn as a frame; the overview's view window
    // The samples of the view, once zoomed closer than the peaks go: drawn in their place
    // when they cover the span.
    std::shared_ptr<const SampleStretch> samples;
    // In the spectrogram view: its coloured picture, whose columns span the sound from 0 to
    // `spectrogramLength`; drawn in place of the wave.
    std::shared_ptr<const QImage> spectrogram;
    TimeMs spectrogramLength{0};
    QColor background;
    QColor wave;
    QColor selectionFill;
    QColor marker;

    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether drawing this would differ from having drawn `last`.
    bool differsFrom(const SoundWavePainter& last) const;
    // Height of column x's line (before scaling to the area), for tests and the painter.
    float columnPeak(int x, double width) const;

private:
    // The samples of the span: a band per column while several fall in one, then a line
    // through them, then the line with a dot on each sample.
    void paintSamples(QPainter& painter, double w, double h) const;
};

} // namespace orvane::audio
