/*
 * Probes the files behind a timeline project and has FFmpeg turn the project, or a row of photos,
 * into a finished file. Entry points that take a project by reference read it fully before
 * anything is awaited, then hand owned data to a coroutine. An export flows from exportProject
 * through an ExportPlan into runExport, which checks the inputs, runs FFmpeg into a partial file,
 * renames that to the target and probes the result. A slideshow takes the same checks, partial
 * file and rename, without the probe at the end. The MediaExport handle is the one state shared
 * with the caller while an export runs.
 */
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/picture_size.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace orvane::timeline {

using ffmpeg::CameraMediaException;
using ffmpeg::FFmpegRunner;
using ffmpeg::RunHandle;

namespace {

// A photo of 4000x3000 is scaled to 960x720 and gets (1280-960)/2 = 160 black pixels on either
// side. The concat filter needs its inputs to agree in size and pixel shape, which the padding and
// setsar=1 bring about.
const QString slideFrame = QStringLiteral(
    "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
    "setsar=1,format=yuv420p");

// Always a point and three decimals, whatever the user's locale, because FFmpeg reads the result:
// 2.5 becomes "2.500".
QString n(double value) {
    return QString::number(value, 'f', 3);
}

// These are input options, so they must come before the photo they apply to. The looped picture
// never ends by itself; the caller has to bound it with -t.
void addStillInput(QStringList& args) {
    args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
         << QStringLiteral("24");
}

// Puts a completed file in place of the target, replacing an earlier one in one step.
bool moveIntoPlace(const QString& from, const QString& to) {
    // The error_code form reports a failed rename without throwing. Going through UTF-16 keeps
    // file names with non-ASCII letters intact on Windows.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    if (error) {
        qCDebug(lcTimeline).noquote() << "media edit: cannot move" << from << "to" << to << ":"
                                      << QString::fromStdString(error.message());
        // The completed file is deleted when it cannot be moved, so callers have nothing left to
        // clean up after a false result.
        QFile::remove(from);
        return false;
    }
    return true;
}

// The last line of a log with something in it, as it stands.
QString lastLineWithText(const QString& log) {
    // Searched from the end, since FFmpeg's log often closes with empty lines; a log of blank
    // lines gives an empty string.
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty())
            return *line;
    return {};
}

// One frame of the file's picture in seconds; a 24 fps frame when the probe does not say.
double frameSeconds(const ffmpeg::MediaInformation& info) {
    // The average rate is asked first and the nominal one only when that is unusable. "30000/1001"
    // gives 1001/30000, about 0.0334 s; "0/0" fails the test for numbers above zero and moves on
    // to the next key.
    if (const auto* picture = info.firstStream(QStringLiteral("video"))) {
        for (const char* key : {"avg_frame_rate", "r_frame_rate"}) {
            const auto it = picture->properties.find(key);
            if (it == picture->properties.end() || !it->is_string())
                continue;
            const QStringList parts = QString::fromStdString(it->get<std::string>()).split('/');
            bool okNumerator = false, okDenominator = false;
            const double numerator = parts.value(0).toDouble(&okNumerator);
            // A rate without a slash counts as a whole number over 1. With more than two parts
            // okDenominator stays false, so the text is rejected.
            const double denominator = parts.size() == 2 ? parts[1].toDouble(&okDenominator) : 1;
            if (okNumerator && (parts.size() == 1 || okDenominator) && numerator > 0 &&
                denominator > 0)
                return denominator / numerator;
        }
    }
    return 1.0 / 24;
}

// What a track takes from its file; unreadableOf decodes a frame for picture and probes the
// streams for the other two.
enum class Need { movingPicture, picture, sound };

// An owned copy of what a check needs from a track, so that no track is touched once the checking
// has begun.
struct FileNeed {
    QString path;
    QString name;
    Need need;
};

