#include "orvane_ffmpeg/caption_video.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_ffmpeg/work_files.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane::ffmpeg {

namespace captions {

QString fingerprint(const QString& text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    if (static_cast<qint64>(hash) < 0)
        return QStringLiteral("-") + QString::number(0 - hash, 16);
    return QString::number(hash, 16);
}

QString jobText(const QString& path, qint64 size, qint64 modifiedMs, int top,
                const std::vector<CaptionLine>& lines) {
    QStringList parts;
    parts << path << QString::number(size) << QString::number(modifiedMs) << QString::number(top)
          << QString::number(pieceLength.count());
    for (const CaptionLine& line : lines)
        parts << QStringLiteral("%1-%2-%3")
                     .arg(line.start.count())
                     .arg(line.end.count())
                     .arg(line.text);
    return parts.join(QLatin1Char('|'));
}

std::vector<Piece> pieces(TimeMs length) {
    std::vector<Piece> result;
    for (TimeMs s{0}; s < length; s += pieceLength)
        result.push_back(Piece{s, std::min(s + pieceLength, length) - s});
    return result;
}

int runsSideBySide(int cores, int minutes) {
    if (cores < 4)
        return 1;
    return std::clamp(std::min(cores - 1, 6), 1, std::max(minutes, 1));
}

std::vector<MinuteRun> minuteRuns(const std::vector<bool>& finished, int runs) {
    const int unfinished = int(std::count(finished.begin(), finished.end(), false));
    std::vector<MinuteRun> result;
    if (unfinished == 0)
        return result;
    const int share =
        (unfinished + std::clamp(runs, 1, unfinished) - 1) / std::clamp(runs, 1, unfinished);
    const int count = int(finished.size());
    for (int i = 0; i < count;) {
        if (finished[size_t(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && !finished[size_t(end)])
            ++end;
        const int length = end - i;
        const int parts = (length + share - 1) / share;
        for (int k = 0; k < parts; ++k) {
            const int size = length / parts + (k < length % parts ? 1 : 0);
            result.push_back(MinuteRun{i, size});
            i += size;
        }
    }
    return result;
}

std::vector<CaptionLine> linesOfPiece(const std::vector<CaptionLine>& lines, TimeMs start,
                                      TimeMs end) {
    std::vector<CaptionLine> result;
    for (const CaptionLine& line : lines) {
        if (line.start < end && line.end > start)
            result.push_back(CaptionLine{std::max(line.start, start) - start,
                                         std::min(line.end, end) - start, line.text});
    }
    return result;
}

std::vector<StripShow> stripSchedule(const std::vector<CaptionLine>& pieceLines) {
    std::vector<StripShow> shows;
    TimeMs cursor{0};
    for (int j = 0; j < int(pieceLines.size()); ++j) {
        const CaptionLine& line = pieceLines[size_t(j)];
        const TimeMs from = std::max(line.start, cursor);
        if (from >= line.end)
            continue;
        if (cursor < from)
            shows.push_back(StripShow{std::nullopt, from - cursor});
        shows.push_back(StripShow{j, line.end - from});
        cursor = line.end;
    }
    // The concat reader drops the duration of its last entry, so the strip after the last
    // line gets a second blank entry that carries none.
    shows.push_back(StripShow{std::nullopt, TimeMs(1000)});
    shows.push_back(StripShow{std::nullopt, std::nullopt});
    return shows;
}

QByteArray concatList(const std::vector<ConcatEntry>& entries) {
    QString text;
    for (const ConcatEntry& entry : entries) {
        QString quoted = entry.path;
        quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        text += QStringLiteral("file '") + quoted + QStringLiteral("'\n");
        if (entry.duration)
            text += QStringLiteral("duration ") + secondsArg(*entry.duration) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString pieceLabel(int index, int count, const std::vector<TimeMs>& made) {
    if (count == 1)
        return QStringLiteral("Adding captions");
    QString label = QStringLiteral("Adding captions: minute %1 of %2").arg(index + 1).arg(count);
    if (made.empty())
        return label;
    const size_t recent = std::min<size_t>(made.size(), 3);
    TimeMs sum{0};
    for (size_t k = made.size() - recent; k < made.size(); ++k)
        sum += made[k];
    const double leftMs = double(sum.count()) / double(recent) * double(count - index);
    const qint64 minutes = qint64(leftMs / 60000.0);
    if (minutes > 0)
        label += QStringLiteral(" \u00b7 about %1 min left").arg(minutes + 1);
    else
        label += QStringLiteral(" \u00b7 about a minute left");
    return label;
}

} // namespace captions

namespace {

using namespace captions;

// Encoder option lists by the name kept in "encoder.txt".
std::optional<QStringList> encoderOptions(const QString& name) {
    QStringList options;
    if (name == QLatin1String("mediacodec"))
        options << QStringLiteral("-c:v") << QStringLiteral("h264_mediacodec")
                << QStringLiteral("-b:v") << QStringLiteral("8M");
    else if (name == QLatin1String("videotoolbox"))
        options << QStringLiteral("-c:v") << QStringLiteral("h264_videotoolbox")
                << QStringLiteral("-b:v") << QStringLiteral("8M");
    else if (name == QLatin1String("h264"))
        options = h264Options();
    else if (name == QLatin1String("mpeg4"))
        options = mpeg4Options();
    else
        return std::nullopt;
    return options;
}

QString readTrimmed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Whole or not at all: a job stopped while writing must never find half a picture or a marker
// for a minute it did not finish. Gives the system's reason when it could not.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Qt's own text for a failed flush is "Unknown error"; the system's is in errno.
        const int error = errno;
        return error ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
    }
    return std::nullopt;
}

void mustWrite(const QString& path, const QByteArray& bytes) {
    if (const auto why = writeWhole(path, bytes)) {
        qCDebug(lcFfmpeg).noquote() << "caption video: cannot write" << path << *why;
        // A full disk (or a file size limit) is the user's to mend, so it is named.
        throw CameraMediaException(
            failureSentence(QStringLiteral("Could not add the captions."), *why));
    }
}

QString partName(int index) {
    return QStringLiteral("part-%1.mp4").arg(index, 4, 10, QLatin1Char('0'));
}

double clamped(double fraction) {
    return std::clamp(fraction, 0.0, 1.0);
}

// How long the stretch of minutes `run` lasts in a video `total` long.
TimeMs runLength(const MinuteRun& run, TimeMs total) {
    return std::min(pieceLength * (run.first + run.count), total) - pieceLength * run.first;
}

// Where the job is: how far each of its runs has got, the minutes finished before them, how
// long the minutes made so far took, and the label that says so.
struct MinuteWatch {
    std::vector<MinuteRun> runs;
    std::vector<TimeMs> lengths;
    std::vector<qint64> at;
    int finishedBefore = 0;
    TimeMs finishedLength{0};
    int index = 0;
    QElapsedTimer clock;
    qint64 crossedAt = 0;
    std::vector<TimeMs> made;
    QString label;
};

// Progress of the job's runs, one reporter each: a run's times count from its first minute's
// start. The label names the first minute not finished yet, as if they were made one after
// another. Made outside the coroutine: GCC 12 mistranslates capturing lambdas made inside
// coroutines.
std::vector<std::function<void(qint64)>> minuteReporters(CaptionProgress onProgress,
                                                         const std::vector<MinuteRun>& runs,
                                                         const std::vector<bool>& finished,
                                                         TimeMs total) {
    std::vector<std::function<void(qint64)>> reporters(runs.size());
    if (!onProgress)
        return reporters;
    const int count = int(finished.size());
    auto watch = std::make_shared<MinuteWatch>();
    watch->runs = runs;
    for (const MinuteRun& run : runs)
        watch->lengths.push_back(runLength(run, total));
    watch->at.assign(runs.size(), 0);
    for (int i = 0; i < count; ++i)
        if (finished[size_t(i)]) {
            ++watch->finishedBefore;
            watch->finishedLength += std::min(pieceLength * (i + 1), total) - pieceLength * i;
        }
    watch->index = std::min(count - 1, watch->finishedBefore);
    watch->clock.start();
    watch->label = pieceLabel(watch->index, count, {});
    onProgress(clamped(double(watch->finishedLength.count()) / double(total.count())),
               watch->label);
    for (size_t r = 0; r < runs.size(); ++r) {
        reporters[r] = [onProgress, watch, r, count, total](qint64 ms) {
            watch->at[r] = std::clamp<qint64>(ms, 0, watch->lengths[r].count());
            int done = watch->finishedBefore;
            TimeMs reached = watch->finishedLength;
            for (size_t k = 0; k < watch->runs.size(); ++k) {
                const qint64 at = watch->at[k];
                done += at >= watch->lengths[k].count() ? watch->runs[k].count
                                                        : int(at / pieceLength.count());
                reached += TimeMs(at);
            }
            const int index = std::min(count - 1, done);
            while (watch->index < index) {
                const qint64 now = watch->clock.elapsed();
                watch->made.push_back(TimeMs(now - watch->crossedAt));
                watch->crossedAt = now;
                ++watch->index;
                watch->label = pieceLabel(watch->index, count, watch->made);
            }
            onProgress(clamped(double(reached.count()) / double(total.count())), watch->label);
        };
    }
    return reporters;
}

void report(const CaptionProgress& onProgress, double fraction, const QString& label) {
    if (onProgress)
        onProgress(clamped(fraction), label);
}

// Every character but plain ones behind a backslash, as the tee writer reads its outputs.
QString teeEscaped(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('/') ||
                           c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!plain)
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// One FFmpeg run from minute `first` to the end: the source is read, covered and encoded once,
// and the result is cut into the minute pieces as it is written (a keyframe is put at each
// minute so that every piece starts on one). The segment list names each piece once it is
// closed, so a run that is stopped still tells which minutes it finished. `whole` (when not
// empty) is written in the same pass: the finished video with the source's sound and
// metadata, so that a run over the whole video needs no joining after.
QStringList runArguments(const QString& path, int first, TimeMs length, const QString& list,
                         int top, const QStringList& encoder, const QDir& folder,
                         const QString& doneList, const QString& whole) {
    QStringList args;
    args << QStringLiteral("-y") << QStringLiteral("-ss") << secondsArg(pieceLength * first)
         << QStringLiteral("-t") << secondsArg(length) << QStringLiteral("-i") << mediaInput(path);
    if (!list.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe")
             << QStringLiteral("0") << QStringLiteral("-i") << list
             << QStringLiteral("-filter_complex")
             << QStringLiteral("[1:v]format=rgba[c];[0:v][c]overlay=0:%1:eof_action=pass,"
                               "format=yuv420p[out]")
                    .arg(top);
    else
        args << QStringLiteral("-filter_complex") << QStringLiteral("[0:v]format=yuv420p[out]");
    args << QStringLiteral("-map") << QStringLiteral("[out]");
    if (whole.isEmpty())
        args << QStringLiteral("-an");
    else
        args << QStringLiteral("-map") << QStringLiteral("0:a?") << QStringLiteral("-c:a")
             << QStringLiteral("copy") << QStringLiteral("-map_metadata") << QStringLiteral("0");
    // The finished MP4 is arranged for streaming below; the segment writer takes no MP4
    // options.
    for (qsizetype k = 0; k < encoder.size(); ++k) {
        if (encoder[k] == QLatin1String("-movflags")) {
            ++k;
            continue;
        }
        args << encoder[k];
    }
    QString pattern = folder.path();
    pattern.replace(QLatin1Char('%'), QStringLiteral("%%"));
    pattern += QStringLiteral("/part-%04d.mp4");
    args << QStringLiteral("-t") << secondsArg(length) << QStringLiteral("-force_key_frames")
         << QStringLiteral("expr:gte(t,n_forced*%1)").arg(pieceLength.count() / 1000);
    if (!whole.isEmpty()) {
        // Option values are read twice (the list, then the options), names once.
        args << QStringLiteral("-f") << QStringLiteral("tee")
             << QStringLiteral("[f=mp4:movflags=+faststart]%1|[f=segment:select=v:segment_time=%2:"
                               "segment_format=mp4:reset_timestamps=1:segment_start_number=%3:"
                               "segment_list=%4:segment_list_type=csv]%5")
                    .arg(teeEscaped(whole), secondsArg(pieceLength), QString::number(first),
                         teeEscaped(teeEscaped(doneList)), teeEscaped(pattern));
        return args;
    }
    args << QStringLiteral("-f") << QStringLiteral("segment") << QStringLiteral("-segment_time")
         << secondsArg(pieceLength) << QStringLiteral("-segment_format") << QStringLiteral("mp4")
         << QStringLiteral("-reset_timestamps") << QStringLiteral("1")
         << QStringLiteral("-segment_start_number") << QString::number(first)
         << QStringLiteral("-segment_list") << doneList << QStringLiteral("-segment_list_type")
         << QStringLiteral("csv") << pattern;
    return args;
}

bool pieceFinished(const QDir& folder, int index) {
    const QString part = folder.filePath(partName(index));
    return QFileInfo::exists(part) && QFileInfo::exists(part + QStringLiteral(".ok"));
}

// Marks the pieces a run from minute `first` names in its segment list as finished and
// removes the list; the number of pieces it marked. FFmpeg stopped early still closes and
// lists the piece it was writing, so after a failed run only pieces whose end reaches their
// minute's end count (all of them after a run that succeeded).
int markListedPieces(const QDir& folder, const QString& doneList, int first, TimeMs total,
                     bool runSucceeded) {
    QFile file(doneList);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int marked = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QList<QByteArray> fields = raw.trimmed().split(',');
        if (fields.size() != 3)
            continue;
        const QString name = QString::fromUtf8(fields[0]);
        bool numbered = false;
        const int index = name.mid(5, 4).toInt(&numbered);
        if (!numbered || name != partName(index) || index < first || !folder.exists(name))
            continue;
        bool timed = false;
        const double endSeconds = fields[2].toDouble(&timed);
        const TimeMs pieceEnd = std::min(pieceLength * (index + 1), total) - pieceLength * first;
        if (!runSucceeded && (!timed || endSeconds * 1000.0 < double(pieceEnd.count()) - 1.0))
            continue;
        mustWrite(folder.filePath(name + QStringLiteral(".ok")), QByteArrayLiteral("ok"));
        ++marked;
    }
    file.close();
    QFile::remove(doneList);
    return marked;
}

void removeFiles(const QStringList& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}

// A job that ends before its first minute is finished, however it ends, leaves nothing in
// the work folder; finished minutes stay so that the same job goes on from them.
class JobFolderGuard {
public:
    explicit JobFolderGuard(QDir folder) : m_folder(std::move(folder)) {}
    ~JobFolderGuard() {
        if (!m_done && m_folder.entryList(QStringList() << QStringLiteral("*.ok")).isEmpty())
            m_folder.removeRecursively();
    }
    JobFolderGuard(const JobFolderGuard&) = delete;
    JobFolderGuard& operator=(const JobFolderGuard&) = delete;
    void done() { m_done = true; }

private:
    QDir m_folder;
    bool m_done = false;
};

// Joins the finished minutes without encoding again and puts the source's sound and metadata
// back: the video, as a new work file.
QCoro::Task<QString> joinPieces(QDir folder, std::vector<ConcatEntry> parts, QString path) {
    const QString partsList = folder.filePath(QStringLiteral("parts.txt"));
    mustWrite(partsList, concatList(parts));
    const QString output = fresh(QStringLiteral("mp4"));
    WorkFileGuard partial(output);
    QStringList args;
    args << QStringLiteral("-y") << QStringLiteral("-f") << QStringLiteral("concat")
         << QStringLiteral("-safe") << QStringLiteral("0") << QStringLiteral("-i") << partsList
         << QStringLiteral("-i") << mediaInput(path) << QStringLiteral("-map")
         << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a?")
         << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-map_metadata")
         << QStringLiteral("1") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << output;
    QString log;
    auto join = runFFmpeg(args, log);
    const bool joined = co_await std::move(join);
    if (!joined) {
        qCDebug(lcFfmpeg).noquote() << QStringLiteral("caption video join: ") + log;
        const QString reason = lastError(log);
        throw CameraMediaException(
            reason.isEmpty() ? QStringLiteral("Could not put the video together.")
                             : QStringLiteral("Could not put the video together: ") + reason);
    }
    partial.keep();
    co_return output;
}

// Draws the strips of a run that starts at minute `first` and shows `runLines` (timed from
// that minute), and writes the overlay's list of them: the files written, the list first, or
// none when no line shows.
QCoro::Task<QStringList> writeStrips(QDir folder, QString blank, int first,
                                     std::vector<CaptionLine> runLines,
                                     CaptionPictureMaker pictureOf) {
    QStringList files;
    if (runLines.empty())
        co_return files;
    const QString list = folder.filePath(QStringLiteral("r%1.txt").arg(first));
    files << list;
    std::vector<ConcatEntry> entries;
    const std::vector<StripShow> shows = stripSchedule(runLines);
    for (const StripShow& show : shows) {
        if (!show.line) {
            entries.push_back(ConcatEntry{blank, show.duration});
            continue;
        }
        const QString picture =
            folder.filePath(QStringLiteral("r%1-%2.tga").arg(first).arg(*show.line));
        const QString text = runLines[size_t(*show.line)].text;
        auto pictureTask = pictureOf(text);
        const QByteArray bytes = co_await std::move(pictureTask);
        files << picture;
        mustWrite(picture, bytes);
        entries.push_back(ConcatEntry{picture, show.duration});
    }
    mustWrite(list, concatList(entries));
    co_return files;
}

// How one run of the job ended: whether FFmpeg succeeded, the pieces it finished, its log, and
// the sentence of anything that failed around it (which the job then gives).
struct RunOutcome {
    bool ok = false;
    int finished = 0;
    QString log;
    std::optional<QString> sentence;
};

// One run over the stretch `run`, from its strips to its finished pieces: its own list of
// strips and its own list of pieces done (named after its first minute, so a job stopped
// while several run finds each of them).
QCoro::Task<RunOutcome> runStretch(QString path, QDir folder, QString blank, MinuteRun run,
                                   TimeMs total, std::vector<CaptionLine> lines, int top,
                                   QStringList encoder, CaptionPictureMaker pictureOf,
                                   std::function<void(qint64)> onTime) {
    RunOutcome outcome;
    try {
        const TimeMs start = pieceLength * run.first;
        const TimeMs length = runLength(run, total);
        auto drawing = writeStrips(folder, blank, run.first,
                                   linesOfPiece(lines, start, start + length), pictureOf);
        const QStringList files = co_await std::move(drawing);
        const QString doneList = folder.filePath(QStringLiteral("done-%1.txt").arg(run.first));
        const QStringList args = runArguments(path, run.first, length, files.value(0), top, encoder,
                                              folder, doneList, QString());
        auto running = runFFmpeg(args, outcome.log, onTime);
        outcome.ok = co_await std::move(running);
        outcome.finished = markListedPieces(folder, doneList, run.first, total, outcome.ok);
        removeFiles(files);
        if (outcome.ok && onTime)
            onTime(length.count());
    } catch (const std::exception& e) {
        outcome.sentence = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

} // namespace

QCoro::Task<QString> captionVideo(QString path, std::vector<CaptionLine> lines,
                                  CaptionProgress onProgress, CaptionPictureMaker pictureOf,
                                  int top, int sideBySide) {
    std::vector<CaptionLine> kept;
    for (const CaptionLine& line : lines)
        if (!line.text.trimmed().isEmpty() && line.end > line.start)
            kept.push_back(line);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CaptionLine& a, const CaptionLine& b) { return a.start < b.start; });
    if (kept.empty())
        throw CameraMediaException(QStringLiteral("There are no captions to add."));
    if (const auto why = notAFile(path))
        throw CameraMediaException(*why);

    auto lengthTask = videoLength(path);
    const std::optional<TimeMs> length = co_await std::move(lengthTask);
    if (!length || length->count() <= 0)
        throw CameraMediaException(QStringLiteral("Could not read how long the video is."));
    const TimeMs total = *length;
    const std::vector<Piece> all = pieces(total);
    const int count = int(all.size());

    const QFileInfo source(path);
    const QString job =
        jobText(path, source.size(), source.lastModified().toUTC().toMSecsSinceEpoch(), top, kept);
    const QDir folder(QDir(workFolder()).filePath(QStringLiteral("captions-") + fingerprint(job)));
    if (!QDir().mkpath(folder.path())) {
        qCDebug(lcFfmpeg).noquote() << "caption video: cannot make" << folder.path();
        throw CameraMediaException(QStringLiteral("Could not add the captions."));
    }
    JobFolderGuard jobGuard(folder);

    QString encoder = readTrimmed(folder.filePath(QStringLiteral("encoder.txt")));
    if (!encoderOptions(encoder))
        encoder.clear();
    // Reading with a hardware decoder needs the video's codec, which is never learnt here, so
    // every piece is read in software and a remembered "hw" means nothing.
    QString reading = readTrimmed(folder.filePath(QStringLiteral("decoder.txt")));
    if (reading != QLatin1String("sw"))
        reading.clear();

    const QString blank = folder.filePath(QStringLiteral("blank.tga"));
    if (!QFileInfo::exists(blank)) {
        const QString nothing;
        auto blankTask = pictureOf(nothing);
        const QByteArray bytes = co_await std::move(blankTask);
        mustWrite(blank, bytes);
    }

    // A run stopped by the program ending has left its list of finished pieces behind: the
    // single pass its done.txt (its first minute in started.txt), each run side by side its own.
    const QString doneList = folder.filePath(QStringLiteral("done.txt"));
    const QString startedAt = readTrimmed(folder.filePath(QStringLiteral("started.txt")));
    markListedPieces(folder, doneList, startedAt.toInt(), total, false);
    for (const QString& name :
         folder.entryList(QStringList() << QStringLiteral("done-*.txt"), QDir::Files)) {
        bool numbered = false;
        const int runFirst = name.mid(5, name.size() - 9).toInt(&numbered);
        if (numbered)
            markListedPieces(folder, folder.filePath(name), runFirst, total, false);
        QFile::remove(folder.filePath(name));
    }
    std::vector<ConcatEntry> parts;
    std::vector<bool> finished;
    for (int i = 0; i < count; ++i) {
        parts.push_back(ConcatEntry{folder.filePath(partName(i)), std::nullopt});
        finished.push_back(pieceFinished(folder, i));
    }
    int first = 0;
    while (first < count && finished[size_t(first)])
        ++first;
    const int unfinished = int(std::count(finished.begin(), finished.end(), false));
    const int runs =
        sideBySide > 0 ? sideBySide : runsSideBySide(QThread::idealThreadCount(), unfinished);
    const bool together = runs > 1 && unfinished > 1;

    // A single pass over the whole video writes the finished video too.
    const QString whole = first == 0 && !together ? fresh(QStringLiteral("mp4")) : QString();
    WorkFileGuard wholeGuard(whole);
    if (first < count) {
        QElapsedTimer clock;
        clock.start();
        if (!together) {
            // Pieces after the first unfinished one are made again: an old marker must not
            // vouch for a piece this run rewrites.
            for (int i = first; i < count; ++i) {
                QFile::remove(folder.filePath(partName(i)) + QStringLiteral(".ok"));
                finished[size_t(i)] = false;
            }
        }
        QStringList encoders;
        if (!encoder.isEmpty())
            encoders << encoder;
        else if (videoFormat() == VideoFormat::h264)
            encoders << QStringLiteral("h264") << QStringLiteral("mpeg4");
        else
            encoders << QStringLiteral("mpeg4");

        bool done = false;
        QString reason;
        std::optional<QString> failure;
        QString usedEncoder;
        for (const QString& name : encoders) {
            const QStringList options = *encoderOptions(name);
            const std::vector<MinuteRun> stretches =
                together ? minuteRuns(finished, runs)
                         : std::vector<MinuteRun>{MinuteRun{first, count - first}};
            const std::vector<std::function<void(qint64)>> onTime =
                minuteReporters(onProgress, stretches, finished, total);
            int finishedNow = 0;
            bool allOk = true;
            std::optional<QString> sentence;
            if (together) {
                // Started all at once, then awaited in turn: each goes on while another is
                // awaited.
                std::vector<QCoro::Task<RunOutcome>> going;
                for (size_t r = 0; r < stretches.size(); ++r)
                    going.push_back(runStretch(path, folder, blank, stretches[r], total, kept, top,
                                               options, pictureOf, onTime[r]));
                for (size_t r = 0; r < going.size(); ++r) {
                    const RunOutcome outcome = co_await std::move(going[r]);
                    finishedNow += outcome.finished;
                    if (outcome.sentence && !sentence)
                        sentence = outcome.sentence;
                    if (outcome.ok)
                        continue;
                    allOk = false;
                    qCDebug(lcFfmpeg).noquote()
                        << QStringLiteral("caption video, minutes %1 to %2 (%3): ")
                                   .arg(stretches[r].first + 1)
                                   .arg(stretches[r].first + stretches[r].count)
                                   .arg(name) +
                               outcome.log;
                    if (reason.isEmpty() || !lastError(outcome.log).isEmpty())
                        reason = lastError(outcome.log);
                }
            } else {
                const std::vector<CaptionLine> runLines =
                    linesOfPiece(kept, pieceLength * first, total);
                auto drawing = writeStrips(folder, blank, first, runLines, pictureOf);
                const QStringList runFiles = co_await std::move(drawing);
                // The list's times count from the run's first minute; a list left behind by a
                // run the program did not see end is read with it.
                mustWrite(folder.filePath(QStringLiteral("started.txt")),
                          QByteArray::number(first));
                const QStringList args =
                    runArguments(path, first, total - pieceLength * first, runFiles.value(0), top,
                                 options, folder, doneList, whole);
                QString log;
                auto run = runFFmpeg(args, log, onTime.front());
                allOk = co_await std::move(run);
                finishedNow = markListedPieces(folder, doneList, first, total, allOk);
                removeFiles(runFiles);
                if (!allOk) {
                    qCDebug(lcFfmpeg).noquote()
                        << QStringLiteral("caption video from minute %1 (%2): ")
                                   .arg(first + 1)
                                   .arg(name) +
                               log;
                    reason = lastError(log);
                }
            }
            if (allOk || finishedNow > 0)
                usedEncoder = name;
            if (sentence) {
                failure = sentence;
                break;
            }
            if (allOk) {
                done = true;
                break;
            }
            // Pieces this encoder finished are kept; the others must come from the same one.
            if (finishedNow > 0)
                break;
        }
        if (!usedEncoder.isEmpty() && encoder.isEmpty()) {
            encoder = usedEncoder;
            mustWrite(folder.filePath(QStringLiteral("encoder.txt")), encoder.toUtf8());
        }
        if (!usedEncoder.isEmpty() && reading.isEmpty()) {
            reading = QStringLiteral("sw");
            mustWrite(folder.filePath(QStringLiteral("decoder.txt")), reading.toUtf8());
        }
        if (!done) {
            for (int i = 0; i < count; ++i)
                if (!pieceFinished(folder, i))
                    QFile::remove(folder.filePath(partName(i)));
            if (failure)
                throw CameraMediaException(*failure);
            throw CameraMediaException(
                reason.isEmpty() ? QStringLiteral("Could not add the captions.")
                                 : QStringLiteral("Could not add the captions: ") + reason);
        }
        qCDebug(lcFfmpeg).noquote()
            << QStringLiteral("caption video: %1 minutes of %2 in %3 runs took %4 s (%5)")
                   .arg(unfinished)
                   .arg(count)
                   .arg(together ? runs : 1)
                   .arg(clock.elapsed() / 1000)
                   .arg(usedEncoder);
    }

    report(onProgress, 1.0, QStringLiteral("Putting the video together"));
    QString made = whole;
    if (made.isEmpty()) {
        auto joining = joinPieces(folder, parts, path);
        made = co_await std::move(joining);
    }
    wholeGuard.keep();
    jobGuard.done();
    auto readyTask = shareReady(made);
    const QString result = co_await std::move(readyTask);
    QDir(folder.path()).removeRecursively();
    co_return result;
}

} // namespace orvane::ffmpeg
