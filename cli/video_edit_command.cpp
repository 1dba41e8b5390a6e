#include "cli/command.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/video_format.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/video_save.h"
#include "orvane_video_editor_minimal/core/words_picture.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace orvane::cli {

namespace {

std::optional<media::DraftDocument> readDocument(const QString& path, QString& problem) {
    const ffmpeg::ReadFile read = ffmpeg::readInputFile(path, ffmpeg::kMaxDocumentBytes);
    if (!read.bytes) {
        problem = read.problem;
        return std::nullopt;
    }
    const media::DraftDocument document = ffmpeg::parseBoundedJson<media::DraftDocument>(
        read.bytes->constBegin(), read.bytes->constEnd());
    if (!document.is_object()) {
        problem = QStringLiteral("The draft is not a JSON object.");
        return std::nullopt;
    }
    return document;
}

// The result is copied beside OUT under a temporary name and renamed over it only when
// complete, so OUT is never half written.
bool putInPlace(const QString& made, const QString& out) {
    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(made, part))
        return false;
    std::error_code error;
    std::filesystem::rename(part.toStdString(), out.toStdString(), error);
    if (error) {
        QFile::remove(part);
        return false;
    }
    return true;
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
    media::VideoFormatChoice::apply();
    if (const auto format = words.values.find(QStringLiteral("--format"));
        format != words.values.end()) {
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
    const QString out = words.positional.at(2);
    if (QFileInfo(out).absoluteFilePath() == QFileInfo(video).absoluteFilePath()) {
        io.err << "The result cannot replace the video it is made from.\n";
        co_return WrongUse;
    }
    QString problem;
    const std::optional<media::DraftDocument> document =
        readDocument(words.positional.at(1), problem);
    if (!document) {
        io.err << problem << '\n';
        co_return Failed;
    }

    auto lengthTask = ffmpeg::videoLength(video);
    const std::optional<ffmpeg::TimeMs> length = co_await std::move(lengthTask);
    auto sizeTask = ffmpeg::videoDisplaySize(video);
    const std::optional<QSize> size = co_await std::move(sizeTask);
    if (!length || !size || size->isEmpty()) {
        io.err << "Could not open the video.\n";
        co_return Failed;
    }
    const video::VideoEditChoices choices = video::readDraft(*document, *length);

    // The words layer as large as the finished picture: turned, then cropped.
    QSizeF shown = choices.turns % 2 == 1 ? QSizeF(size->height(), size->width()) : QSizeF(*size);
    if (choices.crop)
        shown =
            QSizeF(shown.width() * choices.crop->width(), shown.height() * choices.crop->height());

    QString made;
    try {
        video::SaveRequest request{video, choices, *length,
                                   video::wordsPicture(choices.captions, shown)};
        auto saving = video::saveVideo(std::move(request));
        made = co_await std::move(saving);
    } catch (const std::exception& e) {
        io.err << QString::fromUtf8(e.what()) << '\n';
        co_return Failed;
    }
    const bool placed = putInPlace(made, out);
    if (made != video)
        QFile::remove(made);
    if (!placed) {
        io.err << "Could not write " << out << ".\n";
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli
