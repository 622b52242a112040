// bench_key_speed: Google Benchmark's view of what `hashdemo-cli --speed`
// measures, at 4, 16 and 1024 bytes, to check the tool's figures.
//
//   taskset -c 5 bench_key_speed --benchmark_repetitions=10 --benchmark_min_time=0.1
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Per function and length, on the tool's own keys (makeKeyPool), loops
// written here, apart from the tool's:
// - plain: the function's algorithm inlined into a loop over the 1024 keys,
//   one after another (throughput, the hashes XORed together), and in a chain
//   where each key starts at the previous hash & 1023 (latency). The
//   algorithm is the registry's own (hash/hash_algorithms.h; for Orvane a
//   direct call of Qt's qHash), since the figure checked is the tool's
//   measurement of that function;
// - yard: the same loops around the algorithm written out once more
//   (plain_hashes.h), which shows where the registry's code is faster or
//   slower than the simple byte loop (Additive and Murmur are not byte loops);
// - empty: the same loops around a "hash" that reads no byte and returns the
//   key's address hidden from the optimiser, the cheapest of four instances;
// - speed: measureKeySpeed() of the function at that length, in this process.
// After the table a summary sets net = plain - empty beside the tool's figure
// (after its own subtraction), with their ratio, and the same for yard. With
// repetitions it takes the fastest of them on both sides (the tool, too,
// keeps its fastest run): on a shared machine the median mixes in other
// processes' load, the fastest run much less.

#include "hash/hash_algorithms.h"
#include "hash/hash_functions.h"
#include "plain_hashes.h"
#include "run/key_speed.h"

#include <QByteArrayView>
#include <QHashFunctions>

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
constexpr std::size_t kKeys = 1024; // the offsets of the tool's pool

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

// ------------------------------------------------------- the plain loops

// Each Algo has a static hash(bytes, length) returning the 32-bit hash.
template <class Algo> void BM_PlainThroughput(benchmark::State& state, std::size_t length) {
    const auto* base = reinterpret_cast<const unsigned char*>(pool(length).bytes.data());
    for (auto _ : state) {
        std::uint32_t acc = 0;
        for (std::size_t i = 0; i < kKeys; ++i)
            acc ^= Algo::hash(base + i, length);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kKeys});
}

template <class Algo> void BM_PlainLatency(benchmark::State& state, std::size_t length) {
    const auto* base = reinterpret_cast<const unsigned char*>(pool(length).bytes.data());
    std::uint32_t h = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kKeys; ++i)
            h = Algo::hash(base + (h % kKeys), length);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kKeys});
}

// The registry's own algorithm, inlined.
template <std::int32_t (*F)(std::string_view)> struct Registry {
    static std::uint32_t hash(const unsigned char* p, std::size_t n) {
        return static_cast<std::uint32_t>(F(std::string_view(reinterpret_cast<const char*>(p), n)));
    }
};

// Qt's qHash with seed 0, its halves XORed: Orvane, called as Qt ships it.
struct QtHash {
    static std::uint32_t hash(const unsigned char* p, std::size_t n) {
        const std::size_t h =
            qHash(QByteArrayView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)), 0);
        return static_cast<std::uint32_t>(h) ^ static_cast<std::uint32_t>(std::uint64_t{h} >> 32);
    }
};

// Reads no byte: the address, which the empty asm hides, so that the loop is
// neither vectorised nor folded; + N so that no two instances are one.
template <std::uintptr_t N> struct NoBytes {
    static std::uint32_t hash(const unsigned char* p, std::size_t) {
        auto address = reinterpret_cast<std::uintptr_t>(p);
        asm volatile("" : "+r"(address));
        return static_cast<std::uint32_t>(address + N);
    }
};

struct Loops {
    void (*throughput)(benchmark::State&, std::size_t);
    void (*latency)(benchmark::State&, std::size_t);
};
template <class Algo> constexpr Loops kLoops{BM_PlainThroughput<Algo>, BM_PlainLatency<Algo>};

constexpr Loops kEmpty[] = {kLoops<NoBytes<0>>, kLoops<NoBytes<1>>, kLoops<NoBytes<2>>,
                            kLoops<NoBytes<3>>};

using namespace hashdemo::algorithms;
using namespace plain;