// ffprobe names a picture's kind from its file name alone, so one frame is decoded the way the
// export reads it.
QCoro::Task<bool> holdsPicture(QString path) {
    // A pipe in its place would keep ffmpeg waiting for ever.
    if (ffmpeg::notAFile(path))
        co_return false;
    // With -xerror a decoding error ends FFmpeg with a failure instead of being logged and passed
    // over; the null output throws the decoded frame away.
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-xerror")};
    arguments << ffmpeg::pictureInput(path) << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    // Lives in the coroutine's frame because the run is given it by reference and is still going
    // while this waits.
    QString logs;
    try {
        auto decoding = ffmpeg::runFFmpeg(std::move(arguments), logs);
        co_return co_await std::move(decoding);
    } catch (const std::exception& e) {
        // ffmpeg could not be started: that says nothing about the file.
        qCDebug(lcTimeline).noquote() << "probe media:" << e.what();
    }
    co_return true;
}

// A file an export or a slideshow reads, named for the user: the file's own name, and the
// track's name beside it when that says something else ("edit_1.mp4 (3 photos)").
struct NamedInput {
    QString path;
    QString name;
    bool picture = false;
    // What the run takes from a file that is no picture; a file swapped for one of another
    // kind would otherwise fail with FFmpeg's words on a stream specifier.
    bool needsVideo = false;
    bool needsSound = false;
};

// A still leaves both needs false, which makes refuseBadInputs check it by decoding; other tracks
// are checked by their streams.
NamedInput namedInput(const EditTrack& track) {
    const QString file = QFileInfo(track.path).fileName();
    const QString shown = track.name.isEmpty() || track.name == file
                              ? file
                              : QStringLiteral("%1 (%2)").arg(file, track.name);
    NamedInput input{track.path, shown, track.isStill};
    if (!track.isStill) {
        input.needsVideo = track.kind == TrackKind::video;
        input.needsSound = track.kind == TrackKind::audio;
    }
    return input;
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("\u201c%1\u201d").arg(name);
    return quoted.join(QStringLiteral(", "));
}

