#pragma once
// Measurements of a sound that FFmpeg's filters print into their log: the EBU R128 loudness
// (loudnorm's measuring pass) and afftdn's profile of a stretch that holds only noise.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::ffmpeg {

// EBU R128 figures of a sound. `integrated` is minus infinity for a sound too quiet or too
// short (under 0.4 s) to be gated.
struct LoudnessReading {
    double integrated = 0; // LUFS
    double range = 0;      // LU
    double truePeak = 0;   // dBTP
    double threshold = 0;  // LUFS, the relative gate
};

// The noise of a stretch as afftdn learnt it: the level of each of its 15 bands against the
// floor, and the floor itself (the stretch's RMS level, dB of full scale).
struct NoiseProfile {
    QList<double> bands;
    double floor = 0;
    bool operator==(const NoiseProfile&) const = default;
};

// The span of a file to measure: from `fromMs` to `toMs`, or to its end when `toMs` is below 0.
QStringList loudnessArguments(const QString& path, qint64 fromMs, qint64 toMs);
QStringList noiseArguments(const QString& path, qint64 fromMs, qint64 toMs);

// The figures out of a loudnorm log printed as JSON; nothing when the log holds none.
std::optional<LoudnessReading> loudnessFromLog(const QString& log);
// afftdn's "bn=" line (15 numbers) and astats' overall RMS level; nothing without both.
std::optional<NoiseProfile> noiseFromLog(const QString& log);

// Measures the span. Throws CameraMediaException "Could not measure the loudness." when the run
// fails.
QCoro::Task<LoudnessReading> measureLoudness(QString path, qint64 fromMs = 0, qint64 toMs = -1);
// The loudest sample of the span, in dB of full scale (volumedetect's "max_volume"; minus
// infinity for silence). Throws CameraMediaException "Could not measure the sound." when the run
// fails.
QCoro::Task<double> measurePeak(QString path, qint64 fromMs, qint64 toMs);
// Learns the noise of the span. Throws CameraMediaException "Could not learn the noise." when
// the run fails or prints no profile.
QCoro::Task<NoiseProfile> learnNoise(QString path, qint64 fromMs, qint64 toMs);

} // namespace orvane::ffmpeg