// Per registry code: the plain loops and the yardstick's (none for Orvane).
struct PlainRow {
    std::int32_t code;
    Loops plain;
    Loops yard;
};
constexpr PlainRow kPlain[] = {
    {1, kLoops<Registry<additive>>, kLoops<PlainAdditive>},
    {2, kLoops<Registry<rotating>>, kLoops<PlainRotating>},
    {3, kLoops<Registry<oneAtATime>>, kLoops<PlainOneAtATime>},
    {4, kLoops<Registry<bernstein>>, kLoops<PlainBernstein>},
    {5, kLoops<Registry<sdbm>>, kLoops<PlainSdbm>},
    {6, kLoops<Registry<shiftAddXor>>, kLoops<PlainShiftAddXor>},
    {7, kLoops<Registry<fnv>>, kLoops<PlainFnv>},
    {8, kLoops<Registry<murmur>>, kLoops<PlainMurmur>},
    {hashdemo::kBuiltinCode, kLoops<QtHash>, {nullptr, nullptr}},
};

// ------------------------------------------------------ the tool's figures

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
        std::printf("\nns per hash, fastest repetition. plain: Google Benchmark loop, the "
                    "registry's algorithm inlined; empty: the same loop reading no byte;\n"
                    "net: plain - empty; tool: measureKeySpeed() after its subtraction; "
                    "ratio: tool / net; yard: plain_hashes.h's loop - empty, and tool / yard\n");
        std::printf("%-15s %5s |", "", "");
        for (const char* kind : {"throughput", "latency"})
            std::printf(" %-55s |", kind);
        std::printf("\n%-15s %5s |", "function", "bytes");
        for (int kind = 0; kind < 2; ++kind)
            std::printf(" %7s %6s %7s %7s %6s %8s %6s |", "plain", "empty", "net", "tool", "ratio",
                        "yard", "ratio");
        std::printf("\n");
        for (const std::size_t length : kLengths) {
            for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
                const std::string_view f = info.name;
                const std::string speed = caseName(f, length, "speed");
                if (std::isnan(find(caseName(f, length, "plain/throughput"))) &&
                    std::isnan(find(counterName(speed, "throughput_ns"))))
                    continue; // filtered out
                std::printf("%-15s %5zu |", info.name, length);
                for (const char* kind : {"throughput", "latency"}) {
                    const std::string k(kind);
                    const double plain = find(caseName(f, length, "plain/" + k));
                    const double empty = emptyLoop(length, k);
                    const double net = plain - empty;
                    const double yard = find(caseName(f, length, "yard/" + k)) - empty;
                    const double tool = find(counterName(speed, k + "_ns"));
                    std::printf(" %7.2f %6.2f %7.2f %7.2f %6.3f %8.2f %6.3f |", plain, empty, net,
                                tool, tool / net, yard, tool / yard);
                }
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }

private:
    // The cheapest of the empty loops, as the tool takes it.
    double emptyLoop(std::size_t length, const std::string& kind) const {
        double best = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t e = 0; e < std::size(kEmpty); ++e) {
            const double ns =
                find(caseName(counterName("empty", std::to_string(e)), length, "plain/" + kind));
            if (!std::isnan(ns) && !(ns >= best))
                best = ns;
        }
        return best;
    }

    double find(const std::string& name) const {
        const auto it = nsPerHash_.find(name);
        return it == nsPerHash_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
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
    const auto addLoops = [&](std::string_view function, std::size_t length, std::string_view kind,
                              const Loops& loops) {
        if (loops.throughput == nullptr)
            return;
        add(function, length, std::string(kind) + "/throughput", loops.throughput, length);
        add(function, length, std::string(kind) + "/latency", loops.latency, length);
    };
    for (const std::size_t length : kLengths) {
        for (std::size_t e = 0; e < std::size(kEmpty); ++e)
            addLoops(counterName("empty", std::to_string(e)), length, "plain", kEmpty[e]);
        for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
            for (const PlainRow& row : kPlain) {
                if (row.code == info.code) {
                    addLoops(info.name, length, "plain", row.plain);
                    addLoops(info.name, length, "yard", row.yard);
                }
            }
            add(info.name, length, "speed", BM_Speed, info, length)->Iterations(3);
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
