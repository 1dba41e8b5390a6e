/*
 * Holds the logic behind the track sheet and the photo length question: text becomes numbers, and
 * numbers become project changes. TrackSheetFields::of fills the fields and remembers the start
 * and length texts; the type methods rewrite a dependent field; startAnswer and lengthAnswer then
 * report what differs from the remembered text. applyTrackAnswer and takeEditedFile change the
 * track inside a step of the edit state, and both do nothing for a null track.
 */
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

QString fieldText(double seconds) {
    return QString::number(seconds, 'f', 1);
}

std::optional<double> readField(const QString& text) {
    QString cleaned = text.trimmed();
    // A comma is taken as a decimal sign, never as grouping: "1,5" reads as 1.5, while "1,234.5"
    // becomes "1.234.5" and does not parse.
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

TrackSheetFields TrackSheetFields::of(const EditTrack& track, double origin) {
    TrackSheetFields fields;
    fields.trackStart = track.start - origin;
    fields.playLength = track.playLength();
    fields.start = fieldText(track.start - origin);
    fields.end = fieldText(track.end() - origin);
    fields.length = fieldText(track.playLength());
    fields.m_shownStart = fields.start;
    fields.m_shownLength = fields.length;
    return fields;
}

std::optional<double> TrackSheetFields::startAnswer() const {
    // Texts are compared, not numbers, so typing "2" over "2.0" counts as an answer, while typing
    // "2.0" back does not.
    return start == m_shownStart ? std::nullopt : readField(start);
}

std::optional<double> TrackSheetFields::lengthAnswer() const {
    return length == m_shownLength ? std::nullopt : readField(length);
}

void TrackSheetFields::typeStart(const QString& text) {
    start = text;
    // While the text does not parse, the end keeps its last value. An unreadable length falls back
    // to the one from when the sheet opened.
    if (const auto v = readField(text))
        end = fieldText(*v + readField(length).value_or(playLength));
}

void TrackSheetFields::typeEnd(const QString& text) {
    end = text;
    // An end too close to the start, or before it, gives the least length: start 3.0 and end 3.1
    // make 0.2, and the end field still reads as typed.
    if (const auto v = readField(text))
        length = fieldText(std::max(sheetLeast, *v - readField(start).value_or(trackStart)));
}

void TrackSheetFields::typeLength(const QString& text) {
    length = text;
    if (const auto v = readField(text))
        end = fieldText(readField(start).value_or(trackStart) + *v);
}

void applyTrackAnswer(MediaEditState& state, const TrackPtr& track, double origin,
                      const TrackAnswer& answer) {
    if (!track)
        return;
    const EditTrack before = *track;
    // Opened before the first edit with a provisional name; nameStep below settles it once the
    // changes are known.
    state.beginStep(EditStep::move);
    if (answer.start) {
        const double to = origin + std::clamp(*answer.start, sheetEarliest, sheetMost);
        if (track == state.project().video)
            state.edit().moveVideo(to);
        else
            track->start = to;
    }
    if (answer.length)
        track->setPlayLength(std::clamp(*answer.length, sheetLeast, sheetMost));
    const double level = std::isfinite(answer.level) ? answer.level : 1.0;
    // A sound may be stored at up to 2, though planSync hands the preview's player at most 1.
    if (track->kind == TrackKind::audio)
        track->volume = std::clamp(level, 0.0, 2.0);
    else
        track->opacity = std::clamp(level, 0.0, 1.0);
    const auto same = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    if (track->start != before.start || track->length != before.length ||
        !same(track->trimmedTo, before.trimmedTo) || !same(track->extendedTo, before.extendedTo) ||
        track->volume != before.volume || track->opacity != before.opacity)
        state.unsaved = true;
    // The step is named for the first thing the answer changed, as the fields read top down.
    if (track->start != before.start)
        state.nameStep(EditStep::move);
    else if (track->playLength() != before.playLength())
        state.nameStep(EditStep::trim);
    else
        state.nameStep(track->kind == TrackKind::audio ? EditStep::volume : EditStep::opacity);
    state.endStep();
}

void takeEditedFile(MediaEditState& state, const TrackPtr& track, const QString& path,
                    std::optional<double> length) {
    if (!track)
        return;
    // A still has no use for `length`, so this comes before the check that turns away other tracks
    // without one.
    if (track->isStill) {
        state.change(EditStep::replace, [&] { track->path = path; });
        state.unsaved = true;
        return;
    }
    if (!length)
        return;
    state.beginStep(EditStep::replace);
    // Kept because the path is overwritten next, and the linked sounds below are found by the old
    // one.
    const QString old = track->path;
    track->path = path;
    track->length = *length;
    track->trimmedTo.reset();
    track->extendedTo.reset();
    if (track->kind == TrackKind::audio)
        track->linked = false;
    if (track == state.project().video) {
        for (const TrackPtr& sound : state.project().audio) {
            // A linked sound with a different file is left alone; those that match keep their link
            // to the video.
            if (sound->linked && sound->path == old) {
                sound->path = path;
                sound->length = *length;
                sound->trimmedTo.reset();
                sound->extendedTo.reset();
            }
        }
    }
    state.endStep();
    state.unsaved = true;
}

std::optional<QString> photoLengthError(const QString& text, bool untilEnd) {
    if (untilEnd)
        return std::nullopt;
    const auto v = readField(text);
    // Both ends are allowed, and a decimal comma works here too: "0,2" passes.
    if (!v || *v < 0.2 || *v > 14400)
        return QStringLiteral("Use 0.2 to 14400.");
    return std::nullopt;
}

std::optional<double> photoLengthAnswer(const QString& text, bool untilEnd) {
    if (untilEnd)
        return -1.0;
    // The same check guards the answer and the error, so readField below has a number within range
    // to return.
    if (photoLengthError(text, false))
        return std::nullopt;
    return readField(text);
}

} // namespace orvane::timeline
