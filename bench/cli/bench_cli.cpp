// The batch tool on 1,000,000- and 10,000,000-word files (about 10 and 100
// MB, generated once each), against the least a tool could do with them:
// read the file, split it and hash every word between two clock reads.
//
//   build/release/bench/cli/bench_cli
//
// BM_BareLoop      read + split + hash with two clock reads per word
// BM_ThreeTests    the window's figures through the engine's calls: load,
//                  hash with per-call times, statistics and collisions
//                  together, timing, their texts
// BM_ToolRun       the whole tool (text output, discarded): the above plus the
//                  distinct words, their shared hash values and the
//                  throughput rounds
// BM_ToolVsBareLoop the two taking turns, so that a busy machine slows both
//                  alike: "ratio" is the median of the rounds' ratios
// BM_DistinctWords, BM_DistinctAside, BM_Throughput: the extras alone
// BM_Stages        every stage of the tool's run alone, one after another, as
//                  ns per word each ("load_ns", "hash_ns", ...): 10 M against
//                  1 M shows whether any stage grows faster than the list
//
// Each benchmark takes the type code (1 Additive, 8 Murmur) and the word
// count as its arguments; ns_per_word gives the growth from 1 M to 10 M.

#include "bench/cli/tool_rounds.h"
#include "bench/rounds.h"
#include "bench/run/word_file.h"

#include "cli/batch_command.h"
#include "engine/base_run.h"
#include "engine/throughput.h"
#include "hash/mxc_hashGene.h"
#include "run/distinct_words.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace hashdemo;
using namespace hashdemo::cli;
using namespace hashdemo::engine;

// The generated files, one per word count, removed at exit.
struct Fixture {
    std::string dir = bench::makeTempDir();
    std::map<std::int64_t, std::string> paths;
    ~Fixture() { bench::removeTree(dir); }
};

const std::string& wordFile(std::int64_t words) {
    static Fixture fixture;
    auto [at, added] = fixture.paths.try_emplace(words);
    if (added) {
        at->second = fixture.dir + "/words" + std::to_string(words) + ".txt";
        bench::writeWordFile(at->second, static_cast<std::uint64_t>(words));
    }
    return at->second;
}
const std::string& wordFile(const benchmark::State& state) {
    return wordFile(state.range(1));
}

// Seconds per word, shown with an SI prefix (85n is 85 ns a word).
void setTimePerWord(benchmark::State& state) {
    state.counters["per_word"] = benchmark::Counter(static_cast<double>(state.range(1)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Read, split and hash with two clock reads per word: the floor.
void bareLoop(const std::string& path, HashFn fn) {
    const std::string bytes = hashdemo::bench::readWhole(path);
    std::vector<std::int32_t> hashes;
    std::vector<float> times;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lf == nullptr) {
            lf = end;
        }
        if (lf != p) {
            const double start = mxc_hashGene::clockMicroseconds();
            const std::int32_t h = fn(std::string_view(p, lf - p));
            const double stop = mxc_hashGene::clockMicroseconds();
            hashes.push_back(h);
            times.push_back(static_cast<float>(stop - start));
        }
        p = lf + 1;
    }
    benchmark::DoNotOptimize(hashes.data());
    benchmark::DoNotOptimize(times.data());
}

void BM_BareLoop(benchmark::State& state) {
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    const std::string& path = wordFile(state);
    for (auto _ : state) {
        bareLoop(path, fn);
    }
    setTimePerWord(state);
}

void BM_ThreeTests(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const QString path = QString::fromStdString(wordFile(state));
    for (auto _ : state) {
        baseRun(path, code);
    }
    setTimePerWord(state);
}

QStringList toolArguments(const benchmark::State& state) {
    return {QStringLiteral("hashdemo-cli"), QStringLiteral("-f"), QString::number(state.range(0)),
            QString::fromStdString(wordFile(state))};
}

void BM_ToolRun(benchmark::State& state) {
    const QStringList arguments = toolArguments(state);
    runToolRounds(state, arguments);
    setTimePerWord(state);
}

// One round runs both, in turns first; the time is that of both.
void BM_ToolVsBareLoop(benchmark::State& state) {
    const QStringList arguments = toolArguments(state);
    const std::string& path = wordFile(state);
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    BatchIo io;
    io.out = [](std::string_view) {};
    io.err = [&](std::string_view s) { state.SkipWithError(std::string(s).c_str()); };
    // target: ratio <= 1.5
    hashdemo::bench::runInTurns(
        state, "bare", [&] { bareLoop(path, fn); }, "tool", [&] { runBatch(arguments, io); });
}

void BM_DistinctWords(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile(state)), words);
    const HashLists lists = hashWords(words, static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(findDistinctWords(words, lists.hashes).sharedKeys);
    }
    setTimePerWord(state);
}

