#pragma once
#include "orvane_media/media_drafts.h"
#include "orvane_video_editor_minimal/core/video_edit_state.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace orvane::video {

// The drafts store's editor name for this editor.
inline constexpr const char* kVideoEditor = "video_edit";

// The document kept after every change, keys in a fixed order. Nothing while the trim is none
// (the video has not opened, so there is nothing to keep).
std::optional<media::DraftDocument> draftOf(const VideoEditChoices& choices);

// Whether a file is still there; the song of a draft may have been deleted since.
using FileExists = std::function<bool(const QString& path)>;

// The choices a document brings back for a video `length` long. Drafts come from older
// versions of the program, from hand edits and from longer videos with the same name, so every
// value that does not read falls back to its start value on its own and the trim is held
// within the video.
VideoEditChoices readDraft(const media::DraftDocument& document, TimeMs length,
                           const FileExists& exists);
VideoEditChoices readDraft(const media::DraftDocument& document, TimeMs length);

// The name of the song `document` chose when its reading `read` left it out because its file
// is gone (the file name when the draft kept no name); nothing otherwise.
std::optional<QString> goneSong(const media::DraftDocument& document, const VideoEditChoices& read);

// Whether the file at `path` still holds a sound FFmpeg can read. A draft's song replaced by a
// file of another kind is still there, so only Done would find out, with ffmpeg's words.
QCoro::Task<bool> holdsSound(QString path);
// What the page says at opening about a kept song `name` whose file holds no sound.
QString unplayableSongText(const QString& name);

} // namespace orvane::video
