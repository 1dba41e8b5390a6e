/*
 * Turns a command's words into plain words, option values, flags and times, and prints progress.
 * Nothing here throws for bad input: parseWords stops at the first fault and returns its sentence
 * in problem, and millisecondsOf returns nothing, so the calling command prints the message and
 * picks the exit code.
 */
#include "cli/command_options.h"

#include <QRegularExpression>

#include "orvane_ffmpeg/work_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace orvane::cli {

ParsedWords parseWords(const QStringList& words, const QStringList& valueOptions,
                       const QStringList& flagOptions) {
    ParsedWords parsed;
    bool plain = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (plain || !word.startsWith(QLatin1String("--"))) {
            parsed.positional << word;
        } else if (word == QLatin1String("--")) {
            plain = true;
        } else if (valueOptions.contains(word)) {
            // The next word is taken as the value whatever it looks like: if --from takes a value,
            // "--from --to 5" stores "--to" under --from and leaves 5 as a plain word.
            if (i + 1 >= words.size()) {
                parsed.problem = QStringLiteral("%1 needs a value.").arg(word);
                return parsed;
            }
            if (parsed.values.count(word)) {
                parsed.problem = givenTwice(word);
                return parsed;
            }
            parsed.values[word] = words.at(++i);
        } else if (flagOptions.contains(word)) {
            if (parsed.flags.contains(word)) {
                parsed.problem = givenTwice(word);
                return parsed;
            }
            parsed.flags.insert(word);
        } else {
            parsed.problem = QStringLiteral("There is no option %1.").arg(word);
            return parsed;
        }
    }
    return parsed;
}

QString givenTwice(const QString& option) {
    return QStringLiteral("%1 is given twice.").arg(option);
}

std::optional<std::chrono::milliseconds> millisecondsOf(const QString& word) {
    // What 64 bits hold: a longer time is no time, a long one is for the command's own limits
    // to refuse with their sentence.
    constexpr double longest = 9.0e18;
    static const QRegularExpression whole(QStringLiteral("^([0-9]+)(ms)?$"));
    static const QRegularExpression seconds(QStringLiteral("^([0-9]+(\\.[0-9]+)?|\\.[0-9]+)s$"));
    // The hours group is optional, so "1:30" matches with group 1 empty and reads as 1 minute 30
    // seconds. Seconds stop below 60.
    static const QRegularExpression clock(
        QStringLiteral("^(?:([0-9]+):)?([0-9]+):([0-5][0-9](?:\\.[0-9]+)?)$"));
    const QString text = word.trimmed().toLower();
    double ms = -1;
    if (const auto m = whole.match(text); m.hasMatch()) {
        ms = m.captured(1).toDouble();
    } else if (const auto m = seconds.match(text); m.hasMatch()) {
        ms = m.captured(1).toDouble() * 1000;
    } else if (const auto m = clock.match(text); m.hasMatch()) {
        const double hours = m.captured(1).isEmpty() ? 0 : m.captured(1).toDouble();
        // Minutes run past 59 only when no hours are given ("90:00").
        if (!m.captured(1).isEmpty() && m.captured(2).toInt() > 59)
            return std::nullopt;
        // "1:02:03.250" gives (1 * 60 + 2) * 60 + 3.25 = 3723.25 seconds, so 3723250 ms.
        ms = ((hours * 60 + m.captured(2).toDouble()) * 60 + m.captured(3).toDouble()) * 1000;
    }
    // The starting -1 means that no form matched. The limit lies below the largest 64-bit integer,
    // so llround cannot overflow.
    if (!(ms >= 0) || ms > longest)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(ms));
}

std::function<void(double)> percentPrinter(QTextStream& err) {
    // Copies of the returned function share this number, so a percent is not repeated when the
    // callback is copied. It starts at -1 so that 0% is printed too. The stream is held by
    // reference and must outlive every copy.
    auto shown = std::make_shared<int>(-1);
    return [&err, shown](double fraction) {
        // Rounded down, so 0.999 shows 99% and 100% appears only at a full 1.0.
        const int percent = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
        if (percent == *shown)
            return;
        *shown = percent;
        err << QStringLiteral("%1%").arg(percent, 3) << '\n';
        err.flush();
    };
}

} // namespace orvane::cli