// Beside the timed loop: the distinct words under a hash of their own, then
// the values the function gives to two or more of them.
void BM_DistinctAside(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile(state)), words);
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const DistinctWords distinct = findDistinctWords(words);
        benchmark::DoNotOptimize(sharedByDistinctWords(words, distinct, fn));
    }
    setTimePerWord(state);
}

void BM_Throughput(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile(state)), words);
    const std::vector<std::string_view> views = wordViews(words);
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    double mbs = 0;
    for (auto _ : state) {
        mbs = measureThroughput(views, fn);
    }
    state.counters["MB/s"] = mbs;
}

// Each stage in turn on a fresh word list, as the tool runs them (the
// distinct words and the throughput rounds beside the timed loop there), so
// that the ns per word of one stage at 1 M and at 10 M words compare.
void BM_Stages(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const HashFn fn = hashFunctionFor(code);
    const QString path = QString::fromStdString(wordFile(state));
    using Clock = std::chrono::steady_clock;
    constexpr const char* kStages[] = {"load", "hash",     "stat",      "coll",
                                       "time", "distinct", "throughput"};
    constexpr std::size_t kCount = std::size(kStages);
    std::vector<std::vector<double>> ns(kCount);
    for (auto _ : state) {
        std::size_t stage = 0;
        Clock::time_point mark = Clock::now();
        const auto lap = [&] {
            const Clock::time_point now = Clock::now();
            ns[stage++].push_back(std::chrono::duration<double, std::nano>(now - mark).count());
            mark = now;
        };
        WordList words;
        loadWordFile(path, words);
        lap();
        const HashLists lists = hashWords(words, code);
        lap();
        benchmark::DoNotOptimize(statTest(lists.hashes));
        lap();
        benchmark::DoNotOptimize(collTest(lists.hashes));
        lap();
        benchmark::DoNotOptimize(timeTest(words, lists.times));
        lap();
        const DistinctWords distinct = findDistinctWords(words);
        benchmark::DoNotOptimize(sharedByDistinctWords(words, distinct, fn));
        lap();
        benchmark::DoNotOptimize(measureThroughput(words, fn));
        lap();
    }
    const double count = static_cast<double>(state.range(1));
    for (std::size_t i = 0; i < kCount; ++i)
        state.counters[std::string(kStages[i]) + "_ns"] = hashdemo::bench::median(ns[i]) / count;
}

// Type codes 1 (Additive) and 8 (Murmur), at 1 M and 10 M words.
#define HASHDEMO_BENCH(name)                                                                       \
    BENCHMARK(name)                                                                                \
        ->ArgsProduct({{1, 8}, {1'000'000, 10'000'000}})                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()                                                                            \
        ->MinTime(2.0)

HASHDEMO_BENCH(BM_BareLoop);
HASHDEMO_BENCH(BM_ThreeTests);
HASHDEMO_BENCH(BM_ToolRun);
// More rounds for the ratios, whose 10 M rounds take two seconds each.
HASHDEMO_BENCH(BM_ToolVsBareLoop)->MinTime(8.0);
HASHDEMO_BENCH(BM_DistinctWords);
HASHDEMO_BENCH(BM_DistinctAside);
HASHDEMO_BENCH(BM_Throughput);
HASHDEMO_BENCH(BM_Stages)->MinTime(8.0);

} // namespace

BENCHMARK_MAIN();
