#pragma once
// What the tool's --report is given once the word file is loaded, and how
// the command line is told to ask for one. Qt Core only: the program
// without the report's charts reads it too.

#include "cli/batch_command.h"
#include "cli/batch_run.h"
#include "engine/engine.h"
#include "run/key_speed.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace hashdemo::cli {

struct ReportJob {
    QString output;          // the page's path
    QString fileName;        // the word file's name, as the page shows it
    std::int64_t fields = 0; // as loading counted them
    WordList* words = nullptr;
    std::vector<FunctionChoice> functions;
    // The status line: which function, which phase, and its removal.
    engine::RunProgress progress;
    std::function<void()> clearStatus;
    // With --speed: the speed by key length of the same functions, as a
    // section of its own.
    std::optional<KeySpeedOptions> speed;
    // --keys standard: the battery's page, of generated keys in place of
    // `words` (null then).
    bool battery = false;
    // --seeds N and the first seed, as engine::RunOptions takes them.
    std::size_t seeds = 0;
    std::uint64_t seedBase = 0;
};

// True when the command line asks for a report (--report OUT or
// --report=OUT before any "--").
bool wantsReport(int argc, const char* const* argv);

} // namespace hashdemo::cli
