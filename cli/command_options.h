#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace orvane::cli {

// A command's words split into plain words, options that take a value ("--from 1000") and
// flags ("--mute"). Options may come anywhere; after "--" every word is plain.
struct ParsedWords {
    QStringList positional;
    std::map<QString, QString> values;
    QSet<QString> flags;
    QString problem; // a sentence for the user when the words do not parse
};

ParsedWords parseWords(const QStringList& words, const QStringList& valueOptions,
                       const QStringList& flagOptions);

// Every command refuses an option given twice with this sentence (which of the two would win
// is a guess the program does not make).
QString givenTwice(const QString& option);

// How a time may be written, for the sentences that refuse one.
inline const char* const timeForms =
    "milliseconds (1500), seconds (1.5s), or minutes and seconds (1:30 or 1:02:03.250)";
inline const char* const notMilliseconds =
    "The time must be 0 or more, in milliseconds (1500), seconds (1.5s), or minutes and seconds "
    "(1:30 or 1:02:03.250).";

// A time of 0 or more: whole milliseconds ("1500", "1500ms"), seconds ("1.5s", "90s") or a clock
// ("1:30", "1:02:03.250"), rounded to the millisecond; nothing for anything else or a time
// 64 bits of milliseconds cannot hold.
std::optional<std::chrono::milliseconds> millisecondsOf(const QString& word);

// One progress line on standard error whenever the whole percent changes.
std::function<void(double)> percentPrinter(QTextStream& err);

} // namespace orvane::cli
