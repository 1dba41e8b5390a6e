#include "cli/command_options.h"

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
                parsed.problem = QStringLiteral("%1 is given twice.").arg(word);
                return parsed;
            }
            parsed.values[word] = words.at(++i);
        } else if (flagOptions.contains(word)) {
            parsed.flags.insert(word);
        } else {
            parsed.problem = QStringLiteral("There is no option %1.").arg(word);
            return parsed;
        }
    }
    return parsed;
}

std::optional<std::chrono::milliseconds> millisecondsOf(const QString& word) {
    bool ok = false;
    const qint64 ms = word.toLongLong(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

} // namespace orvane::cli
