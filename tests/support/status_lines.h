#pragma once
// The batch tool run in process for its status line.

#include "cli/batch_command.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <string>
#include <string_view>

namespace hashdemo::test {

struct StatusRun {
    int exitCode = -1;
    QStringList lines; // every status line in order; an empty one clears it
};

// With the status line's delay and interval at zero, so that every update
// is written; the output itself is dropped. `arguments` follow the
// program's name.
inline StatusRun runForStatusLines(const QStringList& arguments) {
    StatusRun run;
    cli::BatchIo io;
    io.out = [](std::string_view) {};
    io.err = [](std::string_view) {};
    io.status = [&](std::string_view t) { run.lines << QString::fromStdString(std::string(t)); };
    io.statusDelay = std::chrono::milliseconds(0);
    io.statusInterval = std::chrono::milliseconds(0);
    run.exitCode =
        cli::runBatch(QStringList{QString::fromLatin1(cli::kProgramName)} + arguments, io);
    return run;
}

} // namespace hashdemo::test
