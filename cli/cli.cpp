/*
 * Turns one command line into a call of a table entry's handler, or into help text. runCli takes
 * the first word as the name, answers version and help requests itself, finds the command, checks
 * how many words remain and then awaits the handler, whose status it passes on. Help that was
 * asked for goes to io.out with Done, while wrong use goes to io.err with WrongUse. Summaries and
 * notes are broken into lines by wrapped.
 */
#include "cli/command.h"

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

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

// The pointer leads into table, so it holds only while table lives unchanged. Case matters, and
// the first of two equal names wins.
const Command* findCommand(const QString& name, const std::vector<Command>& table) {
    for (const Command& command : table)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

int terminalWidth() {
    bool ok = false;
    int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
#ifdef Q_OS_UNIX
    // Reached when COLUMNS is unset or not a number. A terminal that reports 0 columns is passed
    // over and ends at 80 as well.
    if (!ok) {
        struct winsize size {};
        if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
            size.ws_col > 0) {
            columns = size.ws_col;
            ok = true;
        }
    }
#endif
    // COLUMNS=200 gives 120, and COLUMNS=0, which parses as a number, gives 40.
    return ok ? std::clamp(columns, 40, 120) : 80;
}

QString wrapped(const QString& text, int width, int indent) {
    const QString margin(indent, QLatin1Char(' '));
    QString out;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // With width 10 and indent 2, "one two three" keeps "one two" together, as 2+3+1+3 is 9,
        // but "three" would make 15 and starts a new line. An empty line takes its word
        // unmeasured, so an overlong word is never split.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            out += margin + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Text without words leaves line empty and gives an empty string, not a blank line.
    if (!line.isEmpty())
        out += margin + line + QLatin1Char('\n');
    return out;
}

QString helpText(const std::vector<Command>& table, int width) {
    QString text = QStringLiteral("Usage: orvane_cli COMMAND [ARGUMENTS]\n\n") +
                   wrapped(QStringLiteral("The media services of Orvane Plexa Media Editor, for "
                                          "scripts and batch work."),
                           width, 0) +
                   QStringLiteral("\nCommands:\n");
    for (const Command& command : table) {
        text += wrapped(QStringLiteral("%1 %2").arg(QLatin1String(command.name),
                                                    QLatin1String(command.arguments)),
                        width, 2);
        text += wrapped(QString::fromUtf8(command.summary), width, 6);
    }
    text += QLatin1Char('\n');
    for (const char* note :
         {"Put -- before a FILE whose name starts with \"-\". Times are milliseconds (1500), "
          "seconds (1.5s) or a clock (1:30).",
          "Exit status: 0 done; 1 the operation failed (the reason is on standard error); 2 "
          "wrong use.",
          "Results are written beside OUT and take its place only when whole, so a failed or "
          "stopped (Ctrl-C) run leaves an older OUT as it was.",
          "FFmpeg is taken from the PATH, or from ORVANE_FFMPEG and ORVANE_FFPROBE when set.",
          "QT_LOGGING_RULES=\"orvane.*.debug=true\" adds diagnostic lines on standard error.",
          "orvane_cli help COMMAND shows one command's help."})
        text += wrapped(QString::fromUtf8(note), width, 0);
    return text;
}

// The list is taken by value: it is consumed here, and it must stay alive in this coroutine while
// the handler, which gets a reference to it, is suspended.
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
            io.out << QStringLiteral("Usage: %1\n").arg(usageOf(*asked))
                   << wrapped(QString::fromUtf8(asked->summary), terminalWidth(), 0);
            co_return Done;
        }
        io.err << QStringLiteral(
                      "There is no command \"%1\". Run orvane_cli --help for the list.\n")
                      .arg(arguments.first());
        co_return WrongUse;
    }
    // Help followed by two or more words also ends here, with the whole list.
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
    // This comes before the count, which would refuse a lone --help for a command that needs two
    // words, and before "--" is removed, so that "-- help" still means a file named help.
    if (arguments.size() == 1 && isHelp(arguments.first())) {
        io.out << QStringLiteral("Usage: %1\n").arg(usageOf(*command))
               << wrapped(QString::fromUtf8(command->summary), terminalWidth(), 0);
        co_return Done;
    }
    // Words after "--" are never options, so files named "-x" can be given.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--"))
        arguments.removeFirst();
    // A leading "--" no longer counts, so "captions -- a b" has 2 arguments.
    if (arguments.size() < command->minArguments || arguments.size() > command->maxArguments) {
        io.err << QStringLiteral("Usage: %1\n").arg(usageOf(*command));
        co_return WrongUse;
    }
    co_return co_await command->handler(arguments, io);
}

} // namespace orvane::cli
