// The bit independence test against the avalanche test it shares its sample
// with, on the distinct words of a 100,000-word file (generated once, as
// bench_quality's, or the file HASHDEMO_BIC_WORDS names, e.g. a dictionary):
// the two flip the same bits of the same words, so their times differ by
// what the pairs cost.
//
//   taskset -c 0-14 build/release/bench/quality/bench_bic
//   HASHDEMO_BIC_WORDS=/usr/share/dict/words build/release/bench/quality/bench_bic
//
// BM_Avalanche/F      the avalanche test of function F alone
// BM_Bic/F            the bit independence test alone (the hashes of the
//                     distinct words taken once, as analyseQuality() hands
//                     them over)
// BM_BicVsAvalanche/F the two in turns; "ratio" is bit independence /
//                     avalanche
//
// Both use every core the process may run on.

#include "bench/rounds.h"
#include "bench/run/word_file.h"

#include "hash/hash_functions.h"
#include "quality/analyses.h"
#include "quality/quality.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace hashdemo;

constexpr std::uint64_t kWords = 100'000;

struct Sample {
    WordList words;
    std::vector<std::string_view> views;
    Sample() {
        const char* file = std::getenv("HASHDEMO_BIC_WORDS");
        const std::string path =
            file != nullptr && *file != '\0' ? std::string(file) : bench::generatedWordFile(kWords);
        loadWordFile(QString::fromStdString(path), words);
        views = quality::distinctWords(words);
    }
};

const Sample& sample() {
    static const Sample s;
    return s;
}

std::vector<std::uint32_t> hashesOf(const std::vector<std::string_view>& views, HashFn fn) {
    std::vector<std::uint32_t> hashes(views.size());
    const WordsHasher hasher(fn);
    hasher(views.data(), views.size(), hashes.data());
    return hashes;
}

void avalanche(const quality::DistinctList& distinct, HashFn fn) {
    const quality::AvalancheQuality a =
        quality::detail::avalancheQuality(distinct, fn, [](double) {});
    benchmark::DoNotOptimize(&a);
}

void bic(const quality::TestInput& in) {
    const quality::BicQuality b = quality::bitIndependence(in);
    benchmark::DoNotOptimize(&b);
}

void BM_Avalanche(benchmark::State& state, HashFn fn) {
    const quality::DistinctList distinct(sample().views);
    for (auto _ : state) {
        avalanche(distinct, fn);
    }
    state.counters["words"] = static_cast<double>(quality::flippedWords(distinct.size()));
}

void BM_Bic(benchmark::State& state, HashFn fn) {
    const quality::DistinctList distinct(sample().views);
    const std::vector<std::uint32_t> hashes = hashesOf(sample().views, fn);
    const quality::TestInput in{distinct, hashes, fn};
    for (auto _ : state) {
        bic(in);
    }
    state.counters["words"] = static_cast<double>(quality::flippedWords(distinct.size()));
}

void BM_BicVsAvalanche(benchmark::State& state, HashFn fn) {
    const quality::DistinctList distinct(sample().views);
    const std::vector<std::uint32_t> hashes = hashesOf(sample().views, fn);
    const quality::TestInput in{distinct, hashes, fn};
    bench::runInTurns(
        state, "avalanche", [&] { avalanche(distinct, fn); }, "bic", [&] { bic(in); });
}

// The window's Murmur, a well mixed library function of each speed, and
// the linear CRC.
const char* const kFunctions[] = {"Murmur", "XXH3", "SipHash-2-4", "CRC-32"};

const bool kRegistered = [] {
    for (const char* name : kFunctions) {
        const HashFunctionInfo* row = hashFunctionNamed(name);
        if (row == nullptr) {
            continue;
        }
        const HashFn fn = row->fn;
        for (const auto& [stem, bench] :
             {std::pair{"BM_Avalanche/", &BM_Avalanche}, std::pair{"BM_Bic/", &BM_Bic},
              std::pair{"BM_BicVsAvalanche/", &BM_BicVsAvalanche}}) {
            benchmark::RegisterBenchmark((std::string(stem) + name).c_str(), bench, fn)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
