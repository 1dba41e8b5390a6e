/*
 * Runs ffmpeg argument lists to their end and turns a failed run into a sentence for the user.
 * Both public run functions go through runToEnd(), which starts the program by startFor(), lends
 * the run to the job while it goes on, waits, and then asks the job again whether it was stopped.
 * A failed run adds its log to the caller's text, and failureNaming() can later search that text
 * for a full disk before it looks at the inputs. The job is the shared state: stop() sets a mark
 * that nothing here takes back, so a stopped job cannot be used again.
 */
#include "orvane_ffmpeg/run_ffmpeg.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/sound_limits.h"
#include "orvane_ffmpeg/work_files.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvane::ffmpeg {

namespace {
// Outside the coroutine: GCC 12 mistranslates lambdas with init-captures inside coroutines.
FFmpegRunner::Statistics statisticsFor(std::function<void(qint64)> onTime) {
    // Calling an empty std::function throws std::bad_function_call, so an empty one becomes an
    // empty callback and not a lambda around it.
    if (!onTime)
        return {};
    return [onTime = std::move(onTime)](const FFmpegStatistics& s) { onTime(s.timeMs); };
}

// Reports for a job's run go to the job's own onTime. The callback holds the job weakly, so it
// does not keep the job alive by itself; once the job is gone, late reports do nothing.
FFmpegRunner::Statistics statisticsOfJob(const JobHandle& job) {
    if (!job)
        return {};
    // The job's own onTime at the time of each report: the pipeline sets it for each step.
    std::weak_ptr<RunJob> weak = job;
    return [weak](const FFmpegStatistics& s) {
        // The lock keeps the job alive for the length of the call. onTime is tested at each
        // report, as it may be unset between two steps.
        if (const JobHandle held = weak.lock(); held && held->onTime)
            held->onTime(s.timeMs);
    };
}

// Refuses runs after the stop.
QCoro::Task<RunHandle> startFor(QStringList arguments, FFmpegRunner::Statistics statistics,
                                JobHandle job) {
    // Asked before the start, so a job stopped between two of its runs does not launch the next
    // program.
    if (job)
        job->throwIfStopped();
    RunHandle run =
        co_await FFmpegRunner::instance().start(std::move(arguments), std::move(statistics));
    co_return run;
}
} // namespace

void RunJob::stop() {
    // The mark comes before the cancel, so whoever wakes when the run ends already sees the job as
    // stopped. With no run held yet, the mark alone does the work: JobRun's constructor finds it
    // and cancels.
    m_stopped = true;
    if (m_run)
        m_run->cancel();
}

void RunJob::throwIfStopped() const {
    if (m_stopped)
        throw CameraMediaException(QStringLiteral("Stopped."));
}

// Holds the job's run while it goes on.
struct JobRun {
    // Shared, so the job lives as long as its run is held. Null for a run without a job, and then
    // both the constructor and the destructor do nothing.
    JobHandle job;
    JobRun(JobHandle j, const RunHandle& run) : job(std::move(j)) {
        if (!job)
            return;
        job->m_run = run;
        // Stopped while the program was starting.
        if (job->m_stopped)
            run->cancel();
    }
    // Also runs when the wait throws, so the job does not keep a finished run that a later stop()
    // would cancel.
    ~JobRun() {
        if (job)
            job->m_run.reset();
    }
};

namespace {
QCoro::Task<RunHandle> runToEnd(QStringList arguments, FFmpegRunner::Statistics statistics,
                                JobHandle job) {
    auto starting = startFor(std::move(arguments), std::move(statistics), job);
    const RunHandle run = co_await std::move(starting);
    {
        // The inner block ends the hold before the check below, so the job has already let go of
        // the run when that check throws.
        const JobRun held(job, run);
        co_await run->waitForEnd();
    }
    // A cancelled run looks like a failed one by its return code. This check makes it "Stopped."
    // instead, and does so even if the run finished well just as the stop came.
    if (job)
        job->throwIfStopped();
    co_return run;
}
} // namespace

// `logs` is kept by reference across the waits, so the caller's string must live until the task is
// done. It is left alone on success and appended to on failure, so several attempts can gather in
// one text.
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString& logs,
                            std::function<void(qint64)> onTime, JobHandle job) {
    // A given onTime takes the place of the job's: the job's own is told of the run only when none
    // is given.
    FFmpegRunner::Statistics statistics =
        onTime ? statisticsFor(std::move(onTime)) : statisticsOfJob(job);
    auto running = runToEnd(std::move(arguments), std::move(statistics), job);
    const RunHandle run = co_await std::move(running);
    if (run->returnCode() == 0)
        co_return true;
    logs += run->allLogs().value_or(QString());
    co_return false;
}

