#pragma once
// The quality tests, one row each: the names every output gives a test and
// the figures its verdict comes from. The batch tool's text, JSON and CSV,
// its comparison of all functions, its --help and the report's summary all
// walk this table, so that a test is named and judged in one place.

#include "quality/quality.h"
#include "quality/table_cost.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::quality {

// A test's sub-test with the smallest p (the first of equal ones).
struct WorstSubTest {
    double p = 1;
    double log2p = 0;
};

// A cost and the side of the hash it was read on.
struct SidedCost {
    double cost = 0; // NaN where there is none
    Side side = Side::Low;
};

struct QualityTest {
    const char* key;     // its JSON object's name, the stem of its CSV columns
    const char* heading; // its text section's, after "QUALITY: "
    // Its words in the --help's list of tests; null where an earlier row's
    // words name it too.
    const char* help;
    // A test with a verdict has a column in the CSV, in the comparison of all
    // functions and in the report's summary; a test that only describes has
    // the fields below null.
    const char* column;     // in the comparison of all functions
    const char* pageColumn; // in the report's summary
    Verdict (*verdict)(const QualityResult& q);
    // A verdict read from a significance: its log2 p, and the worst
    // sub-test's p and log2 p for the CSV. Null for a verdict read from a cost.
    double (*log2p)(const QualityResult& q);
    WorstSubTest (*worst)(const QualityResult& q);
    // A verdict read from a cost, with no p behind it: the figure it is read
    // from (NaN where there is none), which the comparison shows under
    // costColumn, the CSV as quality_<key>_<costKey> and the report's summary
    // beside the verdict. Null for a verdict read from a significance.
    double (*cost)(const QualityResult& q) = nullptr;
    const char* costKey = nullptr;
    const char* costColumn = nullptr;
    // A cost read on both sides of the hash: the worse side's figure, which
    // the verdict reads, with its side, for the comparison and the report's
    // summary (the CSV keeps `cost`, under its own key). Null for a test
    // without sides.
    SidedCost (*worseCost)(const QualityResult& q) = nullptr;
    // A test that reads only TestInput: its analysis, which fills the test's
    // own member of the result and no other. analyseQuality() runs every row
    // that has one side by side, so a test added this way needs no line
    // there. Null for the tests that share the sorted hashes and for the
    // avalanche test, which analyseQuality() runs itself.
    void (*analyse)(const TestInput& in, QualityResult& q) = nullptr;
    // A test that runs under some options only (seed independence: under
    // --seeds, for a seeded function): whether it ran for `q`. Null for a
    // test that always runs. Outputs leave a test out where it did not run.
    bool (*ran)(const QualityResult& q) = nullptr;

    bool hasVerdict() const { return verdict != nullptr; }
    bool ranFor(const QualityResult& q) const { return ran == nullptr || ran(q); }
    // A test that runs only under --seeds.
    bool onlyWithSeeds() const { return ran != nullptr; }
    // What the verdict is read from: a p (log2p, worst) or a cost (cost).
    bool hasP() const { return log2p != nullptr; }
};

namespace detail {
template <typename Row> WorstSubTest worstRow(const std::vector<Row>& rows) {
    const Row* worst = nullptr;
    for (const Row& r : rows) {
        if (worst == nullptr || r.log2p < worst->log2p) {
            worst = &r;
        }
    }
    return worst ? WorstSubTest{worst->p, worst->log2p} : WorstSubTest{};
}

// Probes per hit over an ideal hash's, low bits, at the load the verdict
// reads; NaN for a list too short for a probing table.
double lowRatio(const TableCost& table);
// The larger of the two sides' ratios at that load, with its side (the low
// side where they tie); NaN without probing rows.
SidedCost worseRatio(const TableCost& table);

// A test's verdict: across the seeds where `q` holds them, else `own`.
inline Verdict seedsVerdict(const QualityResult& q, std::string_view key, Verdict own) {
    if (q.seeds) {
        if (const SeedTestSummary* t = q.seeds->test(key)) {
            return t->verdict;
        }
    }
    return own;
}

inline double seedIndependenceLog2p(const QualityResult& q) {
    return q.seedIndependence ? q.seedIndependence->log2pScaled : 0;
}
} // namespace detail

