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

// Every command, in the order the help lists them (commands.cpp).
const std::vector<Command>& commands();

// The command of that name, or nothing.
const Command* findCommand(const QString& name);

// Runs one command line (without the program name) and completes with its exit status.
QCoro::Task<int> runCli(QStringList arguments, CommandIo& io);

QString helpText();

} // namespace orvane::cli
