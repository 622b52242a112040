/*
 * Orders functions by how well they did in the tests and then by speed, and words the outcome.
 * Results are reduced to inputs of counted verdicts, worst figures and a speed; a severity key
 * sorts these, and inside one severity the fastest function and those tied with it take a place
 * together. The ranking passes indices into the caller's results around, so the results themselves
 * stay where they are.
 */
#include "engine/ranking.h"

#include "quality/test_table.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace hashdemo::engine {

namespace {

int tierRank(quality::Verdict v) {
    switch (v) {
    case quality::Verdict::Pass:
        return 0;
    case quality::Verdict::Warn:
        return 1;
    case quality::Verdict::Fail:
        return 2;
    }
    return 2;
}

// The severity key, smaller first: in the pass group all passes are equal.
auto severity(const RankInput& in) {
    const int tier = tierRank(in.tier());
    if (tier == 0) {
        return std::make_tuple(0, 0, 0, 0.0, 0.0);
    }
    // A NaN would make a key unequal to itself, and rankPlaces() would then find an empty front
    // group.
    const double cost = std::isfinite(in.worstCost) ? in.worstCost : 0.0;
    // Log2 p is negated so that the milder one sorts first: -12 becomes 12 and goes before -30,
    // which becomes 30.
    return std::make_tuple(tier, in.failed, in.warned, -in.worstLog2p, cost);
}

// Finite medians first, each ascending; then the others in run order.
bool faster(double a, double b) {
    // Two medians that are not finite are equal here, which keeps this a valid ordering for
    // std::min_element.
    if (std::isfinite(a) != std::isfinite(b)) {
        return std::isfinite(a);
    }
    return std::isfinite(a) && a < b;
}

double lowOf(const WordSpeed& s) {
    // Without a finite bound the interval shrinks to the median on that side.
    return std::isfinite(s.lowNs) ? s.lowNs : s.medianNs;
}
double highOf(const WordSpeed& s) {
    return std::isfinite(s.highNs) ? s.highNs : s.medianNs;
}

// Whether `other` shares the place of `fastest` (no slower median than
// `other`'s): intervals that overlap or touch, medians within kMaxTieRatio.
bool tiedWith(const WordSpeed& fastest, const WordSpeed& other) {
    // Functions without a finite median tie with each other, and so share the last place of their
    // severity.
    if (!std::isfinite(fastest.medianNs)) {
        return !std::isfinite(other.medianNs);
    }
    // With the ratio of 1.25 that rankingRule() states and a fastest of 10 ns in [9, 11]: 10.8 in
    // [10.5, 12] ties, 12 in [11.5, 13] does not overlap, and 13 in [9, 17] overlaps but lies
    // above 12.5.
    return std::isfinite(other.medianNs) && lowOf(other) <= highOf(fastest) &&
           lowOf(fastest) <= highOf(other) && other.medianNs <= fastest.medianNs * kMaxTieRatio;
}

} // namespace

quality::Verdict RankInput::tier() const {
    return failed > 0   ? quality::Verdict::Fail
           : warned > 0 ? quality::Verdict::Warn
                        : quality::Verdict::Pass;
}

// Ties are measured against the fastest function left, never along a chain: one that overlaps only
// the second of a place starts the next place.
std::vector<Ranked> rankPlaces(std::span<const RankInput> inputs) {
    std::vector<std::size_t> left(inputs.size());
    std::iota(left.begin(), left.end(), std::size_t{0});
    // A stable sort, because equal severities must stay in run order for the steps below.
    std::stable_sort(left.begin(), left.end(), [&](std::size_t a, std::size_t b) {
        return severity(inputs[a]) < severity(inputs[b]);
    });
    std::vector<Ranked> ranked;
    ranked.reserve(inputs.size());
    // `left` holds each severity's functions in run order; take one place at
    // a time from the front group.
    while (!left.empty()) {
        const auto key = severity(inputs[left.front()]);
        const auto groupEnd = std::find_if(
            left.begin(), left.end(), [&](std::size_t i) { return severity(inputs[i]) != key; });
        const auto fastest =
            std::min_element(left.begin(), groupEnd, [&](std::size_t a, std::size_t b) {
                return faster(inputs[a].speed.medianNs, inputs[b].speed.medianNs);
            });
        // Read before the partition, which moves the indices so that `fastest` may then point at
        // another function. The fastest has to tie with itself, or the loop would take nothing and
        // not end; that needs a low bound no higher than the high one and a median that is not
        // negative.
        const WordSpeed base = inputs[*fastest].speed;
        // The place's functions to the front, run order kept on both sides.
        const auto placeEnd = std::stable_partition(
            left.begin(), groupEnd, [&](std::size_t i) { return tiedWith(base, inputs[i].speed); });
        // Counts the functions already placed, not the places: two that share place 1 are followed
        // by place 3.
        const std::size_t place = ranked.size() + 1;
        for (auto it = left.begin(); it != placeEnd; ++it) {
            ranked.push_back({*it, place});
        }
        left.erase(left.begin(), placeEnd);
    }
    return ranked;
}

std::vector<std::size_t> rankOrder(std::span<const RankInput> inputs) {
    std::vector<std::size_t> order;
    for (const Ranked& r : rankPlaces(inputs)) {
        order.push_back(r.index);
    }
    return order;
}

