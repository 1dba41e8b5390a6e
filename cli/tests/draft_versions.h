#pragma once
// Drafts of each editor for the kill test, made by the editors' own writers, and the check
// that a document on disk is one of them: whole, and read by its editor back to itself.
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"

#include <QFileInfo>

namespace orvane::cli {

// The video the video editor's drafts are made for is this long.
inline constexpr edit::TimeMs kDraftVideoLength{2000};

inline QString draftEditorOf(const QString& kind) {
    if (kind == QLatin1String("sound"))
        return audio::kAudioEditor;
    if (kind == QLatin1String("video"))
        return QString::fromLatin1(video::kVideoEditor);
    return QString::fromLatin1(timeline::draftEditor);
}

// Version `n` of a draft of `kind` that refers to `file`; they differ in length too, so a
// half-written one never reads as another.
inline std::optional<media::DraftDocument> draftVersion(const QString& kind, const QString& file,
                                                        int n) {
    if (kind == QLatin1String("sound")) {
        const audio::OutputSettings settings{0.1 + (n % 290) * 0.01, 0.5 + (n % 150) * 0.01,
                                             n % 2 == 0, double(n % 25 - 12)};
        return audio::writeDraft(file, n % 3 ? std::optional<QString>(file) : std::nullopt,
                                 settings);
    }
    if (kind == QLatin1String("video")) {
        video::VideoEditChoices c;
        c.trim = edit::TimeSpan{edit::TimeMs(n % 400), edit::TimeMs(1000 + n % 1000)};
        c.turns = n % 4;
        if (n % 3)
            c.crop = edit::CropRect{0.1, 0.2, 0.8, 0.9};
        c.song = file;
        c.songName = QStringLiteral("song %1").arg(n);
        c.songVolume = (n % 11) / 10.0;
        std::vector<ffmpeg::CaptionLine> spoken;
        for (int i = 0; i < n % 40; ++i) {
            video::PictureWords caption;
            caption.choice.text = QStringLiteral("Words %1 of version %2").arg(i).arg(n);
            c.captions.push_back(caption);
            spoken.push_back({edit::TimeMs(i * 40), edit::TimeMs(i * 40 + 30),
                              QStringLiteral("Line %1 of version %2").arg(i).arg(n)});
        }
        c.spoken = std::move(spoken);
        return video::draftOf(c);
    }
    if (kind == QLatin1String("timeline")) {
        timeline::ProjectJson json = {{"video",
                                       {{"id", 1},
                                        {"kind", "video"},
                                        {"path", file.toStdString()},
                                        {"name", "clip"},
                                        {"length", 2.0},
                                        {"start", 0.0}}},
                                      {"audio", timeline::ProjectJson::array()},
                                      {"ids", 1}};
        timeline::ProjectJson cuts = timeline::ProjectJson::array();
        for (int i = 0; i < n % 30; ++i)
            cuts.push_back({0.05 * i, 0.05 * i + 0.02});
        json["cuts"] = cuts;
        const auto there = [](const QString&) { return true; };
        return timeline::EditProject::fromJson(json, there).toJson();
    }
    return std::nullopt;
}

// Whether `document` is a whole draft of `kind` that its editor opens: read by the editor's
// draft reading (which drops files that are gone), written again, it is the same document.
inline bool opensWhole(const QString& kind, const media::DraftDocument& document) {
    if (!document.is_object())
        return false;
    if (kind == QLatin1String("sound")) {
        const audio::DraftReading reading = audio::readDraft(document);
        return reading.work &&
               audio::writeDraft(*reading.work, reading.clip, reading.settings) == document;
    }
    if (kind == QLatin1String("video")) {
        const video::VideoEditChoices choices = video::readDraft(document, kDraftVideoLength);
        return choices.song && video::draftOf(choices) == document;
    }
    const auto exists = [](const QString& path) { return QFileInfo(path).isFile(); };
    const timeline::EditProject project = timeline::EditProject::fromJson(document, exists);
    return !project.isEmpty() && project.toJson() == document;
}

} // namespace orvane::cli
