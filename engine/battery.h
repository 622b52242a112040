#pragma once
// The battery of generated key sets (--keys standard): every set of
// standardKeySets() in turn, each generated, run through runFunctions with
// the quality tests and released before the next, then per function the
// tests passed of those run, each test that did not pass, and one ranking
// over the battery by the ranking's own rule (rankOrder): its verdicts over
// every set (fails and warns summed, the worst log2 p and cost), then its
// clock-free time per key, each set's weighted by its keys.

#include "engine/engine.h"
#include "quality/verdict.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::engine {

// One set's run, as a word file's would be.
struct BatterySet {
    std::string keys; // the set as --keys takes it, "sparse:16:6"
    FileSummary file; // named "keys " + keys
    std::vector<FunctionResults> functions;
};

// A test with a verdict that did not pass on one set.
struct BatteryFailure {
    std::size_t set = 0;  // index in BatteryResult::sets
    std::size_t test = 0; // index in quality::kQualityTests
    quality::Verdict verdict = quality::Verdict::Fail;
};

struct BatteryFunction {
    FunctionChoice function;
    std::size_t testsRun = 0;    // sets times the tests with a verdict
    std::size_t testsPassed = 0; // of those, the passes
    std::size_t fails = 0;
    std::size_t warns = 0;
    std::vector<BatteryFailure> failures; // warns and fails, set by set, in the table's order
    quality::Verdict worst = quality::Verdict::Pass;
    double nsPerKey = 0; // clock-free median ns per key, each set weighted by its keys
};

struct BatteryResult {
    std::vector<BatterySet> sets;
    std::vector<BatteryFunction> functions; // in the order they were run
    std::vector<std::size_t> ranking;       // indices of `functions`, best first
};

// Everything after the sets' runs: the counts, failures and ranking.
BatteryResult summariseBattery(std::vector<BatterySet> sets,
                               std::span<const FunctionChoice> functions);

// Runs every set of `sets` (KEYSET texts that parseKeySet accepts) for
// every function, with the quality tests; `setDone` after each set, in
// order. `options.quality` is set for every set.
BatteryResult runBattery(std::span<const std::string_view> sets,
                         std::span<const FunctionChoice> functions, RunOptions options = {},
                         const RunProgress& progress = {},
                         const std::function<void(const BatterySet&)>& setDone = {});

} // namespace hashdemo::engine
