#pragma once
#include "orvane_audio_editor/core/waveform_model.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace orvane::audio {

// The rows of the spectrogram and its lowest frequency: below 40 Hz a voice or an instrument
// has little, and rumble shows as the bottom row.
inline constexpr int kSpectrumRows = 160;
inline constexpr double kLowestHz = 40;
// Columns a second, and at most this many for the whole sound, so a long recording costs no
// more memory or time than an hour at a coarser step.
inline constexpr int kSpectrumColumnsPerSecond = 50;
inline constexpr int kMostSpectrumColumns = 20000;

// Rows spaced evenly in octaves from `lowHz` (the bottom row) to `highHz` (the top row, row 0):
// the way the ear hears pitch, so a voice fills the picture instead of its lowest tenth.
struct SpectrumScale {
    double lowHz = kLowestHz;
    double highHz = 20000;
    int rows = kSpectrumRows;

    // The frequency at the middle of `row`.
    double frequencyOf(int row) const;
    // The row that holds `hz`, clamped to the rows.
    int rowOf(double hz) const;
};
// The scale for a sound of `rate` frames a second: up to its highest frequency, or 20 kHz.
SpectrumScale spectrumScale(int rate, int rows = kSpectrumRows);

// How loud each row is in each column: 0 for -100 dB of full scale or quieter, 255 for a sine
// at full scale.
struct Spectrogram {
    SpectrumScale scale;
    int columns = 0;
    TimeMs length{0};
    std::vector<quint8> levels; // row by row, `columns` to a row

    quint8 at(int column, int row) const { return levels[size_t(row) * columns + column]; }
    // The column that holds time t.
    int columnAt(double ms) const;
    // The row in which `column` is loudest.
    int loudestRow(int column) const;
};

// Reads the 16-bit WAV at `path` piece by piece and measures it, blocking. Throws
// ffmpeg::CameraMediaException when the file is no 16-bit WAV or cannot be read.
Spectrogram measureSpectrogram(const QString& path);
// The same on a worker thread.
QCoro::Task<std::shared_ptr<const Spectrogram>> measureSpectrogramLater(QString path);

// The picture of a spectrogram, one pixel a row and column, quiet to loud from `quiet` through
// `middle` to `loud` (the theme's background, accent and text): an indexed picture, so a new
// theme changes its colour table and nothing else.
QImage spectrogramImage(const Spectrogram& spectrogram);
void colourSpectrogram(QImage& image, QColor quiet, QColor middle, QColor loud);

} // namespace orvane::audio
