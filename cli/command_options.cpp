#include "cli/command_options.h"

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
    bool ok = false;
    const qint64 ms = word.toLongLong(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::function<void(double)> percentPrinter(QTextStream& err) {
    auto shown = std::make_shared<int>(-1);
    return [&err, shown](double fraction) {
        const int percent = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
        if (percent == *shown)
            return;
        *shown = percent;
        err << QStringLiteral("%1%").arg(percent, 3) << '\n';
        err.flush();
    };
}

} // namespace orvane::cli
