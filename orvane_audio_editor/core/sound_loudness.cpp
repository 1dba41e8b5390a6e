#include "orvane_audio_editor/core/sound_loudness.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <cmath>

namespace orvane::audio {

namespace {

const std::array<LoudnessPreset, 3> kPresets{{
    {"Podcast (\u221216 LUFS)", -16.0},
    {"Streaming (\u221214 LUFS)", -14.0},
    {"Broadcast (\u221223 LUFS)", -23.0},
}};

// A gain closer to 0 than this changes nothing anyone hears, nor the ±0.5 LU a target allows.
constexpr double kNoChange = 0.05;
// Linear gain is trusted up to this close to the ceiling: loudnorm's and ebur128's true-peak
// estimates differ by about a tenth of a dB.
constexpr double kPeakMargin = 0.2;
// The limiter's own limit, under the ceiling by what the return to 44100 Hz can add back.
constexpr double kLimiterLimit = kTruePeakCeiling - 0.5;

QString withMinus(QString text) {
    return text.replace(u'-', QChar(0x2212));
}

QString oneDecimal(double v) {
    // -0.0 would read "−0.0".
    const double r = std::round(v * 10) / 10;
    return withMinus(QString::number(r == 0 ? 0.0 : r, 'f', 1));
}

QString wholeOrDecimal(double v) {
    const double r = std::round(v * 10) / 10;
    return withMinus(r == std::round(r) ? QString::number(qint64(std::round(r)))
                                        : QString::number(r, 'f', 1));
}

} // namespace

std::span<const LoudnessPreset> loudnessPresets() {
    return kPresets;
}

std::optional<double> parseLoudnessTarget(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*([-\u2212]?)\\s*([0-9]+(?:[.,][0-9]+)?)\\s*(?:LUFS)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(2);
    digits.replace(u',', u'.');
    // A loudness is always below full scale, so "16" means −16, as everyone says it.
    const double v = -digits.toDouble();
    if (v < kQuietestTarget || v > kLoudestTarget)
        return std::nullopt;
    return v;
}

QString loudnessTargetProblem() {
    return QStringLiteral("Type a target from \u221250 to \u22125 LUFS, such as \u221216.");
}

QString lufsText(double lufs) {
    if (!std::isfinite(lufs))
        return QStringLiteral("\u2212\u221e LUFS");
    return oneDecimal(lufs) + QStringLiteral(" LUFS");
}

QString loudnessLine(const ffmpeg::LoudnessReading& r) {
    QString line = lufsText(r.integrated);
    line += QStringLiteral(" · range ") + oneDecimal(std::isfinite(r.range) ? r.range : 0) +
            QStringLiteral(" LU");
    line += QStringLiteral(" · true peak ") +
            (std::isfinite(r.truePeak) ? oneDecimal(r.truePeak) : QStringLiteral("\u2212\u221e")) +
            QStringLiteral(" dBTP");
    return line;
}

QString loudnessResult(const ffmpeg::LoudnessReading& after, double target) {
    return QStringLiteral("Now %1 (target %2 LUFS) · true peak %3 dBTP")
        .arg(lufsText(after.integrated), wholeOrDecimal(target),
             std::isfinite(after.truePeak) ? oneDecimal(after.truePeak)
                                           : QStringLiteral("\u2212\u221e"));
}

LoudnessPlan planLoudness(const ffmpeg::LoudnessReading& r, double target) {
    LoudnessPlan plan;
    // Below loudnorm's gate (-70 LUFS) nothing was measured; a gain from there would only
    // lift noise.
    if (!std::isfinite(r.integrated) || r.integrated <= -70) {
        plan.refusal = QStringLiteral("There is nothing loud enough to measure here: choose a "
                                      "part with sound in it, at least half a second long.");
        return plan;
    }
    plan.gain = target - r.integrated;
    if (std::abs(plan.gain) < kNoChange) {
        plan.refusal = QStringLiteral("It is already at ") + lufsText(r.integrated) + u'.';
        plan.gain = 0;
        return plan;
    }
    plan.filter =
        QStringLiteral("volume=") + QString::number(plan.gain, 'f', 2) + QStringLiteral("dB");
    plan.limited = r.truePeak + plan.gain > kTruePeakCeiling - kPeakMargin;
    if (plan.limited) {
        // latency=1 takes the limiter's look-ahead back out, so nothing moves in time.
        plan.filter += QStringLiteral(",aresample=176400,alimiter=limit=%1:attack=1:release=50:"
                                      "level=0:latency=1,aresample=44100")
                           .arg(std::pow(10.0, kLimiterLimit / 20), 0, 'f', 4);
    }
    return plan;
}

QString cleanUpFilter(const ffmpeg::NoiseProfile& profile, double strength) {
    QStringList bands;
    for (double b : profile.bands)
        bands << QString::number(std::clamp(b, -24.0, 24.0), 'f', 2);
    // afftdn takes its floor from -80 to -20 dB; a floor under the noise leaves it in.
    const double floor =
        std::isfinite(profile.floor) ? std::clamp(profile.floor, -80.0, -20.0) : -80.0;
    return QStringLiteral("afftdn=nr=%1:nf=%2:nt=c:bn=%3")
        .arg(QString::number(std::clamp(strength, 1.0, 97.0), 'f', 1),
             QString::number(floor, 'f', 1), bands.join(u'|'));
}

} // namespace orvane::audio
