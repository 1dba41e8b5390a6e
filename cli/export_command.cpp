/*
 * Exports a timeline project from its JSON document to a video or a sound, chosen by the ending of
 * the output name. The document is read and parsed, turned into a project without the tracks that
 * cannot be used, exported to a file of the exporter's choosing and then placed under the user's
 * name. Left-out tracks are only reported, and the export goes on with the rest.
 */
#include "cli/command.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/bounded_json.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include <QFile>
#include <QFileInfo>

namespace orvane::cli {

namespace {

// Tracks the document holds, readable or not, so the user hears how many were left out.
qsizetype storedTracks(const timeline::ProjectJson& document) {
    qsizetype count = 0;
    if (const auto video = document.find("video"); video != document.end() && video->is_object())
        ++count;
    for (const char* key : {"audio", "overlays"})
        if (const auto list = document.find(key); list != document.end() && list->is_array())
            count += qsizetype(list->size());
    return count;
}

} // namespace

QCoro::Task<int> exportCommand(const QStringList& arguments, CommandIo& io) {
    const QString projectPath = arguments.at(0);
    const QString output = arguments.at(1);
    // Lowercased for the comparison only, so "Trip.MP4" is accepted and the file keeps the name as
    // typed.
    const QString kind = QFileInfo(output).suffix().toLower();
    if (kind != QLatin1String("mp4") && kind != QLatin1String("mp3")) {
        io.err << "The output must end in .mp4 (video with sound) or .mp3 (sound only).\n"
               << "Usage: orvane_cli export PROJECT.json OUT.mp4|OUT.mp3\n";
        co_return WrongUse;
    }
    const ffmpeg::ReadFile read = ffmpeg::readInputFile(projectPath, ffmpeg::kMaxDocumentBytes);
    if (!read.bytes) {
        io.err << read.problem << '\n';
        co_return Failed;
    }
    // Only a reference: read has to stay alive while the parser walks these bytes.
    const QByteArray& bytes = *read.bytes;
    const auto document =
        ffmpeg::parseBoundedJson<timeline::ProjectJson>(bytes.constBegin(), bytes.constEnd());
    if (!document.is_object()) {
        io.err << QStringLiteral("%1 must hold a timeline project: a JSON object with \"video\", "
                                 "\"audio\", \"overlays\" and \"cuts\".")
                      .arg(projectPath)
               << '\n';
        co_return Failed;
    }
    // The callback answers whether a path names an existing file; a folder does not count.
    const timeline::EditProject project = timeline::EditProject::fromJson(
        document, [](const QString& path) { return QFileInfo(path).isFile(); });
    // With 4 entries stored and 3 tracks in the project, this reports 1 track left out.
    if (const auto left = storedTracks(document) - qsizetype(project.tracks().size()); left > 0)
        io.err << QStringLiteral("Left out %1 %2 whose file is missing or that cannot be read.\n")
                      .arg(left)
                      .arg(left == 1 ? QStringLiteral("track") : QStringLiteral("tracks"));

    const bool soundOnly = kind == QLatin1String("mp3");
    timeline::ExportedFile exported;
    try {
        // The name passed on loses only its last ending: "my.trip.mp4" becomes "my.trip".
        auto task =
            timeline::exportProject(project, std::make_shared<timeline::MediaExport>(), soundOnly,
                                    QFileInfo(output).completeBaseName(), percentPrinter(io.err));
        exported = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // Nothing appears under the user's name until the export has succeeded.
    if (const auto problem = placeFile(exported.path, output)) {
        io.err << *problem << '\n';
        co_return Failed;
    }
    io.out << QFileInfo(output).absoluteFilePath() << '\n';
    // A mismatch with the plan is printed but does not change the exit code, so a script that
    // cares must read the "Check:" line.
    if (exported.mismatch)
        io.out << "Check: " << *exported.mismatch << '\n';
    else
        io.out << QStringLiteral("Check: %1 s as planned.")
                      .arg(QString::number(project.savedLength(), 'f', 2))
               << '\n';
    co_return Done;
}

} // namespace orvane::cli
