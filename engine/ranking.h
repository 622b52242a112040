#pragma once
// Which function to use for this file: the functions run, ranked by their
// quality verdicts first and their speed on this file second.
//
// The rule: functions whose every verdict is a pass come first, then those
// with a warn (and no fail), then those with a fail; without the quality
// tests every function is in one tier, ranked by speed alone. Within a tier
// the functions go by mean time per word in buckets taken from the fastest:
// the fastest function left and every other one left within 5 % of its time
// form one bucket, which keeps the order the functions were run in; the next
// bucket starts from the fastest function left after it. (Speeds within 5 %
// of each other comparing equal would not be transitive; measuring each from
// its bucket's fastest is.)

#include "engine/base_run.h"
#include "quality/quality.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::engine {

// Times within this fraction of a bucket's fastest share its place.
inline constexpr double kSpeedTolerance = 0.05;

// What a function is ranked by.
struct RankInput {
    quality::Verdict tier = quality::Verdict::Pass; // its worst verdict
    double nsPerWord = 0; // a time that is not finite ranks after every finite one
};

// The indices of `inputs`, best first, by the rule above.
std::vector<std::size_t> rankOrder(std::span<const RankInput> inputs);

// The worst verdict over the tests of quality::kQualityTests that have one.
quality::Verdict worstVerdict(const quality::QualityResult& q);

// Each function's tier (its worst verdict; Pass for all without quality)
// and meanNsPerWord.
std::vector<RankInput> rankInputs(std::span<const FunctionResults> results);

// rankOrder(rankInputs(results)).
std::vector<std::size_t> rankFunctions(std::span<const FunctionResults> results);

// The rule in one sentence, for the --help and the report.
const char* rankingRule();

// One plain sentence naming the first function of a ranking, `name`, and
// why it is first: `tier` is its worst verdict, nothing when no quality test
// ran. The tool and the report say the same.
std::string recommendation(const std::string& name, std::optional<quality::Verdict> tier);

// After the recommendation of a function judged across seeds (--seeds):
// " It is seeded; its verdicts hold across N seeds." Empty for any other.
std::string acrossSeedsNote(const quality::QualityResult* q);

} // namespace hashdemo::engine
