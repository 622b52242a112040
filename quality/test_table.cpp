/*
 * Turns the rows of kQualityTests into results: cost ratios for the hash table test, running
 * summaries over several seeds, and a list of test names in words. addSeedResult() is called once
 * per seed and builds on what earlier calls left in the same AcrossSeeds.
 */
#include "quality/test_table.h"

#include <limits>

namespace hashdemo::quality {

double detail::lowRatio(const TableCost& table) {
    const ProbingRow* row = table.lowRow(kCostLoad);
    return row ? row->ratioSuccessful : std::numeric_limits<double>::quiet_NaN();
}

SidedCost detail::worseRatio(const TableCost& table) {
    SidedCost worse{std::numeric_limits<double>::quiet_NaN(), Side::Low};
    for (const ProbingRow& row : table.probing) {
        // The negated comparison is true against the initial NaN, so the first matching row
        // replaces it; later an equal ratio keeps the earlier row.
        if (row.target == kCostLoad && !(row.ratioSuccessful <= worse.cost)) {
            worse = {row.ratioSuccessful, row.side};
        }
    }
    return worse;
}

void addSeedResult(AcrossSeeds& across, const QualityResult& q, std::uint64_t seed) {
    if (across.tests.empty()) {
        for (const QualityTest& t : kQualityTests) {
            if (t.hasVerdict() && !t.onlyWithSeeds()) {
                across.tests.push_back({t.key});
            }
        }
    }
    // Counted before the loop, which needs this seed included: 1 marks the first seed, and the
    // verdict divides over the count.
    ++across.count;
    std::size_t at = 0;
    for (const QualityTest& t : kQualityTests) {
        if (!t.hasVerdict() || t.onlyWithSeeds()) {
            continue;
        }
        // Summaries are matched by position, so this loop must skip exactly the rows the filling
        // loop skips.
        SeedTestSummary& s = across.tests[at++];
        // If q.seeds were set, this could return the verdict across seeds instead of this seed's
        // own.
        const Verdict v = t.verdict(q);
        s.failedSeeds += v == Verdict::Fail ? 1 : 0;
        s.warnedSeeds += v == Verdict::Warn ? 1 : 0;
        // The worst: the smallest log2 p, or for a cost the largest cost.
        const double figure = t.hasP() ? t.log2p(q) : t.cost(q);
        const bool worse = across.count == 1 || (t.hasP() ? figure < s.worst : figure > s.worst);
        if (worse) {
            s.worst = figure;
            s.worstSeed = seed;
        }
        s.verdict = verdictAcrossSeeds(s.failedSeeds, s.warnedSeeds,
                                       static_cast<std::int64_t>(across.count));
    }
}

std::string qualityTestsInWords() {
    std::vector<const char*> names;
    for (const QualityTest& t : kQualityTests) {
        if (t.help != nullptr) {
            names.push_back(t.help);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            list += i + 1 == names.size() ? " and " : ", ";
        }
        list += names[i];
    }
    return list;
}

} // namespace hashdemo::quality