// A pass also when no test with a verdict ran, as nothing is counted then.
quality::Verdict worstVerdict(const quality::QualityResult& q) {
    return verdictInput(q).tier();
}

RankInput verdictInput(const quality::QualityResult& q) {
    RankInput in;
    for (const quality::QualityTest& t : quality::kQualityTests) {
        // Skipped before verdict(), so that a test that did not run counts neither as a pass nor
        // against the function.
        if (!t.hasVerdict() || !t.ranFor(q)) {
            continue;
        }
        const quality::Verdict v = t.verdict(q);
        in.failed += v == quality::Verdict::Fail ? 1 : 0;
        in.warned += v == quality::Verdict::Warn ? 1 : 0;
        if (t.hasP()) {
            // The argument order matters: std::min returns its first argument when the second is
            // NaN, so a NaN p leaves the worst value as it was.
            in.worstLog2p = std::min(in.worstLog2p, t.log2p(q));
        } else if (const double cost = t.worseCost ? t.worseCost(q).cost : t.cost(q);
                   std::isfinite(cost)) {
            // The side the verdict read, where the cost has two.
            in.worstCost = std::max(in.worstCost, cost);
        }
    }
    return in;
}

RankInput verdictInput(const quality::CollisionQuality& c) {
    RankInput in;
    in.failed = c.verdict == quality::Verdict::Fail ? 1 : 0;
    in.warned = c.verdict == quality::Verdict::Warn ? 1 : 0;
    // Caps the figure at 0, and a NaN becomes 0 as well, because it is the second argument.
    in.worstLog2p = std::min(0.0, c.log2p);
    return in;
}

std::vector<RankInput> rankInputs(std::span<const FunctionResults> results) {
    std::vector<RankInput> inputs;
    inputs.reserve(results.size());
    for (const FunctionResults& r : results) {
        // Without the quality tests the collision verdict alone decides the tier, so inputs with
        // and without them weigh different evidence.
        RankInput in = r.quality ? verdictInput(*r.quality) : verdictInput(r.distinctCollisions);
        // Set last because verdictInput() builds a fresh input and fills in no speed.
        in.speed = r.wordSpeed;
        inputs.push_back(in);
    }
    return inputs;
}

std::vector<Ranked> rankingOf(std::span<const FunctionResults> results) {
    const std::vector<RankInput> inputs = rankInputs(results);
    return rankPlaces(inputs);
}

std::vector<std::size_t> rankFunctions(std::span<const FunctionResults> results) {
    const std::vector<RankInput> inputs = rankInputs(results);
    return rankOrder(inputs);
}

// Restates severity(), tiedWith() and rankPlaces() in words; a change to the order of the keys or
// to kMaxTieRatio must be made here too, as the 1.25 is plain text.
const char* rankingRule() {
    return "Functions whose every quality verdict is a pass rank first, then those with a warn, "
           "then those with a fail; within the warn and the fail group, fewer failed tests "
           "first, then fewer warns, then the higher worst scaled log2 p, then the lower cost "
           "ratio of the hash tables. Then by speed on this file: the median ns per word of "
           "rounds of the function's words loop over the file's distinct words, with no clock "
           "read per word, interleaved with the other functions' rounds. The fastest function "
           "left and every other one whose 95 % interval of the median overlaps its own, "
           "within 1.25 times its median, share a place (ranks count places: 1, 1, 3) and keep "
           "the order they were run in. Without --quality the one verdict is the collisions "
           "test's, on the hash values that distinct words share: ranked on collisions and "
           "speed. A function without a seed (see --list-functions) can be flooded with chosen "
           "collisions where the keys come from outside (URLs, user names): there, prefer a "
           "seeded one.";
}

// `names` are the functions that share the first place, and `tier` is their common verdict.
std::string recommendation(std::span<const std::string> names, quality::Verdict tier,
                           bool withQuality) {
    std::string named;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names read "a, b or c", two read "a or b".
        named += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    if (names.size() > 1) {
        named += " (tied within the measurement's spread)";
    }
    const std::string lead = "Recommended for this file: " + named;
    if (!withQuality) {
        const char* basis = " (ranked on collisions and speed; add --quality for every test).";
        switch (tier) {
        case quality::Verdict::Pass:
            return lead + ", the fastest of those that pass the collisions test" + basis;
        case quality::Verdict::Warn:
            return lead + ", the fastest, though every function warns on collisions" + basis;
        case quality::Verdict::Fail:
            // Leaves the switch for the sentence below, which drops `lead`: no name is put forward
            // when all fail the only test.
            break;
        }
        return std::string("No function is recommended for this file: every one fails the "
                           "collisions test") +
               basis;
    }
    switch (tier) {
    case quality::Verdict::Pass:
        return lead + ", the fastest of those that pass every quality test.";
    case quality::Verdict::Warn:
        return lead + ", the fastest of those without a fail; none passes every quality test.";
    case quality::Verdict::Fail:
        break;
    }
    // Unlike the case without quality tests, the names are still given here, with the failure
    // stated.
    return lead + ", the fastest, though every function fails a quality test on it.";
}

std::string acrossSeedsNote(const quality::QualityResult* q) {
    if (q == nullptr || !q->seeds) {
        return {};
    }
    // Starts with a space so that it can follow another sentence directly.
    return " It is seeded; its verdicts hold across " + std::to_string(q->seeds->count) + " seeds.";
}

} // namespace hashdemo::engine