// Refuses, before FFmpeg starts, inputs that are gone or pictures that do not decode: a still
// that cannot be decoded is looped for ever by the export, and a missing file would only be
// told as FFmpeg's last log line. `made` is what could not be made: "the file", "the slideshow".
QCoro::Task<> refuseBadInputs(std::vector<NamedInput> inputs, QString made) {
    // Tracks can be put right on the timeline; photos picked for a slideshow are picked anew.
    const bool tracks = made == QLatin1String("the file");
    // The first pass goes by path, so a file used by several tracks is named once, under the first
    // track's name, and decoded at most once later.
    QStringList missing;
    QSet<QString> seen;
    std::vector<NamedInput> pictures;
    for (const NamedInput& input : inputs) {
        if (seen.contains(input.path))
            continue;
        seen.insert(input.path);
        if (!QFileInfo::exists(input.path))
            missing << input.name;
        else if (input.picture)
            pictures.push_back(input);
    }
    // Missing files are reported before anything is probed. Otherwise the probe of a missing file
    // would fail and the user would be told that it no longer holds a video.
    if (!missing.isEmpty()) {
        QString sentence =
            missing.size() == 1
                ? QStringLiteral("%1 is missing, so %2 cannot be made.")
                      .arg(quotedList(missing), made)
                : QStringLiteral("These files are missing, so %1 cannot be made: %2.")
                      .arg(made, quotedList(missing));
        if (tracks)
            sentence += missing.size() == 1
                            ? QStringLiteral(" Put it back, or remove its track.")
                            : QStringLiteral(" Put them back, or remove their tracks.");
        throw CameraMediaException(sentence);
    }
    // A track's file changed kind: a sound where the video was, a picture or a silent video
    // where a sound was. Each file is probed once, whatever tracks read it.
    QStringList lacking;
    // Runs parallel to `lacking`: entry i says what file i should have held.
    QStringList lacks;
    // A failed probe is stored too, as an empty optional, so a broken file shared by two tracks is
    // not probed twice.
    QHash<QString, std::optional<MediaProbe>> probes;
    // Goes by the shown name, not the path: two tracks on one file with different names are both
    // told, while equal names are told once, with the first need found.
    QSet<QString> told;
    for (const NamedInput& input : inputs) {
        if (input.picture || (!input.needsVideo && !input.needsSound))
            continue;
        if (!probes.contains(input.path)) {
            auto probing = probeMedia(input.path);
            probes.insert(input.path, co_await std::move(probing));
        }
        // value() returns a copy, whose life this reference extends, so it does not point into the
        // hash.
        const std::optional<MediaProbe>& probe = probes.value(input.path);
        // A file that could not be probed at all counts as lacking whatever the track needs.
        const bool noVideo = input.needsVideo && !(probe && probe->hasVideo);
        const bool noSound = input.needsSound && !(probe && probe->hasAudio);
        if ((!noVideo && !noSound) || told.contains(input.name))
            continue;
        told.insert(input.name);
        lacking << input.name;
        lacks << (noVideo ? QStringLiteral("a video") : QStringLiteral("a sound"));
    }
    if (!lacking.isEmpty()) {
        QString sentence;
        if (lacking.size() == 1) {
            sentence = QStringLiteral("%1 no longer holds %2, so %3 cannot be made.")
                           .arg(quotedList(lacking), lacks.front(), made);
        } else {
            QStringList each;
            for (qsizetype i = 0; i < lacking.size(); ++i)
                each << QStringLiteral("\u201c%1\u201d (%2)").arg(lacking[i], lacks[i]);
            sentence = QStringLiteral("These files no longer hold what their tracks need, so %1 "
                                      "cannot be made: %2.")
                           .arg(made, each.join(QStringLiteral(", ")));
        }
        if (tracks)
            sentence += lacking.size() == 1
                            ? QStringLiteral(" Replace it, or remove its track.")
                            : QStringLiteral(" Replace them, or remove their tracks.");
        throw CameraMediaException(sentence);
    }
    // Told from the header, before FFmpeg decodes a picture that size even once.
    for (const NamedInput& picture : pictures) {
        // An unknown size is no refusal here; the decoding below decides. The pixel count is
        // looked at only after both sides are within their bound, so a long thin picture can fail
        // on its side and a large square one on its area.
        const auto size = ffmpeg::pictureSize(picture.path);
        if (!size || (size->first <= ffmpeg::kLongestPictureSide &&
                      size->second <= ffmpeg::kLongestPictureSide &&
                      size->first * size->second <= ffmpeg::kMostPicturePixels))
            continue;
        QString sentence =
            QStringLiteral("\u201c%1\u201d is %2 \u00d7 %3 pixels, more than a picture can be here "
                           "(%4 pixels a side and %5 megapixels at most), so %6 cannot be made.")
                .arg(picture.name)
                .arg(size->first)
                .arg(size->second)
                .arg(ffmpeg::kLongestPictureSide)
                .arg(ffmpeg::kMostPicturePixels / 1'000'000)
                .arg(made);
        if (tracks)
            sentence += QStringLiteral(" Make it smaller, or remove its track.");
        throw CameraMediaException(sentence);
    }
    QStringList unreadable;
    // Unlike the size check, which stops at the first picture too large, this gathers the
    // unreadable ones and names them together. The decodes run one after another.
    for (const NamedInput& picture : pictures) {
        // A header that says the picture has no pixels is no picture.
        if (const auto size = ffmpeg::pictureSize(picture.path);
            size && (size->first <= 0 || size->second <= 0)) {
            unreadable << picture.name;
            continue;
        }
        auto decoding = holdsPicture(picture.path);
        if (!co_await std::move(decoding))
            unreadable << picture.name;
    }
    if (!unreadable.isEmpty()) {
        QString sentence =
            unreadable.size() == 1
                ? QStringLiteral("%1 cannot be read as a picture, so %2 cannot be made.")
                      .arg(quotedList(unreadable), made)
                : QStringLiteral("These pictures cannot be read, so %1 cannot be made: %2.")
                      .arg(made, quotedList(unreadable));
        if (tracks)
            sentence += unreadable.size() == 1
                            ? QStringLiteral(" Replace it, or remove its track.")
                            : QStringLiteral(" Replace them, or remove their tracks.");
        throw CameraMediaException(sentence);
    }
}

