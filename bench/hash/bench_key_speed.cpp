// bench_key_speed: Google Benchmark's view of what `hashdemo-cli --speed`
// measures, at 4, 16 and 1024 bytes, to check the tool's figures.
//
//   taskset -c 11 bench_key_speed --benchmark_repetitions=10 --benchmark_min_time=0.1
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Per function and length, on the tool's own keys (makeKeyPool):
// - loop: the registry function over the 1024 keys, one after another
//   (throughput), and in a chain where each key starts at the previous hash
//   & 1023 (latency), the results summed or chained into a value kept from
//   the optimiser;
// - empty: the same loops around each of the tool's functions that read no
//   byte, the cheapest of them counting;
// - plain: the algorithm written out again, inlined into the loop
//   (throughput only; bench_hash's plain loops at one length).
// After the table a summary sets loop - empty (the tool subtracts the same
// overhead) beside the figures measureKeySpeed() gives in this process, with
// their ratio. With repetitions it takes the fastest of them on both sides
// (the tool, too, keeps its fastest run): on a shared machine the median
// mixes in other processes' load, the fastest run much less.

#include "hash/hash_functions.h"
#include "plain_hashes.h"
#include "run/key_speed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kLengths[] = {4, 16, 1024};

// "function/length/kind". (Built by appending: GCC 12 at -O3 warns wrongly
// about "literal" + std::string.)
std::string caseName(std::string_view function, std::size_t length, std::string_view kind) {
    std::string name(function);
    name += '/';
    name += std::to_string(length);
    name += '/';
    name += kind;
    return name;
}

const char* const kSpeedCounters[4] = {"throughput_ns", "throughput_raw_ns", "latency_ns",
                                       "latency_raw_ns"};

// "case/counter", for the figures a case reports in its counters.
std::string counterName(std::string_view caseName, std::string_view counter) {
    std::string name(caseName);
    name += '/';
    name += counter;
    return name;
}

const hashdemo::KeyPool& pool(std::size_t length) {
    static std::map<std::size_t, hashdemo::KeyPool> pools;
    auto it = pools.find(length);
    if (it == pools.end())
        it = pools.emplace(length, hashdemo::makeKeyPool(length)).first;
    return it->second;
}

void BM_Throughput(benchmark::State& state, hashdemo::HashFn fn, std::size_t length) {
    // The pool's address and the length in locals: the call may not change them.
    const char* base = pool(length).bytes.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < hashdemo::kKeyOffsets; ++i)
            sum += static_cast<std::uint32_t>(fn(std::string_view(base + i, length)));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{hashdemo::kKeyOffsets});
}

void BM_Latency(benchmark::State& state, hashdemo::HashFn fn, std::size_t length) {
    const char* base = pool(length).bytes.data();
    std::uint32_t h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn);
        for (std::size_t i = 0; i < hashdemo::kKeyOffsets; ++i)
            h = static_cast<std::uint32_t>(
                fn(std::string_view(base + (h & (hashdemo::kKeyOffsets - 1)), length)));
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{hashdemo::kKeyOffsets});
}

// The tool's own measurement of one function at one length, as a case of
// its own, so that it takes turns with the loops above.
void BM_Speed(benchmark::State& state, hashdemo::HashFunctionInfo info, std::size_t length) {
    hashdemo::KeySpeedOptions options;
    options.lengths = {length};
    // The fastest of the iterations, as the tool keeps the fastest run; raw
    // is before the overhead is subtracted.
    double best[4];
    std::fill(std::begin(best), std::end(best), std::numeric_limits<double>::infinity());
    for (auto _ : state) {
        const hashdemo::KeySpeedResult r = hashdemo::measureKeySpeed({&info, 1}, options);
        const hashdemo::KeySpeedCell& c = r.functions.front().cells.front();
        const double figures[4] = {c.throughput.nsPerHash,
                                   c.throughput.nsPerHash + c.throughput.overheadNs,
                                   c.latency.nsPerHash, c.latency.nsPerHash + c.latency.overheadNs};
        for (int i = 0; i < 4; ++i)
            best[i] = std::min(best[i], figures[i]);
    }
    for (int i = 0; i < 4; ++i)
        state.counters[kSpeedCounters[i]] = best[i];
}

// ------------------------------------------------------- the plain loops

using namespace plain;

