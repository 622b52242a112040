// bench_key_speed: Google Benchmark's view of what `hashdemo-cli --speed`
// measures, at 4, 16 and 1024 bytes, to check the tool's figures.
//
//   taskset -c 5 bench_key_speed --benchmark_repetitions=10 --benchmark_min_time=0.1
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Per function and length, on the tool's own keys (makeKeyPool), loops
// written here, apart from the tool's:
// - plain: the function's algorithm inlined into a loop over the keys, the
//   i-th at offset i mod 1024 (throughput, the hashes XORed together), or the
//   i-th at (the previous hash + i) mod 1024 (latency). The algorithm is the
//   registry's own (hash/hash_algorithms.h; for Orvane a direct call of Qt's
//   qHash), as the figure checked is the tool's measurement of that function;
// - yard: the same loops around the algorithm written out once more
//   (plain_hashes.h), which shows where the registry's code is faster or
//   slower than the simple byte loop (Additive and Murmur are not byte loops);
// - empty: the same loops around a "hash" that reads no byte and returns the
//   key's address hidden from the optimiser, the cheapest of four instances;
// - row: the tool's own loops of the registry row (KeyLoops), timed here;
// - speed: measureKeySpeed() of the function at that length, in this process.
// Each loop case reports, besides its rate, its fastest iteration (a few
// hundred microseconds, like one of the tool's runs). The summary sets
// net = plain - empty beside the tool's figure (after its own subtraction),
// with their ratio, from the fastest iterations and from the rates; of the
// repetitions it takes the fastest on both sides (the tool, too, keeps its
// fastest run): on a shared machine the mean mixes in other processes' load,
// the fastest stretch much less.

#include "hash/hash_algorithms.h"
#include "hash/hash_functions.h"
#include "plain_hashes.h"
#include "run/key_speed.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// The fastest iteration of a loop case, ns per key.
const char* const kFastest = "fastest_ns";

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

// The two loops as the tool runs them, written out here once more: `count`
// keys, the i-th at offset i mod 1024 (throughput, the hashes XORed
// together), or the i-th at (the previous hash + i) mod 1024 (latency). Each
// Algo has a static hash(bytes, length) returning the 32-bit hash, inlined
// into the loop.
// Out of line and called with values hidden from the optimiser, so that the
// loop is compiled as a loop over any length and count, and on a 64-byte
// boundary, as the tool's is (hash/key_loops.h).
template <class Algo>
[[gnu::noinline, gnu::aligned(64)]] std::uint32_t
plainIndependent(const unsigned char* base, std::size_t length, std::uint64_t count) {
    std::uint32_t acc = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        acc ^= Algo::hash(base + i % kKeys, length);
    return acc;
}

template <class Algo>
[[gnu::noinline, gnu::aligned(64)]] std::uint32_t
plainChained(const unsigned char* base, std::size_t length, std::uint64_t count) {
    std::uint32_t h = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        h = Algo::hash(base + (h + i) % kKeys, length);
    return h;
}

// Keys per iteration of Google Benchmark's loop: every offset at least once,
// and about as long as one of the tool's runs (some 0.1 to 1 ms), so that
// the call and the clock weigh nothing.
std::uint64_t keysPerIteration(std::size_t length) {
    return kKeys * std::max<std::uint64_t>(1, 256 / length);
}

// Runs `loop` over the keys of one length. Besides Google Benchmark's rate
// (the mean of a repetition), the fastest iteration per key ("fastest_ns"),
// the statistic the tool reports: on a core that other processes' compilers
// share, a mean over 0.1 s takes in their time slices and the caches they
// leave behind, the fastest stretch of a few hundred microseconds much less.
template <class Loop>
void timeLoop(benchmark::State& state, const Loop& loop, const char* base, std::size_t length) {
    std::uint64_t count = keysPerIteration(length);
    double fastest = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(count);
        const auto start = std::chrono::steady_clock::now();
        const std::uint32_t result = loop(base, length, count);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        fastest = std::min(fastest, std::chrono::duration<double, std::nano>(stop - start).count() /
                                        static_cast<double>(count));
    }
    state.counters[kFastest] = fastest;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

template <std::uint32_t (*Loop)(const unsigned char*, std::size_t, std::uint64_t)>
void BM_PlainLoop(benchmark::State& state, std::size_t length) {
    const auto plainLoop = [](const char* base, std::size_t n, std::uint64_t count) {
        return Loop(reinterpret_cast<const unsigned char*>(base), n, count);
    };
    timeLoop(state, plainLoop, pool(length).storage.get(), length);
}

