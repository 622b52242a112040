// The quality tests on a 1,000,000-word file (about 10 MB, generated once)
// against the base run that every run of the window or the tool makes.
//
//   taskset -c 0-14 build/release/bench/quality/bench_quality
//
// BM_BaseRun        load, hash with per-call times, statistics and collisions
//                   together, timing and their texts, through the engine (as
//                   bench_cli's BM_ThreeTests)
// BM_Quality        the whole quality analysis of one function: the
//                   distinct words of the loaded list, then the five tests
// BM_QualityTests   the five tests alone, the distinct words taken once
// BM_DistinctWords  the distinct words alone
// BM_ToolAll, BM_ToolAllQuality
//                   hashdemo-cli -f all [--quality], text output discarded
//
// The per-function benchmarks take the type code (1 Additive, 7 FNV-1,
// 8 Murmur). The quality tests use every core the process may run on.

#include "bench/cli/tool_rounds.h"
#include "bench/run/word_file.h"

#include "cli/batch_command.h"
#include "quality/quality.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hashdemo;

constexpr std::uint64_t kWords = 1'000'000;

const std::string& wordFile() {
    return bench::generatedWordFile(kWords);
}

const WordList& loadedWords() {
    static const WordList words = [] {
        WordList w;
        loadWordFile(QString::fromStdString(wordFile()), w);
        return w;
    }();
    return words;
}

void BM_BaseRun(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const QString path = QString::fromStdString(wordFile());
    for (auto _ : state) {
        baseRun(path, code);
    }
}

void BM_Quality(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const WordList& words = loadedWords();
    for (auto _ : state) {
        const std::vector<std::string_view> distinct = quality::distinctWords(words);
        const quality::QualityResult r = quality::analyseQuality(distinct, fn);
        benchmark::DoNotOptimize(&r);
    }
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_QualityTests(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const std::vector<std::string_view> distinct = quality::distinctWords(loadedWords());
    for (auto _ : state) {
        const quality::QualityResult r = quality::analyseQuality(distinct, fn);
        benchmark::DoNotOptimize(&r);
    }
    state.counters["distinct"] = static_cast<double>(distinct.size());
}

void BM_DistinctWords(benchmark::State& state) {
    const WordList& words = loadedWords();
    for (auto _ : state) {
        const std::vector<std::string_view> distinct = quality::distinctWords(words);
        benchmark::DoNotOptimize(distinct.data());
    }
}

void toolRun(benchmark::State& state, bool withQuality) {
    QStringList arguments{QStringLiteral("hashdemo-cli"), QStringLiteral("-f"),
                          QStringLiteral("all"), QString::fromStdString(wordFile())};
    if (withQuality) {
        arguments << QStringLiteral("--quality");
    }
    runToolRounds(state, arguments);
}

void BM_ToolAll(benchmark::State& state) {
    toolRun(state, false);
}

void BM_ToolAllQuality(benchmark::State& state) {
    toolRun(state, true);
}

#define HASHDEMO_BENCH(name)                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)

HASHDEMO_BENCH(BM_BaseRun)->Arg(1)->Arg(7)->Arg(8);
HASHDEMO_BENCH(BM_Quality)->Arg(1)->Arg(7)->Arg(8);
HASHDEMO_BENCH(BM_QualityTests)->Arg(1)->Arg(7)->Arg(8);
HASHDEMO_BENCH(BM_DistinctWords);
HASHDEMO_BENCH(BM_ToolAll);
HASHDEMO_BENCH(BM_ToolAllQuality);

} // namespace

BENCHMARK_MAIN();
