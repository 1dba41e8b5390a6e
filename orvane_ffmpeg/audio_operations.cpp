#include "orvane_ffmpeg/audio_operations.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/work_files.h"

#include "platform/wav/wav_header.h"

#include <QFile>
#include <cmath>
#include <cstdlib>

namespace orvane::ffmpeg {

namespace {

constexpr int kFallbackRate = 44100;
// Closer to 1 than this, a rate or tempo change is inaudible and only costs a filter.
constexpr double kUnity = 0.0005;

// A time as seconds, exactly, without going through a double: three decimals for whole
// milliseconds, six for an edge placed on a sample.
QString seconds(std::chrono::microseconds t) {
    const qint64 us = t.count();
    const QString sign = us < 0 ? QStringLiteral("-") : QString();
    const qint64 m = std::llabs(us);
    const bool wholeMs = m % 1000 == 0;
    return sign + QString::number(m / 1000000) + u'.' +
           QStringLiteral("%1").arg(wholeMs ? m % 1000000 / 1000 : m % 1000000, wholeMs ? 3 : 6, 10,
                                    QLatin1Char('0'));
}

// ffmpeg's WAV reader passes the graph 4 KB at a time by default. A whole step's filters run
// once per piece, so on a long sound most of the run went to handing pieces on: 16 KB pieces
// take about a third off the processor time of a step and give the same samples. (Much larger
// pieces no longer fit the processor's cache and get slower again.) The option exists only
// for WAV input; any other reader refuses it.
constexpr int kWavPieceBytes = 16384;

bool isWav(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && platform::readWavHeader(file).isWav;
}

void requirePositive(double speed, double factor) {
    // Zero or a missing number would never leave the halving loops of the tempo chain.
    if (!std::isfinite(speed) || speed <= 0)
        throw CameraMediaException(QStringLiteral("The speed must be above 0."));
    if (!std::isfinite(factor) || factor <= 0)
        throw CameraMediaException(QStringLiteral("The pitch must be a number."));
}

QStringList tempoChain(double v) {
    QStringList chain;
    if (std::abs(v - 1) < kUnity)
        return chain;
    while (v > 2) {
        chain << QStringLiteral("atempo=2.0");
        v /= 2;
    }
    while (v < 0.5) {
        chain << QStringLiteral("atempo=0.5");
        v *= 2;
    }
    chain << QStringLiteral("atempo=") + QString::number(v, 'f', 4);
    return chain;
}

// Runs a list that shows no progress; a failure logs the whole FFmpeg log under `prefix` and
// throws `sentence`, with what is wrong with the sound `input` when that shows.
QCoro::Task<> runOrThrow(QStringList arguments, QString input, const char* prefix,
                         const char* sentence) {
    QString log;
    QCoro::Task<bool> run = runFFmpeg(std::move(arguments), log);
    if (co_await std::move(run))
        co_return;
    qCDebug(lcFfmpeg).noquote() << prefix << log;
    QList<RunInput> inputs;
    inputs.append(RunInput{std::move(input), InputKind::sound});
    auto naming = failureNaming(QString::fromUtf8(sentence), log, inputs);
    const QString told = co_await std::move(naming);
    throw CameraMediaException(told);
}

} // namespace

double audioPitchFactor(bool keepPitch, double semitones, double speed) {
    // Kept, the tempo chain alone makes the speed and the rate change carries only the
    // semitones; let go, the rate change carries the speed as well, as a tape would.
    return std::pow(2.0, semitones / 12) * (keepPitch ? 1.0 : speed);
}

QStringList speedFiltersAt(int sampleRate, double speed, double factor) {
    requirePositive(speed, factor);
    if (std::abs(factor - 1) < kUnity)
        return tempoChain(speed);
    QStringList filters;
    filters << QStringLiteral("asetrate=") + QString::number(std::llround(sampleRate * factor))
            << QStringLiteral("aresample=") + QString::number(sampleRate);
    filters << tempoChain(speed / factor);
    return filters;
}

QCoro::Task<std::optional<int>> sampleRate(QString path) {
    std::optional<MediaInformation> info;
    try {
        QCoro::Task<std::optional<MediaInformation>> probe =
            FFmpegRunner::instance().probe(std::move(path));
        info = co_await std::move(probe);
    } catch (const std::exception& e) {
        qCDebug(lcFfmpeg).noquote() << "sample rate:" << QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    const MediaStream* audio = info ? info->firstStream(QStringLiteral("audio")) : nullptr;
    if (!audio || !audio->sampleRate)
        co_return std::nullopt;
    bool ok = false;
    const int rate = audio->sampleRate->toInt(&ok);
    // A rate of 0 would make asetrate fail the whole run; the fallback rate is a better guess.
    if (!ok || rate <= 0)
        co_return std::nullopt;
    co_return rate;
}

QCoro::Task<QStringList> speedFilters(QString path, double speed, double factor) {
    requirePositive(speed, factor);
    if (std::abs(factor - 1) < kUnity)
        co_return tempoChain(speed);
    QCoro::Task<std::optional<int>> probe = sampleRate(std::move(path));
    const std::optional<int> rate = co_await std::move(probe);
    co_return speedFiltersAt(rate.value_or(kFallbackRate), speed, factor);
}

QStringList editAudioArguments(const QString& path, qint64 startMs, qint64 endMs, double volume,
                               const QStringList& speedFilters, const QString& output) {
    return editAudioArguments(path, std::chrono::milliseconds(startMs),
                              std::chrono::milliseconds(endMs), volume, speedFilters, output);
}

QStringList editAudioArguments(const QString& path, std::chrono::microseconds start,
                               std::chrono::microseconds end, double volume,
                               const QStringList& speedFilters, const QString& output) {
    QStringList filters;
    if (volume != 1)
        filters << QStringLiteral("volume=") + QString::number(volume, 'f', 2);
    filters << speedFilters;
    QStringList args;
    // The seek and end points stand before -i so they apply to the input, before the tempo
    // changes its timeline.
    args << QStringLiteral("-y") << QStringLiteral("-ss") << seconds(start) << QStringLiteral("-to")
         << seconds(end) << QStringLiteral("-i") << mediaInput(path) << QStringLiteral("-vn");
    if (!filters.isEmpty())
        args << QStringLiteral("-af") << filters.join(u',');
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
         << QStringLiteral("128k") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << mediaArg(output);
    return args;
}

QCoro::Task<QString> editAudio(QString path, qint64 startMs, qint64 endMs, SoundSettings settings) {
    return editAudio(std::move(path), std::chrono::milliseconds(startMs),
                     std::chrono::milliseconds(endMs), settings);
}

QCoro::Task<QString> editAudio(QString path, std::chrono::microseconds start,
                               std::chrono::microseconds end, SoundSettings settings) {
    const QString output = fresh(QStringLiteral("m4a"));
    WorkFileGuard partial(output);
    const double factor = audioPitchFactor(settings.keepPitch, settings.semitones, settings.speed);
    requirePositive(settings.speed, factor);
    QStringList speed;
    if (settings.speed != 1 || factor != 1) {
        QCoro::Task<QStringList> making = speedFilters(path, settings.speed, factor);
        speed = co_await std::move(making);
    }
    QStringList args = editAudioArguments(path, start, end, settings.volume, speed, output);
    QCoro::Task<> run =
        runOrThrow(std::move(args), path, "edit audio:", "Could not change the recording.");
    co_await std::move(run);
    partial.keep();
    co_return output;
}

QCoro::Task<QString> audioPreviewWav(QString path) {
    const QString output = fresh(QStringLiteral("wav"));
    WorkFileGuard partial(output);
    QStringList args;
    args << QStringLiteral("-y") << QStringLiteral("-i") << mediaInput(path)
         << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
         << QStringLiteral("-ar") << QStringLiteral("44100") << output;
    QCoro::Task<> run =
        runOrThrow(std::move(args), path, "preview wav:", "Could not open the recording to play.");
    co_await std::move(run);
    partial.keep();
    co_return output;
}

QStringList audioGraphArguments(const QStringList& inputs, const QString& graph,
                                const QString& output) {
    QStringList args;
    args << QStringLiteral("-y");
    for (const QString& input : inputs) {
        if (isWav(input))
            args << QStringLiteral("-max_size") << QString::number(kWavPieceBytes);
        args << QStringLiteral("-i") << mediaInput(input);
    }
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map")
         << QStringLiteral("[out]") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
         << QStringLiteral("-ar") << QStringLiteral("44100") << mediaArg(output);
    return args;
}

QCoro::Task<> runAudioGraph(QStringList inputs, QString graph, QString output) {
    QStringList args = audioGraphArguments(inputs, graph, output);
    QString logs;
    QCoro::Task<bool> run = runFFmpeg(std::move(args), logs);
    const bool ok = co_await std::move(run);
    if (ok)
        co_return;
    qCDebug(lcFfmpeg).noquote() << "sound edit:" << logs;
    // FFmpeg's log says which stream was missing in its own terms; the user is told which of
    // their files was no sound (a picture dropped on the editor, a silent video).
    QList<RunInput> sounds;
    for (const QString& input : std::as_const(inputs))
        sounds.append(RunInput{input, InputKind::sound});
    auto naming = failureNaming(QStringLiteral("Could not change the sound."), logs, sounds);
    const QString told = co_await std::move(naming);
    throw CameraMediaException(told);
}

} // namespace orvane::ffmpeg
