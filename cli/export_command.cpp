#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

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

// The paths of every track the document names, readable or not.
QStringList trackFiles(const timeline::ProjectJson& document) {
    QStringList paths;
    const auto add = [&](const timeline::ProjectJson& track) {
        if (const auto path = track.find("path"); path != track.end() && path->is_string())
            paths << QString::fromStdString(path->get<std::string>());
    };
    if (const auto video = document.find("video"); video != document.end() && video->is_object())
        add(*video);
    for (const char* key : {"audio", "overlays"})
        if (const auto list = document.find(key); list != document.end() && list->is_array())
            for (const auto& track : *list)
                if (track.is_object())
                    add(track);
    return paths;
}

} // namespace

QCoro::Task<int> exportCommand(const QStringList& arguments, CommandIo& io) {
    const QString projectPath = arguments.at(0);
    const QString output = arguments.at(1);
    if (const auto refused = checkFiles(io, QStringList() << projectPath, output))
        co_return *refused;
    QString problem;
    const auto read = readJsonFile(projectPath, QStringLiteral("a timeline project"), problem);
    if (!read) {
        io.err << problem << '\n';
        co_return Failed;
    }
    const timeline::ProjectJson& document = *read;
    if (!document.is_object()) {
        io.err << QStringLiteral("%1 must hold a timeline project: a JSON object with \"video\", "
                                 "\"audio\", \"overlays\" and \"cuts\".")
                      .arg(projectPath)
               << '\n';
        co_return Failed;
    }
    // Every file the project names is an input: the export must not land on one of them, and
    // none may be a pipe or a device.
    if (const auto refused = checkFiles(io, trackFiles(document) << projectPath, output))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "export", output, {QStringLiteral("mp4"), QStringLiteral("mp3")},
                        "a video with its sound or the sound alone"))
        co_return *refused;
    const timeline::EditProject project = timeline::EditProject::fromJson(
        document, [](const QString& path) { return QFileInfo(path).isFile(); });
    if (const auto left = storedTracks(document) - qsizetype(project.tracks().size()); left > 0)
        io.err << QStringLiteral("Left out %1 %2 whose file is missing or that cannot be read.\n")
                      .arg(left)
                      .arg(left == 1 ? QStringLiteral("track") : QStringLiteral("tracks"));

    const bool soundOnly = QFileInfo(output).suffix().toLower() == QLatin1String("mp3");
    timeline::ExportedFile exported;
    try {
        // A hidden name of this run's own in the temporary folder: two exports to the same OUT
        // never meet there, and what a killed one leaves is known for a leftover.
        const QString name =
            QStringLiteral(".export-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        auto task = timeline::exportProject(project, std::make_shared<timeline::MediaExport>(),
                                            soundOnly, name, percentPrinter(io.err));
        exported = co_await std::move(task);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // The export's own folder goes either way: a result that could not be placed is kept
    // elsewhere by then.
    const auto failed = placeResult(io, exported.path, output);
    timeline::releaseExport(exported.path);
    if (failed)
        co_return *failed;
    io.out << QFileInfo(output).absoluteFilePath() << '\n';
    if (exported.mismatch)
        io.out << "Check: " << *exported.mismatch << '\n';
    else
        io.out << QStringLiteral("Check: %1 s as planned.")
                      .arg(QString::number(project.savedLength(), 'f', 2))
               << '\n';
    co_return Done;
}

} // namespace orvane::cli