// Everything the export needs, read from the project before anything is awaited.
struct ExportPlan {
    // When set, `runs` stays empty and runExport throws this sentence before it looks at an input.
    std::optional<QString> refusal;
    // In seconds; both the progress fraction and the final length check are measured against it.
    double expected = 0;
    bool soundOnly = false;
    bool hasSound = false;
    QString target;
    // FFmpeg writes here; `target` is touched only by the rename after a successful run.
    QString partial;
    std::vector<QStringList> runs;  // one argument list per encoder choice
    std::vector<NamedInput> inputs; // every file the runs read
};

// Compares the finished file with the plan. A difference is told, not made a failure: the file
// is there and may still be what the user wants.
QCoro::Task<std::optional<QString>> checkExport(QString path, double expected, bool soundOnly,
                                                bool hasSound) {
    // Stays empty both when the probe throws and when it finds nothing, so the two cases share one
    // answer below.
    std::optional<ffmpeg::MediaInformation> info;
    try {
        auto probing = FFmpegRunner::instance().probe(path);
        info = co_await std::move(probing);
    } catch (const std::exception& e) {
        qCDebug(lcTimeline).noquote() << "media edit: check:" << e.what();
    }
    if (!info) {
        qCDebug(lcTimeline).noquote() << "media edit: check: cannot read back" << path;
        co_return QStringLiteral("The finished file could not be read back to check it.");
    }
    QStringList problems;
    bool ok = false;
    const double length = info->duration.value_or(QString()).toDouble(&ok);
    // Durations are rounded to microseconds on the way; half a millisecond more is no fault.
    const double tolerance = (soundOnly ? 0.05 : frameSeconds(*info)) + 0.0005;
    // For a 24 fps video the tolerance is 1/24 + 0.0005, about 0.042 s: with 10 s planned, 10.04 s
    // passes and 10.05 s is told. Sound alone is allowed 0.0505 s.
    if (!ok || !std::isfinite(length) || std::abs(length - expected) > tolerance) {
        qCDebug(lcTimeline).noquote()
            << "media edit: check: planned" << n(expected) << "s, the file has"
            << (ok ? n(length) : QStringLiteral("no duration")) << "s:" << path;
        problems << (ok ? QStringLiteral("The file lasts %1 s, but %2 s were planned.")
                              .arg(QString::number(length, 'f', 2),
                                   QString::number(expected, 'f', 2))
                        : QStringLiteral("The file's length cannot be read."));
    }
    if (!soundOnly && !info->firstStream(QStringLiteral("video"))) {
        qCDebug(lcTimeline).noquote() << "media edit: check: no picture stream in" << path;
        problems << QStringLiteral("The file has no picture.");
    }
    // Sound is missed only when the project had sound tracks; a silent project makes a silent file
    // without a remark.
    if (hasSound && !info->firstStream(QStringLiteral("audio"))) {
        qCDebug(lcTimeline).noquote() << "media edit: check: no sound stream in" << path;
        problems << QStringLiteral("The file has no sound.");
    }
    if (problems.isEmpty())
        co_return std::nullopt;
    co_return problems.join(QLatin1Char(' '));
}

// Takes the export's own folder away when the export ends without a file.
class ExportFolderGuard {
public:
    // Keeps its own copy of the target, so it does not depend on the plan it was taken from.
    explicit ExportFolderGuard(QString target) : m_target(std::move(target)) {}
    // Runs however the coroutine ends, by a return or by an exception, so the throws in runExport
    // need no folder cleanup of their own.
    ~ExportFolderGuard() {
        if (!m_kept)
            releaseExport(m_target);
    }
    // A copy would release the same folder a second time.
    ExportFolderGuard(const ExportFolderGuard&) = delete;
    ExportFolderGuard& operator=(const ExportFolderGuard&) = delete;
    void keep() { m_kept = true; }

private:
    QString m_target;
    bool m_kept = false;
};

