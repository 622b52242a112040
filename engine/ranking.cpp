#include "engine/ranking.h"

#include "quality/test_table.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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

// Finite times first, each ascending; then the others in run order.
bool faster(double a, double b) {
    if (std::isfinite(a) != std::isfinite(b)) {
        return std::isfinite(a);
    }
    return std::isfinite(a) && a < b;
}

} // namespace

std::vector<std::size_t> rankOrder(std::span<const RankInput> inputs) {
    std::vector<std::size_t> left(inputs.size());
    std::iota(left.begin(), left.end(), std::size_t{0});
    std::stable_sort(left.begin(), left.end(), [&](std::size_t a, std::size_t b) {
        return tierRank(inputs[a].tier) < tierRank(inputs[b].tier);
    });
    std::vector<std::size_t> order;
    order.reserve(inputs.size());
    // `left` holds each tier's functions in run order; take one bucket at a
    // time from the front tier.
    while (!left.empty()) {
        const int tier = tierRank(inputs[left.front()].tier);
        const auto tierEnd = std::find_if(left.begin(), left.end(), [&](std::size_t i) {
            return tierRank(inputs[i].tier) != tier;
        });
        const auto fastest =
            std::min_element(left.begin(), tierEnd, [&](std::size_t a, std::size_t b) {
                return faster(inputs[a].nsPerWord, inputs[b].nsPerWord);
            });
        const double base = inputs[*fastest].nsPerWord;
        const auto inBucket = [&](std::size_t i) {
            const double t = inputs[i].nsPerWord;
            return std::isfinite(base) ? std::isfinite(t) && t <= base * (1 + kSpeedTolerance)
                                       : !std::isfinite(t);
        };
        // The bucket to the front, run order kept on both sides.
        const auto bucketEnd = std::stable_partition(left.begin(), tierEnd, inBucket);
        order.insert(order.end(), left.begin(), bucketEnd);
        left.erase(left.begin(), bucketEnd);
    }
    return order;
}

quality::Verdict worstVerdict(const quality::QualityResult& q) {
    quality::Verdict worst = quality::Verdict::Pass;
    for (const quality::QualityTest& t : quality::kQualityTests) {
        if (t.hasVerdict() && tierRank(t.verdict(q)) > tierRank(worst)) {
            worst = t.verdict(q);
        }
    }
    return worst;
}

std::vector<RankInput> rankInputs(std::span<const FunctionResults> results) {
    std::vector<RankInput> inputs;
    inputs.reserve(results.size());
    for (const FunctionResults& r : results) {
        inputs.push_back(
            {r.quality ? worstVerdict(*r.quality) : quality::Verdict::Pass, r.meanNsPerWord});
    }
    return inputs;
}

std::vector<std::size_t> rankFunctions(std::span<const FunctionResults> results) {
    const std::vector<RankInput> inputs = rankInputs(results);
    return rankOrder(inputs);
}

const char* rankingRule() {
    return "Functions whose every quality verdict is a pass rank first, then those with a warn, "
           "then those with a fail (without --quality, by speed alone); within each, by mean time "
           "per word on this file, fastest first, where the fastest function left and every other "
           "one within 5 % of its time share a place and keep the order they were run in. A "
           "function "
           "without a seed (see --list-functions) can be flooded with chosen collisions where the "
           "keys come from outside (URLs, user names): there, prefer a seeded one.";
}

std::string recommendation(const std::string& name, std::optional<quality::Verdict> tier) {
    const std::string lead = "Recommended for this file: " + name;
    if (!tier) {
        return lead +
               ", the fastest on it (ranked by speed alone: no test verdicts were asked for).";
    }
    switch (*tier) {
    case quality::Verdict::Pass:
        return lead + ", the fastest of the functions that pass every quality test.";
    case quality::Verdict::Warn:
        return lead + ", the fastest of the functions without a fail; none passes every quality "
                      "test.";
    case quality::Verdict::Fail:
        break;
    }
    return lead + ", the fastest, though every function fails a quality test on it.";
}

std::string acrossSeedsNote(const quality::QualityResult* q) {
    if (q == nullptr || !q->seeds) {
        return {};
    }
    return " It is seeded; its verdicts hold across " + std::to_string(q->seeds->count) + " seeds.";
}

} // namespace hashdemo::engine
