#pragma once
// A small project used across the timeline tests: a 12 s video with its own sound, a song from
// 1 s at half volume trimmed to 11 s, a logo on layer 1 from 2 s to 5 s at 80 %, and one cut.
#include "orvane_video_editor_advanced/core/edit_project.h"

namespace orvane::timeline::testing {

inline TrackPtr track(qint64 id, TrackKind kind, const QString& path, double length,
                      double start = 0) {
    auto t = std::make_shared<EditTrack>();
    t->id = id;
    t->kind = kind;
    t->path = path;
    t->name = path.section(QLatin1Char('/'), -1);
    t->length = length;
    t->start = start;
    return t;
}

inline EditProject beachProject(const QString& folder = QStringLiteral("/m")) {
    EditProject p;
    p.video = track(p.nextId(), TrackKind::video, folder + "/beach.mp4", 12);
    p.addVideoSound(*p.video);
    auto song = track(p.nextId(), TrackKind::audio, folder + "/song.mp3", 30, 1);
    song->volume = 0.5;
    song->trimmedTo = 11;
    p.audio.push_back(song);
    auto logo = track(p.nextId(), TrackKind::video, folder + "/logo.png", 3, 2);
    logo->isStill = true;
    logo->opacity = 0.8;
    logo->layer = 1;
    p.overlays.push_back(logo);
    p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{4, 5}));
    return p;
}

} // namespace orvane::timeline::testing
