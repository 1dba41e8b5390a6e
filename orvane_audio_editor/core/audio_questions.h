#pragma once
// The questions the sound editor's tools ask, as rules without a dialog.
#include <QString>
#include <functional>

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
// How far the voice clean-up takes the learnt noise down, 6 to 36 dB in steps of 2.
NumberQuestion cleanUpQuestion(bool hasSelection);

} // namespace orvane::audio
