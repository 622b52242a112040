#pragma once
// Which function to use for this file: the functions run, ranked by their
// quality verdicts first and their speed on this file second.
//
// The rule: functions whose every verdict is a pass come first, then those
// with a warn (and no fail), then those with a fail. Within the warn and the
// fail group the more severe come later: more failed tests, then more warns,
// then the lower worst scaled log2 p, then the higher cost ratio. Functions
// equal on all of that go by speed: the median ns per word of the
// clock-free rounds (engine/word_speed.h), in places taken from the
// fastest: the fastest function left and every other one left whose 95 %
// interval overlaps (or touches) the fastest's, and whose median is within
// kMaxTieRatio of its median, share one place and keep the order they were
// run in; the next place starts from the fastest function left after them.
// Measuring each from its place's fastest is transitive where "overlaps"
// between neighbours would not be. Without the quality tests the verdict
// is the collisions test's on the hash values the base run counts.

#include "engine/base_run.h"
#include "engine/word_speed.h"
#include "quality/quality.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::engine {

// A function slower than this many times the fastest one's median does not
// share its place, however wide a noisy machine makes the intervals.
inline constexpr double kMaxTieRatio = 1.25;

// What a function is ranked by: its verdicts as counts and worst figures,
// whatever tests gave them, and its speed.
struct RankInput {
    int failed = 0;
    int warned = 0;
    double worstLog2p = 0; // the smallest scaled log2 p of the verdicts read from a p; 0 for none
    double worstCost = 0;  // the largest cost ratio of the verdicts read from a cost; 0 for none
    // medianNs, and the interval lowNs to highNs (the median alone where
    // they are not finite); a median that is not finite ranks after every
    // finite one.
    WordSpeed speed;

    quality::Verdict tier() const;
};

// One function of a ranking: its index in the inputs and its place, 1 for
// the first; functions that share a place have the same one, and the next
// place counts them all (1, 1, 3).
struct Ranked {
    std::size_t index = 0;
    std::size_t place = 0;
    friend bool operator==(const Ranked&, const Ranked&) = default;
};

// The inputs best first, by the rule above.
std::vector<Ranked> rankPlaces(std::span<const RankInput> inputs);

// The indices of rankPlaces(inputs), in its order.
std::vector<std::size_t> rankOrder(std::span<const RankInput> inputs);

// The worst verdict over the tests of quality::kQualityTests that have one.
quality::Verdict worstVerdict(const quality::QualityResult& q);

// The verdicts of every test of quality::kQualityTests that has one, as the
// ranking reads them; speed left unset.
RankInput verdictInput(const quality::QualityResult& q);
// The same for the base run's one verdict, the collisions test's.
RankInput verdictInput(const quality::CollisionQuality& c);

// Each function's verdicts (its quality's, or without them its collisions
// among distinct words) and wordSpeed.
std::vector<RankInput> rankInputs(std::span<const FunctionResults> results);

// rankPlaces(rankInputs(results)), and its indices alone.
std::vector<Ranked> rankingOf(std::span<const FunctionResults> results);
std::vector<std::size_t> rankFunctions(std::span<const FunctionResults> results);

// The rule in one sentence, for the --help and the report.
const char* rankingRule();

// One plain sentence naming the functions in the first place of a ranking,
// `names` (all of them, a tie named as one), and why they are first: `tier`
// is their verdict, read from every quality test when `withQuality`, else
// from the collisions alone. A function that fails the collisions of a run
// without quality is never recommended. The tool and the report say the
// same.
std::string recommendation(std::span<const std::string> names, quality::Verdict tier,
                           bool withQuality);

// After the recommendation of a function judged across seeds (--seeds):
// " It is seeded; its verdicts hold across N seeds." Empty for any other.
std::string acrossSeedsNote(const quality::QualityResult* q);

} // namespace hashdemo::engine