// The plan and the handle are taken by value: they must live in the coroutine's frame, as the
// caller may drop its own while the export runs.
QCoro::Task<ExportedFile> runExport(ExportPlan plan, std::shared_ptr<MediaExport> handle,
                                    ExportProgress onProgress) {
    // Made before the refusal is thrown, because the target was already named in exportProject and
    // its folder has to go in that case too.
    ExportFolderGuard folder(plan.target);
    if (plan.refusal)
        throw CameraMediaException(*plan.refusal);
    auto checking = refuseBadInputs(std::move(plan.inputs), QStringLiteral("the file"));
    co_await std::move(checking);
    // A stop during the checks finds no run to cancel and only sets the flag, so it is honoured
    // here before FFmpeg is started.
    if (handle->stopped)
        throw CameraMediaException(QString::fromUtf8(stoppedSentence));
    QString lastLog;
    // The next argument list is tried only after a run that failed by itself; success, a stop and
    // a stall all leave the loop.
    for (const QStringList& args : plan.runs) {
        const double expected = plan.expected;
        FFmpegRunner::Statistics onStatistics;
        // A planned length of zero would divide by zero, so no progress is reported then. With 10
        // s planned, 2500 ms written gives 0.25; the clamp holds back a run that goes past the
        // plan.
        if (onProgress && expected > 0)
            onStatistics = [onProgress, expected](const ffmpeg::FFmpegStatistics& s) {
                onProgress(std::clamp(double(s.timeMs) / 1000.0 / expected, 0.0, 1.0));
            };
        auto starting = FFmpegRunner::instance().start(args, std::move(onStatistics));
        const RunHandle run = co_await std::move(starting);
        // Recorded before `stopped` is read, so a stop asked during the start is caught by the
        // test below and a later one reaches the run through the handle.
        handle->run = run;
        if (handle->stopped)
            run->cancel(); // the user asked while it was starting
        auto ending = run->waitForEnd();
        co_await std::move(ending);

        // Looked at before the return code: a cancelled run must not pass for a failure and set
        // off the next encoder, and one that finished just as the user stopped it is still thrown
        // away.
        if (handle->stopped) {
            QFile::remove(plan.partial);
            throw CameraMediaException(QString::fromUtf8(stoppedSentence));
        }
        if (run->returnCode() == 0) {
            if (!moveIntoPlace(plan.partial, plan.target))
                throw CameraMediaException(QStringLiteral("Could not make the file."));
            // From here the file is in place, so nothing that goes wrong in the callback or the
            // check may take its folder away.
            folder.keep();
            // FFmpeg's last statistics may fall short of the end, so the full fraction is sent
            // separately.
            if (onProgress)
                onProgress(1.0);
            auto checking = checkExport(plan.target, plan.expected, plan.soundOnly, plan.hasSound);
            std::optional<QString> mismatch = co_await std::move(checking);
            co_return ExportedFile{plan.target, std::move(mismatch)};
        }
        lastLog = run->allLogs().value_or(QString());
        qCDebug(lcTimeline).noquote() << "media edit:" << lastLog;
        // Removed after the log is taken and before the stall test, so neither the throw nor the
        // next try leaves a half-written file.
        QFile::remove(plan.partial);
        // The runner names the file it was writing, which is the hidden one beside the target.
        if (run->stalled())
            throw CameraMediaException(
                QStringLiteral("Could not make the file. (FFmpeg stopped making progress on %1.)")
                    .arg(QFileInfo(plan.target).fileName()));
    }
    const QString sentence = QStringLiteral("Could not make the file.");
    // A full disk is said in plain words; ffmpeg's last line would then be about something else.
    QString message = ffmpeg::failureSentence(sentence, lastLog);
    // An unchanged sentence means no plainer cause was found, so the last line of the last run's
    // log is added in brackets.
    if (message == sentence)
        if (const QString line = lastLineWithText(lastLog); !line.isEmpty())
            message += QStringLiteral(" (%1)").arg(line);
    throw CameraMediaException(message);
}

} // namespace

