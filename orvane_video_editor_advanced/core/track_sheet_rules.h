#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include <QString>
#include <optional>

// The track sheet and the photo length question without their widgets: how their fields read,
// follow one another and change the project.
namespace orvane::timeline {

// A time as the sheet writes it: one decimal.
QString fieldText(double seconds);
// A field's number: trimmed, a decimal comma taken as a point; nothing when it does not parse.
std::optional<double> readField(const QString& text);

// The Start, End and Length fields, relative to the origin when the sheet opened. Typing in
// one keeps the others consistent.
struct TrackSheetFields {
    QString start;
    QString end;
    QString length;
    double trackStart = 0; // the track's start relative to the origin
    double playLength = 0;

    static TrackSheetFields of(const EditTrack& track, double origin);
    void typeStart(const QString& text);
    void typeEnd(const QString& text);
    void typeLength(const QString& text);

    // The start and length to answer: nothing for a field that still reads as it did when the
    // sheet opened, so a 2.038 s track shown as "2.0" keeps its 2.038 s when nothing is typed.
    std::optional<double> startAnswer() const;
    std::optional<double> lengthAnswer() const;

private:
    QString m_shownStart;
    QString m_shownLength;
};

// What Done or the editor button answers. An absent start or length stays as it is.
struct TrackAnswer {
    std::optional<double> start; // relative to the origin
    std::optional<double> length;
    double level = 1;
    bool openEditor = false;
};

// Applies an answer in one change: start (the main video takes its linked sounds along),
// length, then volume or opacity; marks the work unsaved when anything changed.
void applyTrackAnswer(MediaEditState& state, const TrackPtr& track, double origin,
                      const TrackAnswer& answer);

// An edited file replaces the track's: a still only changes its picture; any other track takes
// the new length and loses its trim, extension and link. Replacing the main video replaces its
// linked sounds of the same file too.
void takeEditedFile(MediaEditState& state, const TrackPtr& track, const QString& path,
                    std::optional<double> length);

// The photo length question: the error for the field, nothing when Next may answer.
std::optional<QString> photoLengthError(const QString& text, bool untilEnd);
// Its answer: -1 for until the end, else the seconds read.
std::optional<double> photoLengthAnswer(const QString& text, bool untilEnd);

inline constexpr double sheetLeast = 0.2;
inline constexpr double sheetMost = 86400;
inline constexpr double sheetEarliest = -3600;

} // namespace orvane::timeline
