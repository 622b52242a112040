#pragma once
// The batch tool's command line: parses the arguments, loads the word file,
// runs the chosen functions and writes one of the output formats.

#include "cli/batch_output.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace hashdemo::cli {

inline constexpr const char* kProgramName = "hashdemo-cli";

enum ExitStatus : int {
    kExitOk = 0,
    kExitUnreadable = 1, // the file could not be read or held in memory, or the output written
    kExitUsage = 2,      // unknown function or option, no file
};

struct ReportJob;

struct BatchIo {
    Sink out; // standard output
    Sink err; // standard error: one line per failure
    // A status line rewritten in place, given only when standard error is a
    // terminal; an empty text clears it. Used for runs longer than a second.
    Sink status;
    // The status line stays silent for statusDelay, then is rewritten at
    // most once per statusInterval.
    std::chrono::milliseconds statusDelay{1000};
    std::chrono::milliseconds statusInterval{100};
    // Draws the page of --report (runReport()), in the programs that link
    // the report's charts; without it, a report is refused.
    std::function<int(const ReportJob& job, const BatchIo& io)> report;
};

// What an output sink throws when it cannot write: the run stops at the
// first failed write, and what() is reported with exit status 1.
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` starts with the program's name, as QCoreApplication gives it.
// `rawArguments`, when given, are the same arguments as the bytes of argv:
// the word file's name is taken from them unchanged, since the conversion to
// QString loses bytes that are not UTF-8. Never throws; returns the
// process's exit status.
int runBatch(const QStringList& arguments, const BatchIo& io,
             std::span<const std::string> rawArguments = {});

} // namespace hashdemo::cli