// The tool's own loop of a registry row (KeyLoops), timed the same way: the
// same code as the tool's figure, so that a difference between this and plain
// is where the code sits, one between this and the tool's is the timing.
void BM_RowLoop(benchmark::State& state, hashdemo::KeyLoop loop, std::size_t length) {
    benchmark::DoNotOptimize(loop);
    timeLoop(state, loop, pool(length).storage.get(), length);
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
template <class Algo>
constexpr Loops kLoops{BM_PlainLoop<plainIndependent<Algo>>, BM_PlainLoop<plainChained<Algo>>};

constexpr Loops kEmpty[] = {kLoops<NoBytes<0>>, kLoops<NoBytes<1>>, kLoops<NoBytes<2>>,
                            kLoops<NoBytes<3>>};

using namespace hashdemo::algorithms;
using namespace plain;

// The plain loops of every own code, the registry's body for it inlined
// (kBodies[i] is code kFirstOwnCode + i).
template <std::size_t... I>
constexpr std::array<Loops, sizeof...(I)> ownLoops(std::index_sequence<I...>) {
    return {{kLoops<Registry<kBodies[I]>>...}};
}
constexpr auto kOwnLoops = ownLoops(std::make_index_sequence<std::size(kBodies)>{});

// The plain loops of a registry code: its body, or for Orvane Qt's qHash.
Loops plainLoopsOf(std::int32_t code) {
    if (!hashdemo::isOwnCode(code))
        return kLoops<QtHash>;
    return kOwnLoops[static_cast<std::size_t>(code - hashdemo::kFirstOwnCode)];
}

// The yardstick's loops of a registry code (plain_hashes.h); none for
// Orvane, or for a function without a yardstick.
struct YardRow {
    std::int32_t code;
    Loops yard;
};
template <class... Algos>
constexpr std::array<YardRow, sizeof...(Algos)> yardRows(plain::List<Algos...>) {
    return {{{Algos::code, kLoops<Algos>}...}};
}
constexpr auto kYard = yardRows(plain::All{});

Loops yardLoopsOf(std::int32_t code) {
    for (const YardRow& row : kYard)
        if (row.code == code)
            return row.yard;
    return {nullptr, nullptr};
}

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
            const auto fastest = run.counters.find(kFastest);
            if (fastest != run.counters.end() &&
                (single || (aggregate && run.aggregate_name == "min")))
                nsPerHash_[counterName(name, kFastest)] = fastest->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nns per hash; of the repetitions the fastest.\n"
            "plain: the fastest iteration of the Google Benchmark loop, the registry's algorithm "
            "inlined; empty: the same loop reading no byte;\n"
            "net: plain - empty; tool: measureKeySpeed() after its subtraction; ratio: tool / "
            "net;\n"
            "rate: the same from Google Benchmark's rate (a repetition's mean) instead of the "
            "fastest iteration;\n"
            "yard: plain_hashes.h's loop - empty; row raw / tool raw: the tool's own loop timed "
            "here / by the tool, before the subtraction\n");
        for (const char* kind : {"throughput", "latency"})
            table(kind);
        std::fflush(stdout);
    }

private:
    void table(const std::string& kind) const {
        std::printf("\n%-15s %5s | %7s %6s %7s %7s %6s | %7s %6s | %7s %6s | %7s %7s\n",
                    kind.c_str(), "bytes", "plain", "empty", "net", "tool", "ratio", "rate",
                    "ratio", "yard", "ratio", "row raw", "tool raw");
        for (const std::size_t length : kLengths) {
            for (const hashdemo::HashFunctionInfo& info : hashdemo::hashFunctions()) {
                const std::string_view f = info.name;
                const std::string speed = caseName(f, length, "speed");
                const std::string plainCase = caseName(f, length, "plain/" + kind);
                if (std::isnan(find(counterName(plainCase, kFastest))) &&
                    std::isnan(find(counterName(speed, kind + "_ns"))))
                    continue; // filtered out
                const double empty = emptyLoop(length, kind, true);
                const double net = find(counterName(plainCase, kFastest)) - empty;
                const double rateNet = find(plainCase) - emptyLoop(length, kind, false);
                const double yard =
                    find(counterName(caseName(f, length, "yard/" + kind), kFastest)) - empty;
                const double row = find(counterName(caseName(f, length, "row/" + kind), kFastest));
                const double tool = find(counterName(speed, kind + "_ns"));
                const double toolRaw = find(counterName(speed, kind + "_raw_ns"));
                std::printf("%-15s %5zu | %7.2f %6.2f %7.2f %7.2f %6.3f | %7.2f %6.3f | %7.2f "
                            "%6.3f | %7.2f %7.2f\n",
                            info.name, length, net + empty, empty, net, tool, tool / net, rateNet,
                            tool / rateNet, yard, tool / yard, row, toolRaw);
            }
        }
    }

    // The cheapest of the empty loops, as the tool takes it: of their
    // fastest iterations, or of their rates.
    double emptyLoop(std::size_t length, const std::string& kind, bool fastest) const {
        double best = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t e = 0; e < std::size(kEmpty); ++e) {
            const std::string name =
                caseName(counterName("empty", std::to_string(e)), length, "plain/" + kind);
            const double ns = find(fastest ? counterName(name, kFastest) : name);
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
            addLoops(info.name, length, "plain", plainLoopsOf(info.code));
            addLoops(info.name, length, "yard", yardLoopsOf(info.code));
            add(info.name, length, "row/throughput", BM_RowLoop, info.keyLoops.independent, length);
            add(info.name, length, "row/latency", BM_RowLoop, info.keyLoops.chained, length);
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
