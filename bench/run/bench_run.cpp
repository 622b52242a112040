// Loading word files of 1 M, 10 M and 100 M words (about 10 MB, 100 MB and
// 1 GB) against the least any loader must do, reading the file whole and
// counting its line feeds; then hash table generation over the 1 M words,
// per hash function. Each file is written when first needed.
//
//   build-run/bench/run/bench_run
//
// The file is read from the page cache after the first iteration, so both
// loading benchmarks measure the code, not the disk.

#include "word_file.h"

#include "run/hash_table.h"
#include "run/word_list.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kWords = 1'000'000;

std::string g_dir;
std::string g_path; // the 1 M-word file
std::uint64_t g_bytes = 0;

struct WordFile {
    std::string path;
    std::uint64_t bytes = 0;
};

// The file of `words` words, written on first use.
const WordFile& wordFile(std::int64_t words) {
    static std::map<std::int64_t, WordFile> files;
    auto [at, added] = files.try_emplace(words);
    if (added) {
        at->second.path = g_dir + "/words" + std::to_string(words) + ".txt";
        at->second.bytes =
            hashdemo::bench::writeWordFile(at->second.path, static_cast<std::uint64_t>(words));
    }
    return at->second;
}

// The baseline: one buffer of the file's size, one read, one memchr scan.
std::size_t readAndCountLineFeeds(const std::string& path) {
    const std::string bytes = hashdemo::bench::readWhole(path);
    if (bytes.empty()) {
        throw std::runtime_error("cannot read " + path);
    }
    const std::size_t used = bytes.size();
    std::size_t count = 0;
    const char* p = bytes.data();
    const char* const last = p + used;
    while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(last - p))) {
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    return count;
}

// The word counts both loading benchmarks run at, each in milliseconds of
// real time, so that the two compare file by file.
void atFileSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Argument: the word count.
void BM_ReadAndCountLineFeeds(benchmark::State& state) {
    const WordFile& file = wordFile(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readAndCountLineFeeds(file.path));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(BM_ReadAndCountLineFeeds)->Apply(atFileSizes);

void BM_LoadWordFile(benchmark::State& state) {
    const WordFile& file = wordFile(state.range(0));
    const QString path = QString::fromStdString(file.path);
    hashdemo::WordList words;
    for (auto _ : state) {
        const hashdemo::LoadResult result = hashdemo::loadWordFile(path, words);
        if (!result.ok || static_cast<std::int64_t>(words.size()) != state.range(0)) {
            state.SkipWithError("the word file did not load");
            break;
        }
        benchmark::DoNotOptimize(words.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(BM_LoadWordFile)->Apply(atFileSizes);

const hashdemo::WordList& loadedWords() {
    static const hashdemo::WordList words = [] {
        hashdemo::WordList list;
        hashdemo::loadWordFile(QString::fromStdString(g_path), list);
        return list;
    }();
    return words;
}

// Wall time per word over all iterations, measured around the loop.
benchmark::Counter nsPerWord(const benchmark::State& state, double nanoseconds, std::size_t words) {
    return benchmark::Counter(
        nanoseconds / (static_cast<double>(state.iterations()) * static_cast<double>(words)));
}

double nowNanoseconds() {
    return std::chrono::duration<double, std::nano>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Walking the index alone: what every consumer of the list pays per word.
void BM_WalkWords(benchmark::State& state) {
    const hashdemo::WordList& words = loadedWords();
    const double start = nowNanoseconds();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string_view word : words) {
            total += word.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["ns_per_word"] = nsPerWord(state, nowNanoseconds() - start, words.size());
}
BENCHMARK(BM_WalkWords)->Unit(benchmark::kMillisecond);

// Argument: the hash type code. Every call reads the clock twice, which is
// most of the cost for the short words here.
void BM_GenerateHashes(benchmark::State& state) {
    const hashdemo::WordList& words = loadedWords();
    mxc_hashGene gen;
    gen.setType(static_cast<std::int32_t>(state.range(0)));
    std::vector<std::int32_t> hashes;
    std::vector<float> times;
    std::int32_t last = 0;
    const double start = nowNanoseconds();
    for (auto _ : state) {
        hashdemo::generateHashes(words, gen, hashes, times,
                                 [&last](std::int32_t value) { last = value; });
        benchmark::DoNotOptimize(hashes.data());
        benchmark::DoNotOptimize(last);
    }
    state.counters["ns_per_word"] = nsPerWord(state, nowNanoseconds() - start, words.size());
}
BENCHMARK(BM_GenerateHashes)->DenseRange(1, 8)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    g_dir = hashdemo::bench::makeTempDir();
    g_path = wordFile(kWords).path;
    g_bytes = wordFile(kWords).bytes;
    std::printf("word file: %llu words, %llu bytes\n", static_cast<unsigned long long>(kWords),
                static_cast<unsigned long long>(g_bytes));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hashdemo::bench::removeTree(g_dir);
    return 0;
}