// In the order of every output.
inline constexpr std::array kQualityTests = {
    QualityTest{
        .key = "collisions",
        .heading = "COLLISIONS AMONG DISTINCT WORDS (32 BITS)",
        .help = "collisions on 32 bits and on truncated widths",
        .column = "Collisions",
        .pageColumn = "Collisions log2 p",
        .verdict =
            [](const QualityResult& q) {
                return detail::seedsVerdict(q, "collisions", q.collisions.verdict);
            },
        .log2p = [](const QualityResult& q) { return q.collisions.log2p; },
        .worst =
            [](const QualityResult& q) {
                return WorstSubTest{q.collisions.p, q.collisions.log2p};
            },
    },
    QualityTest{
        .key = "widths",
        .heading = "TRUNCATED HASHES (TABLES AT MOST A QUARTER FULL)",
        .help = nullptr,
        .column = "Widths",
        .pageColumn = "Table widths log2 p",
        .verdict =
            [](const QualityResult& q) {
                return detail::seedsVerdict(q, "widths", q.widths.verdict);
            },
        .log2p = [](const QualityResult& q) { return q.widths.log2pScaled; },
        .worst = [](const QualityResult& q) { return detail::worstRow(q.widths.rows); },
    },
    QualityTest{
        .key = "buckets",
        .heading = "BUCKET UNIFORMITY",
        .help = "bucket uniformity",
        .column = "Buckets",
        .pageColumn = "Buckets log2 p",
        .verdict =
            [](const QualityResult& q) {
                return detail::seedsVerdict(q, "buckets", q.buckets.verdict);
            },
        .log2p = [](const QualityResult& q) { return q.buckets.log2pScaled; },
        .worst = [](const QualityResult& q) { return detail::worstRow(q.buckets.rows); },
    },
    QualityTest{
        .key = "avalanche",
        .heading = "AVALANCHE (EACH BIT OF THE FIRST 16 BYTES FLIPPED)",
        .help = "avalanche",
        .column = "Avalanche",
        .pageColumn = "Avalanche log2 p",
        .verdict =
            [](const QualityResult& q) {
                return detail::seedsVerdict(q, "avalanche", q.avalanche.verdict);
            },
        .log2p = [](const QualityResult& q) { return q.avalanche.log2pScaled; },
        .worst =
            [](const QualityResult& q) {
                return WorstSubTest{q.avalanche.worst.p, q.avalanche.worst.log2p};
            },
    },
    QualityTest{
        .key = "consecutive",
        .heading = "NEIGHBOURING WORDS",
        .help = "neighbouring words",
        .column = nullptr,
        .pageColumn = nullptr,
        .verdict = nullptr,
        .log2p = nullptr,
        .worst = nullptr,
        .analyse = [](const TestInput& in,
                      QualityResult& q) { q.consecutive = consecutiveQuality(in); },
    },
    QualityTest{
        .key = "table",
        .heading = "HASH TABLES",
        .help = "the cost of lookups in hash tables",
        .column = "Tables",
        .pageColumn = "Hash tables probes / ideal",
        .verdict =
            [](const QualityResult& q) {
                return detail::seedsVerdict(q, "table", q.table.verdict);
            },
        .log2p = nullptr,
        .worst = nullptr,
        .cost = [](const QualityResult& q) { return detail::lowRatio(q.table); },
        .costKey = "ratio_low_0_75",
        .costColumn = "Probes/ideal",
        .worseCost = [](const QualityResult& q) { return detail::worseRatio(q.table); },
        .analyse = [](const TestInput& in,
                      QualityResult& q) { q.table = tableCostOfHashes(in.hashes); },
    },
    QualityTest{
        .key = "bic",
        .heading = "BIT INDEPENDENCE (PAIRS OF OUTPUT BITS PER INPUT BIT FLIPPED)",
        .help = "bit independence",
        .column = "BIC",
        .pageColumn = "Bit independence log2 p",
        .verdict =
            [](const QualityResult& q) { return detail::seedsVerdict(q, "bic", q.bic.verdict); },
        .log2p = [](const QualityResult& q) { return q.bic.log2pScaled; },
        .worst =
            [](const QualityResult& q) {
                return WorstSubTest{q.bic.worst.p, q.bic.worst.log2p};
            },
        .analyse = [](const TestInput& in, QualityResult& q) { q.bic = bitIndependence(in); },
    },
    QualityTest{
        .key = "seed_independence",
        .heading = "SEED INDEPENDENCE (EACH BIT OF THE SEED FLIPPED)",
        .help = nullptr, // --seeds names it
        .column = "Seed",
        .pageColumn = "Seed independence log2 p",
        .verdict =
            [](const QualityResult& q) {
                return q.seedIndependence ? q.seedIndependence->verdict : Verdict::Pass;
            },
        .log2p = detail::seedIndependenceLog2p,
        .worst =
            [](const QualityResult& q) {
                const double log2p = detail::seedIndependenceLog2p(q);
                return WorstSubTest{std::exp2(log2p), log2p};
            },
        .ran = [](const QualityResult& q) { return q.seedIndependence.has_value(); },
    },
};

// The tests of one seed, `q`, added to the summaries across seeds (in the
// table's order; the seed independence test aside), and the verdicts across
// the seeds taken so far.
void addSeedResult(AcrossSeeds& across, const QualityResult& q, std::uint64_t seed);

// The tests' help words as one list: "a, b and c".
std::string qualityTestsInWords();

} // namespace hashdemo::quality
