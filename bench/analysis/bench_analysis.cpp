// The statistics and collision tests on lists of random 32-bit hashes, each
// beside the plain way of computing the same figures: std::sort of a copy plus
// two passes for the statistics; a flat hash map, and a std::sort of
// (value, position) records, for counting in the order of first occurrence.

#include "analysis/coll_test.h"
#include "analysis/stat_test.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

const std::vector<std::int32_t>& randomHashes(std::int64_t n) {
    static std::map<std::int64_t, std::vector<std::int32_t>> lists;
    std::vector<std::int32_t>& list = lists[n];
    if (list.empty()) {
        std::mt19937 gen(20240601);
        list.resize(static_cast<std::size_t>(n));
        for (std::int32_t& h : list)
            h = static_cast<std::int32_t>(gen());
    }
    return list;
}

struct Counted {
    std::int32_t value;
    std::int32_t count;
};

// What the collision test does with its counts, shared by both baselines.
hashdemo::CollResult scan(const std::vector<Counted>& table) {
    hashdemo::CollResult r;
    for (const Counted& e : table) {
        if (e.count == 1) {
            ++r.unique;
        } else {
            ++r.colliding;
            if (e.count > r.mostCount) {
                r.mostHash = e.value;
                r.mostCount = e.count;
            }
            if (e.count < r.leastCount) {
                r.leastHash = e.value;
                r.leastCount = e.count;
            }
        }
        const auto excess = static_cast<std::uint64_t>(e.count - 1);
        r.chiSquared = static_cast<float>(static_cast<double>(r.chiSquared) +
                                          static_cast<double>(excess * excess));
    }
    r.distinct = static_cast<std::int32_t>(table.size());
    r.rate = r.colliding == 0 ? 0 : r.distinct / r.colliding;
    return r;
}

void BM_StatTest(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::statTest(hashes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The window passes a callback that sees every step; this is what calling it
// costs when it does almost nothing.
void BM_StatTestWithProgress(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    std::int64_t sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::statTest(hashes, [&](std::int32_t v) { sum += v; }));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The window's hand-over to its bar: each step's value stored in an atomic,
// which the step counter writes itself.
void BM_StatTestWithLatest(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    std::atomic<std::int32_t> latest{0};
    const hashdemo::Progress progress = hashdemo::LatestProgress{&latest};
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::statTest(hashes, progress));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StatStdSortBaseline(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state) {
        const double n = static_cast<double>(hashes.size());
        double mean = 0;
        for (const std::int32_t h : hashes)
            mean += static_cast<double>(h) / n;
        std::vector<std::int32_t> sorted = hashes;
        std::sort(sorted.begin(), sorted.end());
        double squares = 0;
        for (const std::int32_t h : hashes) {
            const double d = static_cast<double>(h) - mean;
            squares += d * d;
        }
        benchmark::DoNotOptimize(sorted[sorted.size() / 2]);
        benchmark::DoNotOptimize(std::sqrt(squares / n));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollTest(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::collTest(hashes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The sort on one core and on every core, whatever the list's length, to
// place the point where the test starts to spread it.
void BM_CollTestOneCore(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::collTest(hashes, {}, hashes.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollTestEveryCore(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::collTest(hashes, {}, 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollTestWithProgress(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    std::int64_t sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::collTest(hashes, [&](std::int32_t v) { sum += v; }));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollTestWithLatest(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    std::atomic<std::int32_t> latest{0};
    const hashdemo::Progress progress = hashdemo::LatestProgress{&latest};
    for (auto _ : state)
        benchmark::DoNotOptimize(hashdemo::collTest(hashes, progress));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Value to slot in a list of counts kept in first-occurrence order.
void BM_CollFlatHashMapBaseline(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state) {
        absl::flat_hash_map<std::int32_t, std::int32_t> slot;
        slot.reserve(hashes.size());
        std::vector<Counted> table;
        table.reserve(hashes.size());
        for (const std::int32_t h : hashes) {
            const auto [it, inserted] =
                slot.try_emplace(h, static_cast<std::int32_t>(table.size()));
            if (inserted)
                table.push_back({h, 1});
            else
                ++table[static_cast<std::size_t>(it->second)].count;
        }
        benchmark::DoNotOptimize(scan(table));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// (value, position) records sorted by std::sort; each run of one value starts
// at its first position, which gives the order of the table.
void BM_CollStdSortBaseline(benchmark::State& state) {
    const std::vector<std::int32_t>& hashes = randomHashes(state.range(0));
    for (auto _ : state) {
        const std::size_t n = hashes.size();
        std::vector<std::pair<std::int32_t, std::uint32_t>> records(n);
        for (std::size_t i = 0; i < n; ++i)
            records[i] = {hashes[i], static_cast<std::uint32_t>(i)};
        std::sort(records.begin(), records.end());
        std::vector<std::int32_t> countAt(n, 0);
        for (std::size_t run = 0; run < n;) {
            std::size_t end = run + 1;
            while (end < n && records[end].first == records[run].first)
                ++end;
            countAt[records[run].second] = static_cast<std::int32_t>(end - run);
            run = end;
        }
        std::vector<Counted> table;
        for (std::size_t i = 0; i < n; ++i)
            if (countAt[i] != 0)
                table.push_back({hashes[i], countAt[i]});
        benchmark::DoNotOptimize(scan(table));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StatTest)->Apply(sizes);
BENCHMARK(BM_StatTestWithProgress)->Apply(sizes);
BENCHMARK(BM_StatTestWithLatest)->Apply(sizes);
BENCHMARK(BM_StatStdSortBaseline)->Apply(sizes);
BENCHMARK(BM_CollTest)->Apply(sizes);
BENCHMARK(BM_CollTestOneCore)->Apply(sizes)->Arg(250'000)->UseRealTime();
BENCHMARK(BM_CollTestEveryCore)->Apply(sizes)->Arg(250'000)->UseRealTime();
BENCHMARK(BM_CollTestWithProgress)->Apply(sizes);
BENCHMARK(BM_CollTestWithLatest)->Apply(sizes);
BENCHMARK(BM_CollFlatHashMapBaseline)->Apply(sizes);
BENCHMARK(BM_CollStdSortBaseline)->Apply(sizes);

BENCHMARK_MAIN();
