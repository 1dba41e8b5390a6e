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
#include <algorithm>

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
// for a minute it did not finish.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

void mustWrite(const QString& path, const QByteArray& bytes) {
    if (!writeWhole(path, bytes)) {
        qCDebug(lcFfmpeg).noquote() << "caption video: cannot write" << path;
        throw CameraMediaException(QStringLiteral("Could not add the captions."));
    }
}

QString partName(int index) {
    return QStringLiteral("part-%1.mp4").arg(index, 4, 10, QLatin1Char('0'));
}

double clamped(double fraction) {
    return std::clamp(fraction, 0.0, 1.0);
}

// Outside the coroutine: GCC 12 mistranslates capturing lambdas made inside coroutines.
std::function<void(qint64)> timeReporter(CaptionProgress onProgress, TimeMs start, TimeMs length,
                                         QString label) {
    if (!onProgress)
        return {};
    return [onProgress, start, length, label](qint64 ms) {
        onProgress(clamped(double(start.count() + ms) / double(length.count())), label);
    };
}

void report(const CaptionProgress& onProgress, double fraction, const QString& label) {
    if (onProgress)
        onProgress(clamped(fraction), label);
}

QStringList pieceArguments(const QString& path, const Piece& piece, const QString& list, int top,
                           const QStringList& encoder, const QString& output) {
    QStringList args;
    args << QStringLiteral("-y") << QStringLiteral("-ss") << secondsArg(piece.start)
         << QStringLiteral("-t") << secondsArg(piece.length) << QStringLiteral("-i")
         << mediaInput(path);
    if (!list.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe")
             << QStringLiteral("0") << QStringLiteral("-i") << list
             << QStringLiteral("-filter_complex")
             << QStringLiteral("[1:v]format=rgba[c];[0:v][c]overlay=0:%1:eof_action=pass,"
                               "format=yuv420p[out]")
                    .arg(top);
    else
        args << QStringLiteral("-filter_complex") << QStringLiteral("[0:v]format=yuv420p[out]");
    args << QStringLiteral("-map") << QStringLiteral("[out]") << QStringLiteral("-an") << encoder
         << QStringLiteral("-t") << secondsArg(piece.length) << output;
    return args;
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

} // namespace

QCoro::Task<QString> captionVideo(QString path, std::vector<CaptionLine> lines,
                                  CaptionProgress onProgress, CaptionPictureMaker pictureOf,
                                  int top) {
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

    std::vector<ConcatEntry> parts;
    std::vector<TimeMs> made;
    for (int i = 0; i < count; ++i) {
        const Piece piece = all[size_t(i)];
        const QString part = folder.filePath(partName(i));
        const QString marker = part + QStringLiteral(".ok");
        parts.push_back(ConcatEntry{part, std::nullopt});
        if (QFileInfo::exists(part) && QFileInfo::exists(marker))
            continue;

        QElapsedTimer clock;
        clock.start();
        const QString label = pieceLabel(i, count, made);
        report(onProgress, double(piece.start.count()) / double(total.count()), label);

        const std::vector<CaptionLine> pieceLines =
            linesOfPiece(kept, piece.start, piece.start + piece.length);
        QStringList pieceFiles;
        QString list;
        if (!pieceLines.empty()) {
            list = folder.filePath(QStringLiteral("p%1.txt").arg(i));
            pieceFiles << list;
            std::vector<ConcatEntry> entries;
            const std::vector<StripShow> shows = stripSchedule(pieceLines);
            for (const StripShow& show : shows) {
                if (!show.line) {
                    entries.push_back(ConcatEntry{blank, show.duration});
                    continue;
                }
                const QString picture =
                    folder.filePath(QStringLiteral("p%1-%2.tga").arg(i).arg(*show.line));
                const QString text = pieceLines[size_t(*show.line)].text;
                auto pictureTask = pictureOf(text);
                const QByteArray bytes = co_await std::move(pictureTask);
                pieceFiles << picture;
                mustWrite(picture, bytes);
                entries.push_back(ConcatEntry{picture, show.duration});
            }
            mustWrite(list, concatList(entries));
        }

        QStringList encoders;
        if (!encoder.isEmpty())
            encoders << encoder;
        else if (videoFormat() == VideoFormat::h264)
            encoders << QStringLiteral("h264") << QStringLiteral("mpeg4");
        else
            encoders << QStringLiteral("mpeg4");
        QStringList readings;
        readings << (reading.isEmpty() ? QStringLiteral("sw") : reading);

        bool done = false;
        QString reason;
        QString usedEncoder;
        QString usedReading;
        for (const QString& name : encoders) {
            const QStringList options = *encoderOptions(name);
            for (const QString& way : readings) {
                const QStringList args = pieceArguments(path, piece, list, top, options, part);
                const std::function<void(qint64)> onTime =
                    timeReporter(onProgress, piece.start, total, label);
                QString log;
                auto run = runFFmpeg(args, log, onTime);
                const bool ok = co_await std::move(run);
                if (ok) {
                    done = true;
                    usedEncoder = name;
                    usedReading = way;
                    break;
                }
                qCDebug(lcFfmpeg).noquote()
                    << QStringLiteral("caption video part %1 (%2, %3): ").arg(i).arg(name, way) +
                           log;
                reason = lastError(log);
            }
            if (done)
                break;
        }
        if (!done) {
            removeFiles(pieceFiles << part);
            throw CameraMediaException(
                reason.isEmpty() ? QStringLiteral("Could not add the captions.")
                                 : QStringLiteral("Could not add the captions: ") + reason);
        }
        if (encoder.isEmpty()) {
            encoder = usedEncoder;
            mustWrite(folder.filePath(QStringLiteral("encoder.txt")), encoder.toUtf8());
        }
        if (reading.isEmpty()) {
            reading = usedReading;
            mustWrite(folder.filePath(QStringLiteral("decoder.txt")), reading.toUtf8());
        }
        mustWrite(marker, QByteArrayLiteral("ok"));
        made.push_back(TimeMs(clock.elapsed()));
        qCDebug(lcFfmpeg).noquote()
            << QStringLiteral("caption video: minute %1 of %2 took %3s "
                              "(%4, %5 reading)")
                   .arg(i + 1)
                   .arg(count)
                   .arg(clock.elapsed() / 1000)
                   .arg(usedEncoder, usedReading.isEmpty() ? QStringLiteral("?") : usedReading);
        removeFiles(pieceFiles);
    }

    report(onProgress, 1.0, QStringLiteral("Putting the video together"));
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
    jobGuard.done();
    auto readyTask = shareReady(output);
    const QString result = co_await std::move(readyTask);
    QDir(folder.path()).removeRecursively();
    co_return result;
}

} // namespace orvane::ffmpeg
