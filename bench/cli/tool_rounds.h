#pragma once
// The batch tool run in process once per benchmark iteration, its output
// counted and dropped, its first error message ending the benchmark.

#include "cli/batch_command.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>

inline void runToolRounds(benchmark::State& state, const QStringList& arguments) {
    using namespace hashdemo::cli;
    std::size_t written = 0;
    BatchIo io;
    io.out = [&](std::string_view s) { written += s.size(); };
    io.err = [&](std::string_view s) { state.SkipWithError(std::string(s).c_str()); };
    for (auto _ : state) {
        if (runBatch(arguments, io) != kExitOk) {
            break;
        }
    }
    benchmark::DoNotOptimize(written);
}
