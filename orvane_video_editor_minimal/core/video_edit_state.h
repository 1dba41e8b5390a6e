#pragma once
#include "orvane_edit/crop_rules.h"
#include "orvane_edit/edit_time.h"
#include "orvane_edit/text_choice.h"
#include "orvane_media/timed_words.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace orvane::video {

using edit::TimeMs;
using edit::TimeSpan;

// How the picture is mirrored. The names are what the draft keeps.
enum class Mirror { none, selfie, vertical };

QString mirrorName(Mirror mirror);
std::optional<Mirror> mirrorFromName(const QString& name);

// One piece of words on the picture; `position` is its centre as fractions of the shown
// picture's width and height.
struct Caption {
    edit::TextChoice choice;
    QPointF position{0.5, 0.3};
    friend bool operator==(const Caption&, const Caption&) = default;
};

// Everything the user chose on the page; what the draft keeps and Done renders.
struct VideoEditChoices {
    // None until the video is open.
    std::optional<TimeSpan> trim;
    bool mute = false;
    Mirror mirror = Mirror::none;
    int turns = 0; // quarter turns clockwise, 0 to 3
    // Fractions of the mirrored and turned picture.
    std::optional<edit::CropRect> crop;
    std::optional<QString> song;
    QString songName;
    bool keepSound = true;
    double songVolume = 1.0;
    std::vector<Caption> captions;
    // Timed lines burnt in on Done; an empty list still counts as present.
    std::optional<std::vector<media::TimedWords>> spoken;

    friend bool operator==(const VideoEditChoices&, const VideoEditChoices&) = default;
};

// The shortest trim the slider allows.
inline constexpr TimeMs kShortestTrim{500};

// Where new words go.
inline constexpr QPointF kNewWordsAt{0.5, 0.3};

// FFmpeg's filter chain for mirror, turns and crop, in that order, so the crop's fractions
// apply to the picture as the page shows it; empty when there is nothing to do.
QString shapeChain(const VideoEditChoices& choices);

// Whether Done has anything to do for a video `length` long.
bool changed(const VideoEditChoices& choices, TimeMs length);
// Whether the trim, sound, song or words ask Done to render; a shape alone renders too (in
// the same pass), and the spoken lines have a step of their own.
bool remade(const VideoEditChoices& choices, TimeMs length);

// The trim after the slider asked for `wanted`, or nothing when it would be shorter than
// kShortestTrim (the handles then stay where they were).
std::optional<TimeSpan> movedTrim(TimeSpan wanted);
// Where the picture goes after a slider move: the start when it moved, else the end.
TimeMs trimSeekTarget(TimeSpan before, TimeSpan after);

// "m:ss.t": whole minutes, two-digit seconds and the tenths cut, not rounded (59 999 ms reads
// 0:59.9).
QString trimClock(TimeMs time);

// The frame a player shows at `time` of a video `length` long at `fps` frames a second: the
// one that started at or before it, never past the last (the player's own rule).
qint64 frameAt(TimeMs time, double fps, TimeMs length);
// The frame at `time` as "m:ss:ff": the second its frame starts in and the frame's number
// within that second, from 00. Without a frame rate, "m:ss.mmm".
QString frameClock(TimeMs time, double fps, TimeMs length);
// What hovering a time shows: to the millisecond, and the frame there ("0:02.400 · frame 60").
QString frameHoverText(TimeMs time, double fps, TimeMs length);

// One line of the key sheet: the keys as pressed, and what they do.
struct KeyLine {
    const char* keys;
    const char* does;
};
// Every key of the editor, in the sheet's order.
std::span<const KeyLine> videoKeys();

// Width over height of the picture once turned, and as shown (turned, then cropped).
double turnedAspect(double playerAspect, int turns);
double shownAspect(double playerAspect, int turns, const std::optional<edit::CropRect>& crop);

// Where the page puts its controls: under the picture, as tall as they need and at most
// `tallest` (scrolling beyond it), or in a column beside it; whichever leaves the
// larger picture. A wide window gives its width to the picture and a tall one its height, as
// desktop editors lay out their viewer and their controls.
struct PanelPlace {
    bool beside = false;
    int height = 0; // under the picture: the controls' height
};
inline constexpr int kPanelColumnWidth = 400;
// `page`: the page's size below its app bar; `aspect`: the shown picture's width over its
// height; `rows`: the height of the seek bar and the rows under the picture; `wanted`: the
// controls' own height at the page's full width; `tallest`: 45 % of the whole page's height.
PanelPlace panelPlace(QSize page, double aspect, int rows, int wanted, int tallest);

// Labels of the tool buttons and the captions row.
QString mirrorButtonLabel(Mirror mirror);
QString rotateButtonLabel(int turns);
QString cropButtonLabel(bool cropped);
QString songButtonLabel(bool hasSong);
QString spokenLinesText(std::size_t count);
QString muteSwitchLabel(bool hasSong);

// The player's volume when play starts: silent when muted, or under a song without the
// video's own sound.
double videoVolume(const VideoEditChoices& choices);

// A choice of the mirror or the rotate chooser: the crop is dropped when the shape changes.
void chooseMirror(VideoEditChoices& choices, Mirror mirror);
void chooseTurns(VideoEditChoices& choices, int turns);

} // namespace orvane::video
