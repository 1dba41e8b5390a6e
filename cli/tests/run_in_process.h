#pragma once
// Runs a command line of orvane_cli in this process, with what it prints kept for the test.
#include "cli/command.h"
#include "testing/await.h"

#include <QTextStream>

namespace orvane::cli::testing {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

inline Outcome cli(const QStringList& arguments) {
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    CommandIo io{out, err};
    o.code = orvane::testing::await(runCli(arguments, io));
    out.flush();
    err.flush();
    return o;
}

} // namespace orvane::cli::testing
