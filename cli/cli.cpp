#include "cli/command.h"

namespace orvane::cli {

namespace {

QString usageOf(const Command& command) {
    return QStringLiteral("orvane_cli %1 %2")
        .arg(QLatin1String(command.name), QLatin1String(command.arguments));
}

bool isHelp(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h") ||
           word == QLatin1String("help");
}

} // namespace

const Command* findCommand(const QString& name, const std::vector<Command>& table) {
    for (const Command& command : table)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

QString helpText(const std::vector<Command>& table) {
    QString text = QStringLiteral("Usage: orvane_cli COMMAND [ARGUMENTS]\n\n"
                                  "The media services of Orvane Plexa Media Editor, for scripts "
                                  "and batch work.\n\nCommands:\n");
    qsizetype width = 0;
    for (const Command& command : table)
        width = std::max(width, QString::fromLatin1(command.name).size() + 1 +
                                    QString::fromLatin1(command.arguments).size());
    for (const Command& command : table) {
        const QString head = QStringLiteral("%1 %2").arg(QLatin1String(command.name),
                                                         QLatin1String(command.arguments));
        text += QStringLiteral("  %1  %2\n")
                    .arg(head.leftJustified(width), QString::fromUtf8(command.summary));
    }
    text += QStringLiteral(
        "\nPut -- before a FILE whose name starts with \"-\".\n"
        "Exit status: 0 done; 1 the operation failed (the reason is on standard error); "
        "2 wrong use.\n"
        "Results are written beside OUT and take its place only when whole, so a failed or "
        "stopped (Ctrl-C) run leaves an older OUT as it was.\n"
        "FFmpeg is taken from the PATH, or from ORVANE_FFMPEG and ORVANE_FFPROBE when set.\n"
        "QT_LOGGING_RULES=\"orvane.*.debug=true\" adds diagnostic lines on standard error.\n");
    return text;
}

QCoro::Task<int> runCli(QStringList arguments, CommandIo& io, const std::vector<Command>& table) {
    if (arguments.isEmpty()) {
        io.err << helpText(table);
        co_return WrongUse;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--version")) {
        io.out << QStringLiteral("orvane_cli %1\n").arg(QLatin1String(ORVANE_VERSION));
        co_return Done;
    }
    // "help COMMAND" is that command's help.
    if (isHelp(name) && arguments.size() == 1) {
        if (const Command* asked = findCommand(arguments.first(), table)) {
            io.out << QStringLiteral("Usage: %1\n%2\n")
                          .arg(usageOf(*asked), QString::fromUtf8(asked->summary));
            co_return Done;
        }
        io.err << QStringLiteral(
                      "There is no command \"%1\". Run orvane_cli --help for the list.\n")
                      .arg(arguments.first());
        co_return WrongUse;
    }
    if (isHelp(name)) {
        io.out << helpText(table);
        co_return Done;
    }
    const Command* command = findCommand(name, table);
    if (!command) {
        io.err << QStringLiteral(
                      "There is no command \"%1\". Run orvane_cli --help for the list.\n")
                      .arg(name);
        co_return WrongUse;
    }
    if (arguments.size() == 1 && isHelp(arguments.first())) {
        io.out << QStringLiteral("Usage: %1\n%2\n")
                      .arg(usageOf(*command), QString::fromUtf8(command->summary));
        co_return Done;
    }
    // Words after "--" are never options, so files named "-x" can be given.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--"))
        arguments.removeFirst();
    if (arguments.size() < command->minArguments || arguments.size() > command->maxArguments) {
        io.err << QStringLiteral("Usage: %1\n").arg(usageOf(*command));
        co_return WrongUse;
    }
    co_return co_await command->handler(arguments, io);
}

} // namespace orvane::cli