// Every failure becomes an empty result, so callers cannot tell an unreadable file from one
// without a usable duration.
QCoro::Task<std::optional<MediaProbe>> probeMedia(QString path) {
    try {
        auto probing = FFmpegRunner::instance().probe(path);
        const std::optional<ffmpeg::MediaInformation> info = co_await std::move(probing);
        if (!info)
            co_return std::nullopt;
        bool ok = false;
        const double duration = info->duration.value_or(QString()).toDouble(&ok);
        // Written as !(duration > 0) next to the finite test so that zero, negative and
        // non-numeric lengths all count as no timed media.
        if (!ok || !std::isfinite(duration) || !(duration > 0))
            co_return std::nullopt;
        MediaProbe probe;
        // A file shorter than a millisecond still counts as one, not as nothing.
        probe.duration = std::max(timeOf(duration), edit::TimeMs(1));
        // Cover art appears as a video stream too, so the codec tells it apart: an MP3 with a JPEG
        // cover gets hasAudio but not hasVideo.
        for (const auto& stream : info->streams) {
            if (stream.type == QLatin1String("video") && stream.codec != QLatin1String("mjpeg") &&
                stream.codec != QLatin1String("png"))
                probe.hasVideo = true;
            if (stream.type == QLatin1String("audio"))
                probe.hasAudio = true;
        }
        co_return probe;
    } catch (const std::exception& e) {
        qCDebug(lcTimeline).noquote() << "probe media:" << e.what();
    }
    co_return std::nullopt;
}

namespace {

// Takes the list by value: the page's tracks may change while the files are probed.
QCoro::Task<QStringList> unreadableOf(std::vector<FileNeed> needs) {
    // Names come back in the order of `needs`, as the files are checked one at a time.
    QStringList names;
    for (const FileNeed& file : needs) {
        bool fits = false;
        if (file.need == Need::picture) {
            auto probing = holdsPicture(file.path);
            fits = co_await std::move(probing);
        } else {
            auto probing = probeMedia(file.path);
            const std::optional<MediaProbe> probe = co_await std::move(probing);
            fits = probe && (file.need == Need::sound ? probe->hasAudio : probe->hasVideo);
        }
        if (!fits)
            names << file.name;
    }
    co_return names;
}

} // namespace

// Not a coroutine itself: the project is read here, before the task is returned, so the reference
// need not outlive the call.
QCoro::Task<QStringList> unreadableTracks(const EditProject& project) {
    std::vector<FileNeed> needs;
    QSet<QString> seen;
    // The path is marked as seen at the first call, so the order of the calls below sets both
    // whose need wins and the order of the names. If clip.mp4 is the main video and also a sound
    // track, it is checked for a moving picture only.
    const auto add = [&](const TrackPtr& track, Need need) {
        // A video and its own sound share one file: the video's need decides.
        if (!track || seen.contains(track->path))
            return;
        seen.insert(track->path);
        needs.push_back({track->path,
                         track->name.isEmpty() ? QFileInfo(track->path).fileName() : track->name,
                         need});
    };
    if (project.video)
        add(project.video, project.video->isStill ? Need::picture : Need::movingPicture);
    for (const TrackPtr& sound : project.audio)
        add(sound, Need::sound);
    for (const TrackPtr& overlay : project.overlays)
        add(overlay, Need::picture);
    return unreadableOf(std::move(needs));
}

// Photo layers lie over the main video, so without one they are left out along with it.
std::vector<TrackPtr> exportedTracks(const EditProject& project, bool soundOnly) {
    std::vector<TrackPtr> tracks;
    if (!soundOnly && project.video) {
        tracks.push_back(project.video);
        tracks.insert(tracks.end(), project.overlays.begin(), project.overlays.end());
    }
    tracks.insert(tracks.end(), project.audio.begin(), project.audio.end());
    return tracks;
}