QCoro::Task<std::optional<QByteArray>> runFFmpegForOutput(QStringList arguments, QString& logs,
                                                          JobHandle job) {
    const QString listing = fresh(QStringLiteral("txt"));
    const WorkFileGuard removing(listing);
    // A "-" is replaced only in the last place, where ffmpeg takes its output; any other argument
    // list runs as it stands.
    if (!arguments.isEmpty() && arguments.last() == QLatin1String("-"))
        arguments.last() = mediaArg(listing);
    // Lets ffmpeg write over an existing file without asking, as nobody is there to answer.
    arguments.prepend(QStringLiteral("-y"));
    auto running = runToEnd(std::move(arguments), {}, job);
    const RunHandle run = co_await std::move(running);
    if (run->returnCode() == 0) {
        QFile file(listing);
        // A run that wrote nothing gives an empty array, which is a result; nullopt means the run
        // failed or its file could not be opened.
        if (file.open(QIODevice::ReadOnly))
            co_return file.readAll();
        logs += QStringLiteral("cannot read %1: %2\n").arg(listing, file.errorString());
        co_return std::nullopt;
    }
    logs += run->allLogs().value_or(QString());
    co_return std::nullopt;
}

// Looks from the end backwards, because ffmpeg's closing lines sum up what went wrong. Of "Error
// opening input" followed by "Conversion failed!", the second is returned.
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
        // Compared in lower case, so "Invalid data" matches "invalid"; the line itself is returned
        // with its own capitals.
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
        log.contains(QLatin1String("File too large")) ||
        log.contains(QLatin1String("Disk quota exceeded")))
        return sentence + QStringLiteral(" There is no room left on the disk.");
    // Unchanged when no such words are found: failureNaming() compares the result with what it
    // passed in to tell whether the disk was the cause.
    return sentence;
}

namespace {

// Why the file cannot be opened for reading, in a few words naming it; empty when it can.
// Opened without waiting, so a pipe put there since the command's checks cannot hold this up.
QString openProblem(const QString& path, const QString& name) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // Read at once, before another call can change errno.
    const int error = errno;
#else
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return {};
    // QFile gives no errno, so one is chosen: a file that exists but does not open counts as
    // denied, any other as absent.
    const int error = file.exists() ? EACCES : ENOENT;
#endif
    if (error == ENOENT)
        return QStringLiteral("there is no file %1").arg(name);
    if (error == EACCES || error == EPERM)
        return QStringLiteral("permission to read %1 was denied").arg(name);
    return QStringLiteral("%1 cannot be read (%2)").arg(name, systemReason(error));
}

} // namespace

// The tests go from the plainest cause to the finest: opening, probing, picture, stream, length.
// The first that fails gives the answer, so the later ones may rely on the earlier.
QCoro::Task<QString> inputProblem(RunInput input) {
    const QString name = QFileInfo(input.path).fileName();
    if (QString why = openProblem(input.path, name); !why.isEmpty())
        co_return why;
    const bool video = input.kind == InputKind::video;
    std::optional<MediaInformation> info;
    try {
        QCoro::Task<std::optional<MediaInformation>> probing =
            FFmpegRunner::instance().probe(input.path);
        info = co_await std::move(probing);
    } catch (const std::exception&) {
        // The probe could not run at all: nothing can be told of the file.
        co_return QString();
    }
    if (!info)
        co_return QStringLiteral("%1 cannot be read as a %2")
            .arg(name, video ? QStringLiteral("video") : QStringLiteral("sound"));
    // Asked before the streams are looked at, because FFmpeg presents a picture as a video stream
    // and the next test would let it pass.
    if (video && isPicture(*info))
        co_return QStringLiteral("%1 is a picture, not a video").arg(name);
    if (!info->firstStream(video ? QStringLiteral("video") : QStringLiteral("audio")))
        co_return QStringLiteral("%1 holds no %2")
            .arg(name, video ? QStringLiteral("video") : QStringLiteral("sound"));
    // A damaged or crafted header may claim years: a run that splits or steps through the
    // length would go on for ever.
    bool timed = false;
    // A missing or unreadable duration leaves `timed` false, and the length is then not held
    // against the file.
    const double seconds = info->duration.value_or(QString()).toDouble(&timed);
    // The limit is 86,400,000 ms / 1000 = 86,400 s, and exactly that passes. Written as "not at
    // most" so that a duration of "nan", which compares false with everything, is refused too.
    if (timed && !(seconds <= double(kLongestSound.count()) / 1000))
        co_return QStringLiteral("%1 claims to last more than 24 hours").arg(name);
    co_return QString();
}

QString withReason(QString sentence, const QString& why) {
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence + QStringLiteral(": ") + why + QLatin1Char('.');
}

// The texts and the list are taken by value, since the coroutine still reads them after it has
// been suspended.
QCoro::Task<QString> failureNaming(QString sentence, QString log, QList<RunInput> inputs) {
    if (const QString full = failureSentence(sentence, log); full != sentence)
        co_return full;
    for (const RunInput& input : std::as_const(inputs)) {
        auto looking = inputProblem(input);
        const QString why = co_await std::move(looking);
        // An empty answer also comes from a probe that could not run, so the search goes on with
        // the next input.
        if (why.isEmpty())
            continue;
        co_return withReason(sentence, why);
    }
    co_return sentence;
}

} // namespace orvane::ffmpeg
