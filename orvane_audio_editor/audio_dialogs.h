#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvane::audio {

// A slider question: `divisions` equal steps from `minimum` to `maximum`.
struct NumberQuestion {
    QString title;
    QString label;
    double minimum = 0;
    double maximum = 1;
    int divisions = 1;
    double initial = 0;
    std::function<QString(double)> format;

    // The value at slider position `index` (0..divisions) and the position nearest `value`.
    double valueAt(int index) const;
    int indexOf(double value) const;
    // "label: formatted value".
    QString line(double value) const;
};

// The questions of the tools, as the page asks them.
NumberQuestion putInSilenceQuestion();
NumberQuestion louderQuestion(bool hasSelection);
NumberQuestion speedQuestion(bool hasSelection);

// Asks the question in a dialog with a tune icon; the slider's value, or nothing on Cancel.
QCoro::Task<std::optional<double>> askSoundNumber(const QWidget* context, NumberQuestion question);

struct BassTreble {
    double bass = 0;
    double treble = 0;
};
// The "Bass and treble" dialog: two sliders from −12 to 12 dB.
QCoro::Task<std::optional<BassTreble>> askBassTreble(const QWidget* context);

// The dialogs' contents, without opening them (the gallery shows them too).
QWidget* numberQuestionDialog(const NumberQuestion& question);
QWidget* bassTrebleDialog();

} // namespace orvane::audio
