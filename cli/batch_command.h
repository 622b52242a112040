#pragma once
// The batch tool's command line: parses the arguments, loads the word file,
// runs the chosen functions and writes one of the output formats.

#include "cli/batch_output.h"

#include <QStringList>

namespace hashdemo::cli {

inline constexpr const char* kProgramName = "hashdemo-cli";

enum ExitStatus : int {
    kExitOk = 0,
    kExitUnreadable = 1, // the word file could not be read (or memory ran out)
    kExitUsage = 2,      // unknown function or option, no file
};

struct BatchIo {
    Sink out; // standard output
    Sink err; // standard error: one line per failure
    // A status line rewritten in place, given only when standard error is a
    // terminal; an empty text clears it. Used for runs longer than a second.
    Sink status;
};

// `arguments` starts with the program's name, as QCoreApplication gives it.
// Never throws; returns the process's exit status.
int runBatch(const QStringList& arguments, const BatchIo& io);

} // namespace hashdemo::cli
