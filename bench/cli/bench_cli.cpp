// The batch tool on a 1,000,000-word file (about 10 MB, generated once),
// against the least a tool could do with it: read the file, split it and hash
// every word between two clock reads.
//
//   build/release/bench/cli/bench_cli
//
// BM_BareLoop      read + split + hash with two clock reads per word
// BM_ThreeTests    the window's figures through the tool's calls: load,
//                  hash with per-call times, statistics, collisions, timing,
//                  their texts
// BM_ToolRun       the whole tool (text output, discarded): the above plus the
//                  distinct words, their shared hash values and the
//                  throughput rounds
// BM_DistinctWords, BM_Throughput: those two extras alone
//
// Each benchmark takes the type code as its argument (1 Additive, 8 Murmur).

#include "bench/run/word_file.h"

#include "cli/batch_command.h"
#include "cli/batch_run.h"
#include "hash/mxc_hashGene.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace hashdemo;
using namespace hashdemo::cli;

constexpr std::uint64_t kWords = 1'000'000;

// The generated file, removed at exit.
struct Fixture {
    std::string dir = bench::makeTempDir();
    std::string path = dir + "/words.txt";
    Fixture() { bench::writeWordFile(path, kWords); }
    ~Fixture() { bench::removeTree(dir); }
};

const std::string& wordFile() {
    static const Fixture fixture;
    return fixture.path;
}

void BM_BareLoop(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const HashFn fn = hashFunctionFor(code);
    const std::string& path = wordFile();
    for (auto _ : state) {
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
}

void BM_ThreeTests(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const QString path = QString::fromStdString(wordFile());
    for (auto _ : state) {
        WordList words;
        loadWordFile(path, words);
        const HashLists lists = hashWords(words, code);
        const StatResult stat = statTest(lists.hashes);
        const CollResult coll = collTest(lists.hashes);
        const TimeResult time = timeTest(words, lists.times);
        const auto texts = std::make_tuple(statTexts(stat), collTexts(coll), timeTexts(time));
        benchmark::DoNotOptimize(&texts);
    }
}

void BM_ToolRun(benchmark::State& state) {
    const QStringList arguments{QStringLiteral("hashdemo-cli"), QStringLiteral("-f"),
                                QString::number(state.range(0)),
                                QString::fromStdString(wordFile())};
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

void BM_DistinctWords(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile()), words);
    const HashLists lists = hashWords(words, static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(findDistinctWords(words, lists.hashes).sharedKeys);
    }
}

// Beside the timed loop: the distinct words under a hash of their own, then
// the values the function gives to two or more of them.
void BM_DistinctAside(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile()), words);
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const DistinctWords distinct = findDistinctWords(words);
        benchmark::DoNotOptimize(sharedByDistinctWords(words, distinct, fn));
    }
}

void BM_Throughput(benchmark::State& state) {
    WordList words;
    loadWordFile(QString::fromStdString(wordFile()), words);
    const std::vector<std::string_view> views = wordViews(words);
    const HashFn fn = hashFunctionFor(static_cast<std::int32_t>(state.range(0)));
    double mbs = 0;
    for (auto _ : state) {
        mbs = measureThroughput(views, fn);
    }
    state.counters["MB/s"] = mbs;
}

#define HASHDEMO_BENCH(name)                                                                       \
    BENCHMARK(name)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)

HASHDEMO_BENCH(BM_BareLoop);
HASHDEMO_BENCH(BM_ThreeTests);
HASHDEMO_BENCH(BM_ToolRun);
HASHDEMO_BENCH(BM_DistinctWords);
HASHDEMO_BENCH(BM_DistinctAside);
HASHDEMO_BENCH(BM_Throughput);

} // namespace

BENCHMARK_MAIN();