template <class Algo> void BM_Plain(benchmark::State& state, std::size_t length) {
    const hashdemo::KeyPool& keys = pool(length);
    for (auto _ : state) {
        for (std::size_t i = 0; i < hashdemo::kKeyOffsets; ++i) {
            const std::string_view k = keys.key(i);
            benchmark::DoNotOptimize(
                Algo::hash(reinterpret_cast<const unsigned char*>(k.data()), k.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{hashdemo::kKeyOffsets});
}

struct PlainRow {
    std::int32_t code;
    void (*bench)(benchmark::State&, std::size_t);
};
constexpr PlainRow kPlain[] = {
    {1, BM_Plain<PlainAdditive>},  {2, BM_Plain<PlainRotating>}, {3, BM_Plain<PlainOneAtATime>},
    {4, BM_Plain<PlainBernstein>}, {5, BM_Plain<PlainSdbm>},     {6, BM_Plain<PlainShiftAddXor>},
    {7, BM_Plain<PlainFnv>},       {8, BM_Plain<PlainMurmur>},
};

// ------------------------------------------------------------ the summary

// Keeps the console table; remembers ns per hash of every case, the fastest
// repetition when there are several, for the comparison at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const std::string& name = run.run_name.function_name;
            // Rates: the highest is the fastest; times: the lowest.
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end() && rate->second.value > 0 &&
                (single || (aggregate && run.aggregate_name == "max")))
                nsPerHash_[name] = 1e9 / rate->second.value;
            for (const char* kind : kSpeedCounters) {
                const auto it = run.counters.find(kind);
                if (it != run.counters.end() &&
                    (single || (aggregate && run.aggregate_name == "min")))
                    nsPerHash_[counterName(name, kind)] = it->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nns per hash. loop: Google Benchmark; speed: measureKeySpeed() before the "
                    "overhead is subtracted;\nnet: loop - empty loop, and speed after the "
                    "subtraction; ratio: speed / Google Benchmark\n");
        std::printf("%-15s %5s %7s | %-39s | %-39s\n", "", "", "", "throughput", "latency");
        std::printf("%-15s %5s %7s |", "function", "bytes", "plain");
        for (int kind = 0; kind < 2; ++kind)
            std::printf(" %7s %7s %6s %7s %7s %6s |", "loop", "speed", "ratio", "net", "speed",
                        "ratio");
        std::printf("\n");
        for (const std::size_t length : kLengths) {
            for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
                const std::string_view f = info.name;
                const std::string speed = caseName(f, length, "speed");
                if (std::isnan(find(caseName(f, length, "throughput"))) &&
                    std::isnan(find(counterName(speed, "throughput_ns"))))
                    continue; // filtered out
                std::printf("%-15s %5zu %7.2f |", info.name, length,
                            find(caseName(f, length, "plain")));
                for (const char* kind : {"throughput", "latency"}) {
                    const double loop = find(caseName(f, length, kind));
                    const double net = loop - emptyLoop(length, kind);
                    const std::string k(kind);
                    const double raw = find(counterName(speed, k + "_raw_ns"));
                    const double tool = find(counterName(speed, k + "_ns"));
                    std::printf(" %7.2f %7.2f %6.3f %7.2f %7.2f %6.3f |", loop, raw, raw / loop,
                                net, tool, tool / net);
                }
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }

private:
    // The cheapest of the empty functions, as the tool takes it.
    double emptyLoop(std::size_t length, std::string_view kind) const {
        double best = 0.0 / 0.0;
        for (std::size_t e = 0; e < hashdemo::noByteHashes().size(); ++e) {
            const double ns = find(caseName(counterName("empty", std::to_string(e)), length, kind));
            if (!std::isnan(ns) && !(ns >= best))
                best = ns;
        }
        return best;
    }

    double find(const std::string& name) const {
        const auto it = nsPerHash_.find(name);
        return it == nsPerHash_.end() ? 0.0 / 0.0 : it->second;
    }

    std::map<std::string, double> nsPerHash_;
};

} // namespace

double lowest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
double highest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

int main(int argc, char** argv) {
    std::vector<benchmark::internal::Benchmark*> cases;
    const auto add = [&](std::string_view function, std::size_t length, std::string_view kind,
                         auto&&... args) {
        cases.push_back(
            benchmark::RegisterBenchmark(caseName(function, length, kind).c_str(), args...));
        return cases.back();
    };
    for (const std::size_t length : kLengths) {
        const auto empties = hashdemo::noByteHashes();
        for (std::size_t e = 0; e < empties.size(); ++e) {
            const std::string name = counterName("empty", std::to_string(e));
            add(name, length, "throughput", BM_Throughput, empties[e], length);
            add(name, length, "latency", BM_Latency, empties[e], length);
        }
        for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
            add(info.name, length, "throughput", BM_Throughput, info.fn, length);
            add(info.name, length, "latency", BM_Latency, info.fn, length);
            add(info.name, length, "speed", BM_Speed, info, length)->Iterations(3);
            for (const PlainRow& row : kPlain)
                if (row.code == info.code)
                    add(info.name, length, "plain", row.bench, length);
        }
    }
    for (benchmark::internal::Benchmark* c : cases)
        c->ComputeStatistics("min", lowest)->ComputeStatistics("max", highest);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
