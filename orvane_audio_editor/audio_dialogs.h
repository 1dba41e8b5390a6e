#pragma once
#include "orvane_audio_editor/core/audio_questions.h"
#include "orvane_edit/edit_time.h"
#include "orvane_ffmpeg/sound_measure.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace orvane::audio {

// Asks the question in a dialog with a tune icon; the slider's value, or nothing on Cancel.
QCoro::Task<std::optional<double>> askSoundNumber(const QWidget* context, NumberQuestion question);

struct BassTreble {
    double bass = 0;
    double treble = 0;
};
// The "Bass and treble" dialog: two sliders from −12 to 12 dB.
QCoro::Task<std::optional<BassTreble>> askBassTreble(const QWidget* context);

// The "Loudness" dialog: the range's measurement, the presets and a typed target; the target
// in LUFS, or nothing on Cancel. A typed target that is no loudness is told and kept.
QCoro::Task<std::optional<double>> askLoudness(const QWidget* context,
                                               ffmpeg::LoudnessReading measured);

// The selection's ends typed in seconds with three decimals, within 0..length, starting from
// `now`; the two typed ends in the order typed, or nothing on Cancel.
QCoro::Task<std::optional<std::pair<edit::TimeMs, edit::TimeMs>>>
askSelection(const QWidget* context, edit::TimeSpan now, edit::TimeMs length);

// The dialogs' contents, without opening them (the gallery shows them too).
QWidget* selectionDialog(edit::TimeSpan now, edit::TimeMs length);
// The list of every key of the sound editor, as its sheet shows it.
QWidget* keysSheetContent();
QWidget* numberQuestionDialog(const NumberQuestion& question);
QWidget* bassTrebleDialog();
QWidget* loudnessDialog(const ffmpeg::LoudnessReading& measured);

} // namespace orvane::audio
