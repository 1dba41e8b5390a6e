#include "orvane_ffmpeg/run_ffmpeg.h"

#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <array>

namespace orvane::ffmpeg {

namespace {
// Outside the coroutine: GCC 12 mistranslates lambdas with init-captures inside coroutines.
FFmpegRunner::Statistics statisticsFor(std::function<void(qint64)> onTime) {
    if (!onTime)
        return {};
    return [onTime = std::move(onTime)](const FFmpegStatistics& s) { onTime(s.timeMs); };
}
} // namespace

QCoro::Task<bool> runFFmpeg(QStringList arguments, QString& logs,
                            std::function<void(qint64)> onTime) {
    const RunHandle run = co_await FFmpegRunner::instance().start(std::move(arguments),
                                                                  statisticsFor(std::move(onTime)));
    co_await run->waitForEnd();
    if (run->returnCode() == 0)
        co_return true;
    logs += run->allLogs().value_or(QString());
    co_return false;
}

QString lastError(const QString& log) {
    static const std::array<QLatin1StringView, 5> words = {
        QLatin1StringView("error"), QLatin1StringView("invalid"), QLatin1StringView("not found"),
        QLatin1StringView("cannot"), QLatin1StringView("failed")};
    constexpr qsizetype cut = 200;

    QStringList lines;
    for (const QString& raw : log.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    // The runner's own last line about a run it had to stop says more than any line before.
    if (!lines.isEmpty() &&
        lines.last().startsWith(QLatin1String("FFmpeg stopped making progress")))
        return lines.last();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString lower = it->toLower();
        for (const auto word : words) {
            if (lower.contains(word))
                return it->size() > cut ? it->left(cut) + QChar(0x2026) : *it;
        }
    }
    return lines.isEmpty() ? QString() : lines.last();
}

QString failureSentence(const QString& sentence, const QString& log) {
    // The system's words for ENOSPC and EFBIG, as ffmpeg passes them on.
    if (log.contains(QLatin1String("No space left on device")) ||
        log.contains(QLatin1String("File too large")))
        return sentence + QStringLiteral(" There is no room left on the disk.");
    return sentence;
}

} // namespace orvane::ffmpeg
