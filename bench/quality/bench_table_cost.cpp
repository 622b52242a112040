// The table cost of one function on the distinct words of a 1,000,000-word
// file (generated once, as bench_quality's) against the base run: the batch
// tool's `hashdemo-cli -f Murmur words.txt`, run in process.
//
//   taskset -c 0-14 build/release/bench/quality/bench_table_cost
//
// BM_BaseRun               the base run alone
// BM_TableCost             the simulated tables (hashing included), the
//                          distinct words taken once
// BM_TableCostVsBaseRun    the two in turns; "ratio" is table cost / base run
// BM_TableCostOneSlot      every word hashed to one slot: the cluster the
//                          union-find must place in linear time
// BM_RealTables            the timed real tables as the engine runs them
//                          (realTableWords(), realTableRounds()), with the
//                          function's and the reference's ns per operation
//                          and the words they took (fewer than all where
//                          the function's inserts ran out of their budget)
// BM_RealTablesVsBaseRun   the two in turns; "ratio" is real tables / base run
//
// The per-function benchmarks take the type code (1 Additive, 7 FNV-1,
// 8 Murmur). The simulations use every core the process may run on.

#include "bench/cli/tool_rounds.h"
#include "bench/rounds.h"
#include "bench/run/word_file.h"

#include "cli/batch_command.h"
#include "quality/quality.h"
#include "quality/table_cost.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace hashdemo;

constexpr std::uint64_t kWords = 1'000'000;

const std::string& wordFile() {
    return bench::generatedWordFile(kWords);
}

// The loaded list and its distinct words, which the table cost takes.
struct Distinct {
    WordList words;
    std::vector<std::string_view> views;
    Distinct() {
        loadWordFile(QString::fromStdString(wordFile()), words);
        views = quality::distinctWords(words);
    }
};

const std::vector<std::string_view>& distinctWords() {
    static const Distinct distinct;
    return distinct.views;
}

QStringList baseRunArguments() {
    return {QStringLiteral("hashdemo-cli"), QStringLiteral("-f"), QStringLiteral("Murmur"),
            QString::fromStdString(wordFile())};
}

// One base run, its output counted and dropped.
void baseRun(benchmark::State& state, const QStringList& arguments) {
    using namespace hashdemo::cli;
    std::size_t written = 0;
    BatchIo io;
    io.out = [&](std::string_view s) { written += s.size(); };
    io.err = [&](std::string_view s) { state.SkipWithError(std::string(s).c_str()); };
    runBatch(arguments, io);
    benchmark::DoNotOptimize(written);
}

void BM_BaseRun(benchmark::State& state) {
    runToolRounds(state, baseRunArguments());
}

void BM_TableCost(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const std::vector<std::string_view>& distinct = distinctWords();
    for (auto _ : state) {
        const quality::TableCost c = quality::analyseTableCost(distinct, fn);
        benchmark::DoNotOptimize(&c);
    }
    state.counters["distinct"] = static_cast<double>(distinct.size());
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_TableCostVsBaseRun(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const std::vector<std::string_view>& distinct = distinctWords();
    const QStringList arguments = baseRunArguments();
    bench::runInTurns(
        state, "base", [&] { baseRun(state, arguments); }, "table_cost",
        [&] {
            const quality::TableCost c = quality::analyseTableCost(distinct, fn);
            benchmark::DoNotOptimize(&c);
        });
}

std::int32_t oneSlot(std::string_view) {
    return 0;
}

void BM_TableCostOneSlot(benchmark::State& state) {
    const std::vector<std::string_view>& distinct = distinctWords();
    for (auto _ : state) {
        const quality::TableCost c = quality::analyseTableCost(distinct, oneSlot);
        benchmark::DoNotOptimize(&c);
    }
}

void BM_RealTables(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const std::vector<std::string_view>& distinct = distinctWords();
    const quality::RealTableWords words = quality::realTableWords(distinct);
    const int rounds = quality::realTableRounds(words.words.size());
    std::vector<quality::RealTableRow> rows;
    for (auto _ : state) {
        rows = quality::timeRealTables(words, fn, rounds);
        benchmark::DoNotOptimize(rows.data());
    }
    const char* names[] = {"flat", "std"};
    for (std::size_t i = 0; i < rows.size() && i < 2; ++i) {
        const std::string n = names[i];
        state.counters[n + "_words"] = static_cast<double>(rows[i].words);
        state.counters[n + "_insert_ns"] = rows[i].insertNs;
        state.counters[n + "_hit_ns"] = rows[i].hitNs;
        state.counters[n + "_miss_ns"] = rows[i].missNs;
        state.counters[n + "_ref_insert_ns"] = rows[i].referenceInsertNs;
        state.counters[n + "_ref_hit_ns"] = rows[i].referenceHitNs;
        state.counters[n + "_ref_miss_ns"] = rows[i].referenceMissNs;
    }
}

void BM_RealTablesVsBaseRun(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const quality::RealTableWords words = quality::realTableWords(distinctWords());
    const int rounds = quality::realTableRounds(words.words.size());
    const QStringList arguments = baseRunArguments();
    bench::runInTurns(
        state, "base", [&] { baseRun(state, arguments); }, "real_tables",
        [&] {
            const auto rows = quality::timeRealTables(words, fn, rounds);
            benchmark::DoNotOptimize(rows.data());
        });
}

#define HASHDEMO_BENCH(name)                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)

HASHDEMO_BENCH(BM_BaseRun);
HASHDEMO_BENCH(BM_TableCost)->Arg(1)->Arg(7)->Arg(8);
HASHDEMO_BENCH(BM_TableCostVsBaseRun)->Arg(1)->Arg(7)->Arg(8);
HASHDEMO_BENCH(BM_TableCostOneSlot);
HASHDEMO_BENCH(BM_RealTablesVsBaseRun)->Arg(8);
BENCHMARK(BM_RealTables)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Arg(8)
    ->Arg(7)
    ->Arg(1);

} // namespace

BENCHMARK_MAIN();