// Looks at all the project's tracks, not only the exported ones: saving an MP3 over the main video
// would lose it just the same.
std::optional<QString> targetRefusal(const EditProject& project, const QString& target) {
    for (const TrackPtr& track : project.tracks())
        if (ffmpeg::sameFile(track->path, target))
            return QStringLiteral("Could not save it: \u201c%1\u201d is a file this project uses, "
                                  "and saving over it would lose it. Choose another name.")
                .arg(QFileInfo(target).fileName());
    if (ffmpeg::notAFile(target))
        return QStringLiteral("Could not save it: %1 is %2, not a file; choose a file's name.")
            .arg(target, QFileInfo(target).isDir() ? QStringLiteral("a folder")
                                                   : QStringLiteral("a pipe or a device"));
    return std::nullopt;
}

// Goes by track id rather than path, so two tracks on one missing file are both reported.
std::set<qint64> missingTracks(const EditProject& project) {
    std::set<qint64> ids;
    for (const TrackPtr& track : project.tracks())
        if (!QFileInfo::exists(track->path))
            ids.insert(track->id);
    return ids;
}

// Expects at least one photo; makeSlideshow turns an empty list away before it gets here.
QStringList slideshowArguments(const std::vector<SlidePhoto>& photos, const QString& output) {
    QStringList args;
    args << QStringLiteral("-y");
    if (photos.size() == 1) {
        addStillInput(args);
        // With a single photo -t follows the input and so bounds the output, which is enough to
        // end the endless loop.
        args << ffmpeg::pictureInput(photos.front().path) << QStringLiteral("-vf") << slideFrame
             << QStringLiteral("-t") << n(secondsOf(photos.front().length));
    } else {
        // Two photos give "[0:v]...[v0];[1:v]...[v1];[v0][v1]concat=n=2:v=1:a=0[vout]": each is
        // fitted on its own, then the labels are joined in the order shown.
        QStringList graph;
        QString labels;
        for (size_t i = 0; i < photos.size(); ++i) {
            addStillInput(args);
            // Here -t stands before the input and bounds that photo alone. Without it the first
            // looped photo would never end and concat would never reach the second.
            args << QStringLiteral("-t") << n(secondsOf(photos[i].length))
                 << ffmpeg::pictureInput(photos[i].path);
            graph << QStringLiteral("[%1:v]%2[v%1]").arg(i).arg(slideFrame);
            labels += QStringLiteral("[v%1]").arg(i);
        }
        graph << labels + QStringLiteral("concat=n=%1:v=1:a=0[vout]").arg(photos.size());
        args << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';'))
             << QStringLiteral("-map") << QStringLiteral("[vout]");
    }
    args << ffmpeg::mpeg4Options() << ffmpeg::mediaArg(output);
    return args;
}

// Lengths equal to a bound are allowed. Single photos are tested first, so the sentence can name
// the one at fault.
std::optional<QString> slideshowLengthProblem(const std::vector<SlidePhoto>& photos) {
    const bool one = photos.size() == 1;
    const double longest = one ? kLongestPhotoVideo : kLongestSlide;
    for (const SlidePhoto& photo : photos) {
        const double seconds = secondsOf(photo.length);
        if (seconds > longest)
            return QStringLiteral("\u201c%1\u201d would be shown for %2; %3 at most %4.")
                .arg(QFileInfo(photo.path).fileName(), spokenLength(seconds),
                     one ? QStringLiteral("a photo video lasts")
                         : QStringLiteral("a photo of a slideshow is shown for"),
                     spokenLength(longest));
    }
    // Slides within their own bound can still add up to too much: 18 photos of 600 s make exactly
    // 10800 s and pass, 19 make 11400 s and are refused.
    double total = 0;
    for (const SlidePhoto& photo : photos)
        total += secondsOf(photo.length);
    if (total > kLongestPhotoVideo)
        return QStringLiteral("The slideshow would last %1; a slideshow lasts at most %2. Use "
                              "fewer photos or shorter times.")
            .arg(spokenLength(total), spokenLength(kLongestPhotoVideo));
    return std::nullopt;
}

