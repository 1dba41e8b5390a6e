#pragma once
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTextStream>
#include <vector>

namespace orvane::cli {

// Where a command writes: results to `out`, sentences for the user to `err`.
struct CommandIo {
    QTextStream& out;
    QTextStream& err;
};

// Exit statuses of every command.
enum ExitCode { Done = 0, Failed = 1, WrongUse = 2 };

// A command completes with its exit status. `arguments` are the words after its name, already
// counted against minArguments and maxArguments.
using CommandHandler = QCoro::Task<int> (*)(const QStringList& arguments, CommandIo& io);

struct Command {
    const char* name;
    const char* arguments; // as shown in the help: "FILE", "FILE START END"
    const char* summary;   // one sentence for the help
    int minArguments;
    int maxArguments;
    CommandHandler handler;
    bool drawsText = false; // needs Qt's text engine, so a GUI application (offscreen)
};

// The commands that need no more than Qt Core (quick_commands.cpp): the sound steps and the
// like, which scripts run many times over, so each run starts as fast as the program can.
const std::vector<Command>& quickCommands();

// Every command, in the order the help lists them (commands.cpp): the quick ones, then those
// that draw, download or read projects and so need Qt Gui or Network.
const std::vector<Command>& commands();

// The command of that name in `table`, or nothing.
const Command* findCommand(const QString& name, const std::vector<Command>& table);

// Runs one command line (without the program name) with the commands of `table` and completes
// with its exit status.
QCoro::Task<int> runCli(QStringList arguments, CommandIo& io, const std::vector<Command>& table);
// The same with every command.
QCoro::Task<int> runCli(QStringList arguments, CommandIo& io);

// The columns of the terminal standard output goes to (COLUMNS when set), at least 40 and at
// most 120 for reading; 80 when it is no terminal.
int terminalWidth();

// `text` broken into lines of at most `width` columns at spaces (a longer word stands alone),
// each line after `indent` spaces and ending in a line feed.
QString wrapped(const QString& text, int width, int indent);

// The list of commands, each summary wrapped to `width` columns under its command's line.
QString helpText(const std::vector<Command>& table, int width = terminalWidth());

} // namespace orvane::cli
