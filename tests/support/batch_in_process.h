#pragma once
// The batch tool run in process, through runBatch(), for its output or for
// its status line.

#include "cli/batch_command.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <string>
#include <string_view>

namespace hashdemo::test {

struct BatchRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `arguments` follow the program's name.
inline BatchRun runInProcess(const QStringList& arguments) {
    BatchRun run;
    cli::BatchIo io;
    io.out = [&run](std::string_view s) {
        run.out.append(s.data(), static_cast<qsizetype>(s.size()));
    };
    io.err = [&run](std::string_view s) {
        run.err.append(s.data(), static_cast<qsizetype>(s.size()));
    };
    run.exitCode =
        cli::runBatch(QStringList{QString::fromLatin1(cli::kProgramName)} + arguments, io);
    return run;
}

struct StatusRun {
    int exitCode = -1;
    QStringList lines; // every status line in order; an empty one clears it
};

// With the status line's delay and interval at zero, so that every update
// is written; the output itself is dropped.
inline StatusRun runForStatusLines(const QStringList& arguments) {
    StatusRun run;
    cli::BatchIo io;
    io.out = [](std::string_view) {};
    io.err = [](std::string_view) {};
    io.status = [&run](std::string_view t) { run.lines << QString::fromStdString(std::string(t)); };
    io.statusDelay = std::chrono::milliseconds(0);
    io.statusInterval = std::chrono::milliseconds(0);
    run.exitCode =
        cli::runBatch(QStringList{QString::fromLatin1(cli::kProgramName)} + arguments, io);
    return run;
}

} // namespace hashdemo::test
