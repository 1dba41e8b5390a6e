#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace orvane::ffmpeg {

// The sound editor's output settings; the defaults leave a sound as it was recorded.
struct SoundSettings {
    double volume = 1.0;
    double speed = 1.0;
    // On, the pitch stays as recorded at every speed; off, it moves with the speed.
    bool keepPitch = true;
    double semitones = 0.0;
};

// Any sound or video file as a 16-bit 44100 Hz WAV with the source's channels, in the work
// folder. Throws CameraMediaException "Could not open the recording to play.".
QCoro::Task<QString> audioPreviewWav(QString path);

// Runs an edit graph (its result labelled [out]) over `inputs` in order and writes a 16-bit
// 44100 Hz WAV to `output`. Throws CameraMediaException "Could not change the sound.".
QCoro::Task<> runAudioGraph(QStringList inputs, QString graph, QString output);
// runAudioGraph's argument list.
QStringList audioGraphArguments(const QStringList& inputs, const QString& graph,
                                const QString& output);

// The source from startMs to endMs with the settings applied, as a new AAC file (.m4a) in the
// work folder. An end beyond the source ends where the source does. Throws
// CameraMediaException "Could not change the recording." when the run fails, and a sentence
// of its own for a speed or pitch that is no positive number.
QCoro::Task<QString> editAudio(QString path, qint64 startMs, qint64 endMs,
                               SoundSettings settings = {});
// The same to the microsecond, for edges placed on whole samples: ffmpeg cuts at the sample
// nearest each.
QCoro::Task<QString> editAudio(QString path, std::chrono::microseconds start,
                               std::chrono::microseconds end, SoundSettings settings = {});

// The rate change the pitch step applies: 2^(semitones/12) with keepPitch on, times speed
// with it off. The live preview plays at the same pitch.
double audioPitchFactor(bool keepPitch, double semitones, double speed);

// The audio filters that give `speed` at the pitch `factor`: a rate change at the source's
// rate (44100 when it cannot be probed), then atempo for the tempo left over. Probes only when
// the factor is not 1. Throws CameraMediaException when speed or factor is no positive number.
QCoro::Task<QStringList> speedFilters(QString path, double speed, double factor);
// The same at a known sample rate, without probing.
QStringList speedFiltersAt(int sampleRate, double speed, double factor);

// Sample rate of the first audio stream; nothing without one or when probing fails.
QCoro::Task<std::optional<int>> sampleRate(QString path);

// editAudio's argument list for filters already made (`speedFilters` empty when neither the
// speed nor the pitch changes anything).
QStringList editAudioArguments(const QString& path, qint64 startMs, qint64 endMs, double volume,
                               const QStringList& speedFilters, const QString& output);
QStringList editAudioArguments(const QString& path, std::chrono::microseconds start,
                               std::chrono::microseconds end, double volume,
                               const QStringList& speedFilters, const QString& output);

} // namespace orvane::ffmpeg
