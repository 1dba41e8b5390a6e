/*
 * Measures a sound by letting ffmpeg filter it into the null output and reading the figures the
 * filters print in the log. The three measuring coroutines share one path: build the arguments
 * with the span cut out first, run them through runForLog(), and parse the log only if the program
 * returned 0. A failed run and a log without usable figures end alike, with the log sent to the
 * debug output and a CameraMediaException carrying a plain sentence. The argument builders and the
 * log parsers start no program, so they can be used apart from a run.
 */
#include "orvane_ffmpeg/sound_measure.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvane::ffmpeg {

namespace {

QString secondsText(qint64 ms) {
    // Fixed notation with three decimals keeps whole milliseconds and avoids an exponent: 1500
    // becomes "1.500".
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// The span as the first filters of the chain, so the measurement counts from its start.
QString trimOf(qint64 fromMs, qint64 toMs) {
    // A span of 1500 to 4000 gives "atrim=start=1.500:end=4.000,asetpts=PTS-STARTPTS". atrim
    // leaves the timestamps as they were in the file; asetpts sets them back to zero, which the
    // command times in noiseArguments() count on.
    QString trim = QStringLiteral("atrim=start=") + secondsText(fromMs);
    if (toMs >= 0)
        trim += QStringLiteral(":end=") + secondsText(toMs);
    return trim + QStringLiteral(",asetpts=PTS-STARTPTS");
}

// The null muxer discards the sound, so the log is the run's whole yield. "-vn" keeps the pictures
// of a video out of it.
QStringList nullOutput(const QString& path, const QString& filters) {
    QStringList args;
    args << QStringLiteral("-i") << path << QStringLiteral("-vn") << QStringLiteral("-af")
         << filters << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return args;
}

// loudnorm writes its numbers as texts, and "-inf" for a sound with nothing above the gate.
double numberIn(const nlohmann::json& object, const char* key) {
    // A key that is missing, is no text or holds no number throws, and loudnessFromLog() turns
    // that into an empty result. So a reading is either complete or not given at all.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::invalid_argument(key);
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(key);
    return v;
}

// `ok` is written after the wait, so it must point to something that outlives the task and must
// not be read before the task is done. The callers point it at a local of their own and await the
// task before they read it.
QCoro::Task<QString> runForLog(QStringList arguments, bool* ok) {
    const RunHandle run = co_await FFmpegRunner::instance().start(std::move(arguments));
    co_await run->waitForEnd();
    *ok = run->returnCode() == 0;
    co_return run->allLogs().value_or(QString());
}

} // namespace

QStringList loudnessArguments(const QString& path, qint64 fromMs, qint64 toMs) {
    // The targets do not matter to the measuring pass; only the input figures are read.
    return nullOutput(path, trimOf(fromMs, toMs) + QStringLiteral(",loudnorm=print_format=json"));
}

QStringList noiseArguments(const QString& path, qint64 fromMs, qint64 toMs) {
    // afftdn learns while sample_noise is on and prints the profile ("bn=") when it is
    // switched off, so the switch goes off just before the stretch ends; astats gives the
    // stretch's level, which the profile (relative to its floor) lacks.
    const qint64 length = toMs - fromMs;
    // Normally 20 ms before the end: 2000 ms stops at 1980. Under 40 ms the half is later and is
    // taken instead: 30 ms stops at 15, not at 10, and 10 ms at 5, where the subtraction would
    // fall below zero.
    const qint64 stop = std::max<qint64>(length - 20, length / 2);
    const QString commands = QStringLiteral("asendcmd=c='0.0 afftdn sn start; %1 afftdn sn stop'")
                                 .arg(secondsText(stop));
    // astats stands before afftdn, so it measures the stretch as recorded and not what the noise
    // filter leaves of it. asendcmd must also come before afftdn, to which it sends its commands.
    return nullOutput(path, trimOf(fromMs, toMs) +
                                QStringLiteral(",astats=measure_perchannel=none,") + commands +
                                QStringLiteral(",afftdn"));
}

std::optional<LoudnessReading> loudnessFromLog(const QString& log) {
    // The JSON is the last brace-enclosed block of the log.
    const qsizetype close = log.lastIndexOf(u'}');
    // Searched backwards from the closing brace, which finds the whole object because loudnorm's
    // holds no inner braces. Without a closing brace the search is skipped and the result is -1.
    const qsizetype open = close < 0 ? -1 : log.lastIndexOf(u'{', close);
    if (open < 0)
        return std::nullopt;
    // Both the JSON parser and numberIn() throw on bad input; either way the log counts as holding
    // no reading.
    try {
        const nlohmann::json object =
            nlohmann::json::parse(log.mid(open, close - open + 1).toStdString());
        LoudnessReading r;
        r.integrated = numberIn(object, "input_i");
        r.range = numberIn(object, "input_lra");
        r.truePeak = numberIn(object, "input_tp");
        r.threshold = numberIn(object, "input_thresh");
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<NoiseProfile> noiseFromLog(const QString& log) {
    // The capture runs over digits, dots, minus signs and spaces and ends at the first other
    // character. The first such line in the log is used.
    static const QRegularExpression bandsLine(QStringLiteral("\\bbn=([-0-9. ]+)"));
    static const QRegularExpression rmsLine(QStringLiteral("RMS level dB: (-?[0-9.]+|-inf)"));
    const QRegularExpressionMatch bands = bandsLine.match(log);
    if (!bands.hasMatch())
        return std::nullopt;
    NoiseProfile profile;
    for (const QString& word : bands.captured(1).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        profile.bands << word.toDouble(&ok);
        // The pattern lets through words such as "-" or "1.2.3"; one of those spoils the whole
        // profile.
        if (!ok)
            return std::nullopt;
    }
    // Fewer or more numbers than afftdn's bands mean the line was cut short or is another one.
    if (profile.bands.size() != 15)
        return std::nullopt;
    // astats prints its overall figures last: the last RMS line is the whole stretch's.
    QRegularExpressionMatchIterator it = rmsLine.globalMatch(log);
    // Written over at each match, so the last one stays; empty when the log has no RMS line.
    std::optional<double> rms;
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        rms = text == QLatin1String("-inf") ? -std::numeric_limits<double>::infinity()
                                            : text.toDouble();
    }
    if (!rms)
        return std::nullopt;
    profile.floor = *rms;
    return profile;
}

QCoro::Task<LoudnessReading> measureLoudness(QString path, qint64 fromMs, qint64 toMs) {
    bool ok = false;
    QCoro::Task<QString> running = runForLog(loudnessArguments(path, fromMs, toMs), &ok);
    const QString log = co_await std::move(running);
    // The log of a failed run is not parsed, as it might hold figures for a part of the span.
    const std::optional<LoudnessReading> reading = ok ? loudnessFromLog(log) : std::nullopt;
    if (!reading) {
        qCDebug(lcFfmpeg).noquote() << "loudness:" << log;
        throw CameraMediaException(QStringLiteral("Could not measure the loudness."));
    }
    co_return *reading;
}

QCoro::Task<double> measurePeak(QString path, qint64 fromMs, qint64 toMs) {
    bool ok = false;
    QCoro::Task<QString> running =
        runForLog(nullOutput(path, trimOf(fromMs, toMs) + QStringLiteral(",volumedetect")), &ok);
    const QString log = co_await std::move(running);
    // volumedetect prints a line such as "max_volume: -12.3 dB"; the group takes the number or
    // "inf" with its sign.
    static const QRegularExpression peak(QStringLiteral("max_volume: (-?inf|-?[0-9.]+) dB"));
    const QRegularExpressionMatch found = ok ? peak.match(log) : QRegularExpressionMatch();
    if (!found.hasMatch()) {
        qCDebug(lcFfmpeg).noquote() << "peak:" << log;
        throw CameraMediaException(QStringLiteral("Could not measure the sound."));
    }
    const QString text = found.captured(1);
    // "inf" is handled apart from the numbers, and with or without the minus it is given back as
    // minus infinity.
    co_return text.endsWith(QLatin1String("inf")) ? -std::numeric_limits<double>::infinity()
                                                  : text.toDouble();
}

// Both ends of the span are needed here, unlike in measureLoudness(): the moment when the learning
// stops is worked out from the length.
QCoro::Task<NoiseProfile> learnNoise(QString path, qint64 fromMs, qint64 toMs) {
    bool ok = false;
    QCoro::Task<QString> running = runForLog(noiseArguments(path, fromMs, toMs), &ok);
    const QString log = co_await std::move(running);
    const std::optional<NoiseProfile> profile = ok ? noiseFromLog(log) : std::nullopt;
    if (!profile) {
        qCDebug(lcFfmpeg).noquote() << "learn noise:" << log;
        throw CameraMediaException(QStringLiteral("Could not learn the noise."));
    }
    co_return *profile;
}

} // namespace orvane::ffmpeg
