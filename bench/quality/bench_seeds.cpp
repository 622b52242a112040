// The quality tests across seeds against the runs they stand for, on a
// generated 1,000,000-word file, each a whole run of the tool in process:
//
//   taskset -c 0-14 build/release/bench/quality/bench_seeds
//
// BM_Quality        hashdemo-cli -f XXH3 --quality FILE
// BM_Seeds16        hashdemo-cli -f XXH3 --quality --seeds 16 FILE
// BM_SixteenSeeds   hashdemo-cli -f XXH3 --quality --seed S FILE for each of
//                   the 16 seeds --seeds 16 runs under, one after the other
//
// --seeds 16 finds the distinct words and makes the base run once where the
// sixteen runs make them sixteen times; it adds the seed independence test.

#include "bench/cli/tool_rounds.h"
#include "bench/run/word_file.h"

#include "analysis/seeds.h"
#include "cli/batch_command.h"
#include "cli/quality_output.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace hashdemo;

constexpr std::uint64_t kWords = 1'000'000;
constexpr std::size_t kSeeds = 16;

QString wordFile() {
    return QString::fromStdString(bench::generatedWordFile(kWords));
}

QStringList quality() {
    return {QStringLiteral("hashdemo-cli"), QStringLiteral("-f"), QStringLiteral("XXH3"),
            QStringLiteral("--quality")};
}

void BM_Quality(benchmark::State& state) {
    runToolRounds(state, quality() << wordFile());
}

void BM_Seeds16(benchmark::State& state) {
    runToolRounds(state, quality()
                             << QStringLiteral("--seeds") << QString::number(kSeeds) << wordFile());
}

void BM_SixteenSeeds(benchmark::State& state) {
    using namespace hashdemo::cli;
    std::vector<QStringList> runs;
    for (const std::uint64_t seed : seedSeries(kDefaultSeedBase, kSeeds)) {
        runs.push_back(quality() << QStringLiteral("--seed")
                                 << QString::fromStdString(text::seedText(seed)) << wordFile());
    }
    std::size_t written = 0;
    BatchIo io;
    io.out = [&](std::string_view s) { written += s.size(); };
    io.err = [&](std::string_view s) { state.SkipWithError(std::string(s).c_str()); };
    for (auto _ : state) {
        for (const QStringList& arguments : runs) {
            if (runBatch(arguments, io) != kExitOk) {
                return;
            }
        }
    }
    benchmark::DoNotOptimize(written);
}

#define HASHDEMO_BENCH(name)                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0)

HASHDEMO_BENCH(BM_Quality);
HASHDEMO_BENCH(BM_Seeds16);
HASHDEMO_BENCH(BM_SixteenSeeds);

} // namespace

BENCHMARK_MAIN();
