#pragma once
// What the benchmarks that set a run beside its floor share: the median of
// their rounds, and the rounds themselves, run in turns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace hashdemo::bench {

// The median, taken properly for an even count (the mean of the middle two):
// the 10 M-word cases run only a few rounds, and with two of them the upper
// middle is simply the slower round.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One benchmark iteration runs both, the two taking turns at going first, so
// that neither always finds the caches and the allocator as the other left
// them, and a busy spell of the machine slows both alike. Sets the counters
// "<floorName>_ms" and "<runName>_ms" (means per round) and "ratio", the
// median of the rounds' run / floor.
template <class Floor, class Run>
void runInTurns(benchmark::State& state, const std::string& floorName, Floor floor,
                const std::string& runName, Run run) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto& f) {
        const auto start = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    double floorTotal = 0;
    double runTotal = 0;
    bool runFirst = false;
    for (auto _ : state) {
        double floorMs = 0;
        double runMs = 0;
        if (runFirst) {
            runMs = timed(run);
            floorMs = timed(floor);
        } else {
            floorMs = timed(floor);
            runMs = timed(run);
        }
        runFirst = !runFirst;
        floorTotal += floorMs;
        runTotal += runMs;
        ratios.push_back(runMs / floorMs);
    }
    const double rounds = static_cast<double>(ratios.size());
    state.counters[floorName + "_ms"] = floorTotal / rounds;
    state.counters[runName + "_ms"] = runTotal / rounds;
    state.counters["ratio"] = median(ratios);
}

} // namespace hashdemo::bench
