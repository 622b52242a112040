// bench_hash: the hash functions as the generator calls them (the
// registry's dispatch and a std::string_view) against a plain loop written
// for each algorithm alone, over the same 1,000,000 generated words; and the
// cost of one generator hash + time pair.
//
//   bench_hash --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//
// After the usual table a summary prints bytes per nanosecond of both forms
// and their time ratio (dispatched / plain; the target is at most 1.05), from
// the medians when there are repetitions. The two forms differ by one call
// per word, a few percent of a short word's hash; where the linker places a
// loop moves it by as much, which is why hash/ aligns its loops. Compare the
// medians of interleaved repetitions, not single runs.

#include "analysis/splitmix64.h"
#include "hash/hash_functions.h"
#include "hash/mxc_hashGene.h"
#include "plain_hashes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------- the words

struct WordList {
    std::string bytes;                   // all words back to back
    std::vector<std::string_view> words; // views into bytes
    std::size_t totalBytes = 0;
};

// A fixed-seed splitmix64, so every run and every machine hashes the same list.
class SplitMix64 : public hashdemo::SplitMix64 {
public:
    using hashdemo::SplitMix64::SplitMix64;
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
};

const WordList& wordList() {
    static const WordList list = [] {
        constexpr std::size_t kWords = 1'000'000;
        WordList w;
        SplitMix64 rng(20240601);
        std::vector<std::size_t> lengths(kWords);
        for (std::size_t& len : lengths) {
            // 3 to 15 bytes, most near 9, as in a dictionary.
            len = 3 + rng.below(7) + rng.below(7);
            w.totalBytes += len;
        }
        w.bytes.reserve(w.totalBytes);
        for (std::size_t len : lengths)
            for (std::size_t i = 0; i < len; ++i)
                w.bytes.push_back(static_cast<char>('a' + rng.below(26)));
        w.words.reserve(kWords);
        std::size_t at = 0;
        for (std::size_t len : lengths) {
            w.words.emplace_back(w.bytes.data() + at, len);
            at += len;
        }
        return w;
    }();
    return list;
}

void setCounters(benchmark::State& state, const WordList& list) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.totalBytes));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.words.size()));
}

// ------------------------------------------------ as the generator calls them

// The generator's own path minus the two clock reads: the code goes through
// hashFunctionFor() and the word is a std::string_view.
void BM_Dispatched(benchmark::State& state, std::int32_t code) {
    const WordList& list = wordList();
    std::int32_t typeCode = code;
    for (auto _ : state) {
        benchmark::DoNotOptimize(typeCode);
        std::uint32_t sum = 0;
        for (std::string_view w : list.words)
            sum += static_cast<std::uint32_t>(hashdemo::hashFunctionFor(typeCode)(w));
        benchmark::DoNotOptimize(sum);
    }
    setCounters(state, list);
}

// ------------------------------------------------------- the plain loops

using namespace plain;

template <class Algo> void BM_Plain(benchmark::State& state) {
    const WordList& list = wordList();
    for (auto _ : state) {
        u32 sum = 0;
        for (std::string_view w : list.words)
            sum += Algo::hash(reinterpret_cast<const unsigned char*>(w.data()), w.size());
        benchmark::DoNotOptimize(sum);
    }
    setCounters(state, list);
}

struct PlainRow {
    std::int32_t code;
    void (*bench)(benchmark::State&);
};
// One row per yardstick of plain_hashes.h, under its function's code.
template <class... Algos>
constexpr std::array<PlainRow, sizeof...(Algos)> plainRows(plain::List<Algos...>) {
    return {{{Algos::code, BM_Plain<Algos>}...}};
}
constexpr auto kPlain = plainRows(plain::All{});

// --------------------------------------------------- the generator's pair

// One hash + time pair as the test run makes it: two clock reads, the code,
// the dispatch and the call, then reading the duration back.
void BM_HashAndTime(benchmark::State& state, std::int32_t code) {
    const WordList& list = wordList();
    mxc_hashGene gen;
    gen.setType(code);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gen.hash(list.words[i]));
        benchmark::DoNotOptimize(gen.time());
        if (++i == list.words.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ClockRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mxc_hashGene::clockMicroseconds());
}

// ------------------------------------------------------------ the summary

// Keeps the console table and adds one line per function: both forms in
// bytes per nanosecond and their time ratio. With repetitions it takes the
// medians.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            // bytes_per_second is a rate; one byte per nanosecond is 1e9 of them.
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                bytesPerNs_[run.run_name.function_name] = it->second.value * 1e-9;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %14s %10s %18s\n", "function", "dispatched B/ns", "plain B/ns",
                    "dispatched/plain");
        for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
            const std::string name = info.name;
            const auto d = bytesPerNs_.find(name + "/dispatched");
            const auto p = bytesPerNs_.find(name + "/plain");
            if (d == bytesPerNs_.end() || p == bytesPerNs_.end())
                continue;
            // Same bytes on both sides, so the time ratio is the inverse rate ratio.
            const double ratio = p->second / d->second;
            std::printf("%-16s %14.3f %10.3f %17.3fx%s\n", info.name, d->second, p->second, ratio,
                        ratio > 1.05 ? "  over 1.05" : "");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> bytesPerNs_;
};

} // namespace

int main(int argc, char** argv) {
    for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
        const std::string name = info.name;
        benchmark::RegisterBenchmark((name + "/dispatched").c_str(), BM_Dispatched, info.code)
            ->Unit(benchmark::kMillisecond);
        for (const PlainRow& row : kPlain)
            if (row.code == info.code)
                benchmark::RegisterBenchmark((name + "/plain").c_str(), row.bench)
                    ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("HashAndTime/Additive", BM_HashAndTime, 1);
    benchmark::RegisterBenchmark("HashAndTime/Orvane", BM_HashAndTime, hashdemo::kBuiltinCode);
    benchmark::RegisterBenchmark("ClockRead", BM_ClockRead);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
