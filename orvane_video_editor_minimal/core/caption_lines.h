#pragma once
#include "orvane_edit/crop_rules.h"
#include "orvane_edit/edit_time.h"
#include "orvane_media/timed_words.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace orvane::video {

using edit::TimeMs;
using ffmpeg::CaptionLine;

// How long a new line lasts when nothing follows it soon.
inline constexpr TimeMs kNewLineLength{3000};
// The shortest line the panel makes or leaves: anything shorter could not be read.
inline constexpr TimeMs kShortestLine{200};

// Adds an empty line starting at `at`: it ends kNewLineLength later, or where the next line
// starts, or at the video's end, whichever comes first. The lines stay in order of their start.
// Gives the new line's index, or nothing when there is no room for kShortestLine there (the
// lines are then unchanged).
std::optional<std::size_t> addLineAt(std::vector<CaptionLine>& lines, TimeMs at, TimeMs length);

enum class LineEdge { start, end };

// Moves one edge of a line towards `to`, held so the line stays at least kShortestLine long,
// within the video, and does not reach further over its neighbours than it already did (so the
// order by start never changes under a drag). Gives whether the line changed.
bool moveLineEdge(std::vector<CaptionLine>& lines, std::size_t index, LineEdge edge, TimeMs to,
                  TimeMs length);

// The line the burnt video shows at `at`: blank lines are left out of the burn-in, and where
// two overlap the one that started first holds the picture until it ends.
std::optional<std::size_t> lineAt(const std::vector<CaptionLine>& lines, TimeMs at);

// "h:mm:ss.mmm" cut to the millisecond, the hours left out when there are none ("0:04.250").
QString lineClock(TimeMs time);

// The SubRip (.srt) form of the lines: numbered from 1, "HH:MM:SS,mmm --> HH:MM:SS,mmm", the
// words, a blank line; line feeds only.
QString subRipText(const std::vector<CaptionLine>& lines);

// What reading a SubRip file gives: the lines in the file's order, or the sentence for the user
// that names the line of the file that is wrong (nothing is taken from such a file).
struct SubRipReading {
    std::vector<CaptionLine> lines;
    std::optional<QString> error;
};
SubRipReading readSubRip(const QString& text);

// The caption strip the burn-in lays over a `video`-sized picture for `text`, drawn by the
// burn-in's own picture maker so the preview wraps and places the words exactly as the saved
// video will; a null image when it cannot be drawn.
QImage captionStripImage(const QString& text, QSize video);

// The size of the picture the burn-in gets for a source shown `source` large: turned by `turns`
// quarter turns, then cut by the crop as the shape chain cuts it (even width and height).
QSize burntPictureSize(QSize source, int turns, const std::optional<edit::CropRect>& crop);

} // namespace orvane::video