QCoro::Task<QString> makeSlideshow(std::vector<SlidePhoto> photos, QString folder) {
    if (photos.empty())
        throw CameraMediaException(QStringLiteral("No photos to combine."));
    const QString failed = photos.size() == 1 ? QStringLiteral("Could not create the photo video.")
                                              : QStringLiteral("Could not create the slideshow.");
    // Needs only the given lengths, so it comes before the checks that open files and start
    // FFmpeg.
    if (const auto refusal = slideshowLengthProblem(photos))
        throw CameraMediaException(*refusal);
    // Marked as pictures, so they are checked for presence, size and decoding, never for streams.
    std::vector<NamedInput> inputs;
    for (const SlidePhoto& photo : photos)
        inputs.push_back({photo.path, QFileInfo(photo.path).fileName(), true});
    auto checking =
        refuseBadInputs(std::move(inputs), photos.size() == 1 ? QStringLiteral("the photo video")
                                                              : QStringLiteral("the slideshow"));
    co_await std::move(checking);
    // Named only once the photos have passed, so a refused slideshow has no output to clear away.
    const QString output = freshFile(QStringLiteral("mp4"), folder);
    const QString partial = partialFile(output);
    QString log;
    // FFmpeg writes to the partial name, so `output` does not show up half-written while the run
    // goes on or after it fails.
    auto running = ffmpeg::runFFmpeg(slideshowArguments(photos, partial), log);
    if (!co_await std::move(running)) {
        qCDebug(lcTimeline).noquote() << "slideshow:" << log;
        QFile::remove(partial);
        throw CameraMediaException(failed);
    }
    if (!moveIntoPlace(partial, output))
        throw CameraMediaException(failed);
    co_return output;
}

// The flag is set before the run is cancelled, because runExport reads it afterwards to tell a
// stop from a failure. The run is empty until FFmpeg has started.
void MediaExport::cancel() {
    stopped = true;
    if (run)
        run->cancel();
}

// Built on the first call and kept for the program's life, so the reference stays valid.
// exportProject makes one run for each entry, in this order.
const std::vector<QStringList>& videoEncoders() {
    static const std::vector<QStringList> choices = {ffmpeg::mpeg4Options()};
    return choices;
}

// Not a coroutine, so `project` and `name` are used up before it returns; only the plan, the
// handle and the callback go on into runExport.
QCoro::Task<ExportedFile> exportProject(const EditProject& project,
                                        std::shared_ptr<MediaExport> handle, bool soundOnly,
                                        const QString& name, ExportProgress onProgress) {
    ExportPlan plan;
    plan.refusal = project.problem(soundOnly);
    plan.expected = project.savedLength();
    plan.soundOnly = soundOnly;
    plan.hasSound = !project.audio.empty();
    try {
        plan.target = namedFile(name, soundOnly ? QStringLiteral("mp3") : QStringLiteral("mp4"));
        plan.partial = partialFile(plan.target);
    } catch (const CameraMediaException& e) {
        // Turned into a refusal so that it reaches the caller through the awaited task like other
        // failures, not as a throw from this call. A problem already found in the project takes
        // precedence.
        plan.refusal = plan.refusal.value_or(e.message());
    }
    for (const TrackPtr& track : exportedTracks(project, soundOnly))
        plan.inputs.push_back(namedInput(*track));
    // Arguments are built only for a project without a problem and with its file names settled.
    if (!plan.refusal) {
        if (soundOnly)
            plan.runs.push_back(project.ffmpegArgs(plan.partial, true, QStringList()));
        else
            for (const QStringList& encoder : videoEncoders())
                plan.runs.push_back(project.ffmpegArgs(plan.partial, false, encoder));
    }
    // runExport uses the handle without testing it, so a caller that does not want to stop the
    // export gets one made here.
    if (!handle)
        handle = std::make_shared<MediaExport>();
    return runExport(std::move(plan), std::move(handle), std::move(onProgress));
}

} // namespace orvane::timeline
