#include "cli/sound_shape.h"

#include "platform/wav/wav_header.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/sound_limits.h"

#include <QFile>
#include <cmath>
#include <optional>

namespace orvane::cli {

namespace {

using ffmpeg::CameraMediaException;

void requireWithinLimits(qint64 sampleRate, qint64 lengthMs) {
    if (const auto why = ffmpeg::soundLimitProblem(sampleRate, std::chrono::milliseconds(lengthMs)))
        throw CameraMediaException(*why);
}

// Nothing when the file is no WAV this can read; the probe then has its say.
std::optional<SoundShape> wavShape(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const platform::WavHeader h = platform::readWavHeader(file);
    if (!h.isWav || h.readFailed || !h.hasSound() || h.bits == 0 || h.bits % 8 != 0)
        return std::nullopt;
    const qint64 frames = h.dataBytes / (qint64(h.channels) * (h.bits / 8));
    if (frames == 0)
        return std::nullopt;
    // Rounded to whole milliseconds as the editor's reader does; 64-bit, as a header may claim
    // any rate.
    const qint64 lengthMs = (frames * 2000 + h.rate) / (2 * qint64(h.rate));
    requireWithinLimits(h.rate, lengthMs);
    return SoundShape{h.channels, lengthMs, h.channelMask};
}

} // namespace

QCoro::Task<SoundShape> soundShape(QString path) {
    if (const std::optional<SoundShape> shape = wavShape(path))
        co_return *shape;
    QCoro::Task<std::optional<ffmpeg::MediaInformation>> probe =
        ffmpeg::FFmpegRunner::instance().probe(path);
    const std::optional<ffmpeg::MediaInformation> info = co_await std::move(probe);
    const ffmpeg::MediaStream* sound = info ? info->firstStream(QStringLiteral("audio")) : nullptr;
    bool ok = false;
    const double seconds = info ? info->duration.value_or(QString()).toDouble(&ok) : 0;
    if (!sound || !ok || !(seconds > 0) || !std::isfinite(seconds)) {
        // Which file, and why, when that shows: the command may have been given several.
        QCoro::Task<QString> looking =
            ffmpeg::inputProblem(ffmpeg::RunInput{path, ffmpeg::InputKind::sound});
        const QString why = co_await std::move(looking);
        const QString sentence = QString::fromLatin1(notASound);
        throw CameraMediaException(why.isEmpty() ? sentence : ffmpeg::withReason(sentence, why));
    }
    bool rateOk = false;
    const qint64 rate = sound->sampleRate.value_or(QString()).toLongLong(&rateOk);
    // Seconds beyond any limit are compared as seconds: their milliseconds may not fit.
    const double longest = double(ffmpeg::kLongestSound.count()) / 1000;
    requireWithinLimits(rateOk ? rate : 0, seconds > longest ? ffmpeg::kLongestSound.count() + 1
                                                             : std::llround(seconds * 1000));
    co_return SoundShape{sound->properties.value("channels", 2), std::llround(seconds * 1000)};
}

} // namespace orvane::cli
