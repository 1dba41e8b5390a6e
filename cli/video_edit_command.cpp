/*
 * Applies a saved draft of edits to a video and puts the result where the user asked. The command
 * line and the files are checked first, then the draft is parsed and the video is probed for its
 * length and display size. Those two measures turn the draft into edit choices and a picture of
 * its captions, which go together into one save request. Problems go to the error stream with a
 * non-success code, and the output path is printed only once the result is in place.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/video_format.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/video_save.h"
#include "orvane_video_editor_minimal/core/words_picture.h"

#include <QFileInfo>

namespace orvane::cli {

namespace {

// Every text of the draft that names a file there: the song and whatever else the editor
// keeps a path of, read from all keys rather than a list that would go stale.
void namedFiles(const media::DraftDocument& value, QStringList& files) {
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        // An existing path counts whichever key holds it; the length limit keeps long embedded
        // text from being looked up on disk.
        if (!text.isEmpty() && text.size() < 4096 && QFileInfo::exists(text))
            files << text;
    } else if (value.is_structured()) {
        // Iterating a JSON object yields its values, not its keys, so one loop serves arrays and
        // objects at any depth.
        for (const auto& item : value)
            namedFiles(item, files);
    }
}

} // namespace

QCoro::Task<int> videoEditCommand(const QStringList& arguments, CommandIo& io) {
    QStringList values;
    values << QStringLiteral("--format");
    const ParsedWords words = parseWords(arguments, values, QStringList());
    const auto usage = QStringLiteral(
        "Usage: orvane_cli video-edit VIDEO DRAFT.json OUT.mp4 [--format mpeg4|h264]\n");
    if (!words.problem.isEmpty() || words.positional.size() != 3) {
        io.err << (words.problem.isEmpty() ? QStringLiteral("Give a video, a draft and where to "
                                                            "write the result.")
                                           : words.problem)
               << '\n'
               << usage;
        co_return WrongUse;
    }
    // Must run before the option is read, so that a --format given on the command line has the
    // last word.
    media::VideoFormatChoice::apply();
    if (const auto format = words.values.find(QStringLiteral("--format"));
        format != words.values.end()) {
        // The comparison is exact: "H264" is refused along with any other spelling.
        if (format->second == QLatin1String("h264"))
            ffmpeg::setVideoFormat(ffmpeg::VideoFormat::h264);
        else if (format->second == QLatin1String("mpeg4"))
            ffmpeg::setVideoFormat(ffmpeg::VideoFormat::fastMpeg4);
        else {
            io.err << "The format is mpeg4 or h264.\n" << usage;
            co_return WrongUse;
        }
    }
    const QString video = words.positional.at(0);
    const QString draft = words.positional.at(1);
    const QString out = words.positional.at(2);
    // Checks the two inputs known so far, before the draft is opened.
    if (const auto refused = checkFiles(io, QStringList() << video << draft, out))
        co_return *refused;
    QString problem;
    const std::optional<media::DraftDocument> document =
        readJsonFile(draft, QStringLiteral("a video editor's draft"), problem);
    if (!document) {
        io.err << problem << '\n';
        co_return Failed;
    }
    // Valid JSON is not enough: a file holding just [1, 2] parses, but is refused here.
    if (!document->is_object()) {
        io.err << QStringLiteral("%1 is not a video editor's draft: a JSON object.").arg(draft)
               << '\n';
        co_return Failed;
    }
    // The song and any other file the draft names are inputs too.
    QStringList inputs{video, draft};
    namedFiles(*document, inputs);
    // The same check as before, now over the longer list, since the names inside the draft are
    // known only after parsing.
    if (const auto refused = checkFiles(io, inputs, out))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "video-edit", out, {QStringLiteral("mp4")}, "an MP4 video"))
        co_return *refused;

    QCoro::Task<std::optional<int>> checking = checkInput(
        io, QStringLiteral("Could not edit the video."), video, ffmpeg::InputKind::video);
    if (const std::optional<int> refused = co_await std::move(checking))
        co_return *refused;
    auto lengthTask = ffmpeg::videoLength(video);
    const std::optional<ffmpeg::TimeMs> length = co_await std::move(lengthTask);
    auto sizeTask = ffmpeg::videoDisplaySize(video);
    const std::optional<QSize> size = co_await std::move(sizeTask);
    // Both values are dereferenced below, and a zero width or height would leave no area for the
    // words layer.
    if (!length || !size || size->isEmpty()) {
        io.err << QStringLiteral("%1 is not a video this editor can open.").arg(video) << '\n';
        co_return Failed;
    }
    const video::VideoEditChoices choices = video::readDraft(*document, *length);

    // The words layer as large as the finished picture: turned, then cropped.
    QSizeF shown = choices.turns % 2 == 1 ? QSizeF(size->height(), size->width()) : QSizeF(*size);
    // The crop is in fractions of the turned picture, so it has to be applied after the swap. A
    // 1920x1080 video turned once is shown as 1080x1920; a crop 0.5 wide and 1 high then gives
    // 540x1920.
    if (choices.crop)
        shown =
            QSizeF(shown.width() * choices.crop->width(), shown.height() * choices.crop->height());

    QString made;
    try {
        // Built inside the try, so an exception while drawing the captions is reported like one
        // from the save itself.
        video::SaveRequest request{video, choices, *length,
                                   video::wordsPicture(choices.captions, shown)};
        auto saving = video::saveVideo(std::move(request));
        made = co_await std::move(saving);
    } catch (const std::exception& e) {
        io.err << QString::fromUtf8(e.what()) << '\n';
        co_return Failed;
    }
    // A draft that changes nothing hands the video back as it is: a copy of it is the result.
    if (const auto failed = made == video ? placeCopy(io, video, out) : placeResult(io, made, out))
        co_return *failed;
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
