#pragma once
// The batch tool run in process once per benchmark iteration, its output
// counted and dropped, its first error message ending the benchmark; and the
// base run that every run of the tool makes, through the engine's pieces.

#include "cli/batch_command.h"
#include "engine/base_run.h"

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

// The window's figures as the engine computes them for one function: load,
// hash with per-call times, the statistics and collision tests together,
// the timing test, their texts.
inline void baseRun(const QString& path, std::int32_t code) {
    using namespace hashdemo;
    WordList words;
    loadWordFile(path, words);
    const engine::HashLists lists = engine::hashWords(words, code);
    engine::FunctionResults r;
    engine::runHashTests(r, lists.hashes);
    engine::runTimingTest(r, words, lists.times);
    benchmark::DoNotOptimize(&r);
}
