#pragma once
// Hash quality on the user's own words: how far one function's results are
// from what an ideal 32-bit hash would give on the same distinct words, with
// p-values and a verdict per test. Everything is deterministic: the same
// words give the same figures, bit for bit, on any number of threads. Each
// test's names and the figures its verdict comes from: quality/test_table.h.

#include "analysis/progress.h"
#include "hash/hash_functions.h"
#include "quality/distinct_list.h"
#include "quality/verdict.h"
#include "run/word_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::quality {

// Which end of the hash a truncated width keeps: the low k bits (h mod 2^k,
// what power-of-two tables use) or the high k bits.
enum class Side { Low, High };
// "low", "high".
const char* sideName(Side s);

// The distinct words of a list by byte content, first occurrence kept, in
// list order. The same for every function, so taken once per file.
std::vector<std::string_view> distinctWords(const WordList& words);

// What a test that needs no other test's parts reads: the distinct words,
// their hashes (as unsigned) in list order, and the function. Such a test
// is a function of this alone, named by its row of kQualityTests
// (quality/test_table.h), which analyseQuality() runs beside the others.
struct TestInput {
    const DistinctList& distinct;
    std::span<const std::uint32_t> hashes;
    HashFn fn = nullptr;
};

// 1. Collisions among the distinct words over the full 32 bits.

// The groups a result keeps, and the words it keeps of each: enough to show
// what collides, while a weak function can put every word in one group.
inline constexpr std::size_t kMaxCollisionGroups = 10;
inline constexpr std::size_t kMaxGroupWords = 100;

// Distinct words that share one hash value.
struct CollisionGroup {
    std::int64_t size = 0;          // how many distinct words share the value
    std::vector<std::string> words; // the first kMaxGroupWords of them, in list order

    friend bool operator==(const CollisionGroup&, const CollisionGroup&) = default;
};

struct CollisionQuality {
    std::int64_t observed = 0; // m - distinct hash values
    double expected = 0;       // for an ideal hash: m - N(1 - (1 - 1/N)^m), N = 2^32
    double p = 1;     // P(X >= observed), X ~ Poisson(expected); 1 when observed <= expected
    double log2p = 0; // log2 of p, finite where p underflows a double
    Verdict verdict = Verdict::Pass;
    // The kMaxCollisionGroups largest groups, largest first, groups of one
    // size in the order of their first word.
    std::vector<CollisionGroup> groups;
    std::int64_t groupsTotal = 0; // every hash value shared by two or more distinct words

    friend bool operator==(const CollisionQuality&, const CollisionQuality&) = default;
};

// The test's figures for `observed`, m minus the distinct hash values of m
// distinct words: expected, p, log2 p and verdict, no groups. The test's own
// figures come from here, and so does the verdict of a run without the
// quality tests on the count its base run makes.
CollisionQuality collisionFigures(std::size_t m, std::int64_t observed);

// 2. Truncated hashes: what a table of 2^bits slots sees.
struct WidthRow {
    int bits = 0;
    Side side = Side::Low;
    std::int64_t observed = 0;
    double expected = 0;
    double p = 1;
    double log2p = 0;

    friend bool operator==(const WidthRow&, const WidthRow&) = default;
};

struct WidthQuality {
    // Every width k in 8..32 with 2^k >= 4m, low side rows then high side
    // rows, each in ascending k.
    std::vector<WidthRow> rows;
    std::optional<std::size_t> worstLow;  // index into rows of the smallest p, low side
    std::optional<std::size_t> worstHigh; // the same for the high side
    double log2pScaled = 0;               // log2(1 - (1 - p_min)^T), T = rows.size()
    Verdict verdict = Verdict::Pass;

    friend bool operator==(const WidthQuality&, const WidthQuality&) = default;
};

// 3. Bucket uniformity: chi-squared of the bucket counts of k bits.
struct BucketRow {
    int bits = 0;
    Side side = Side::Low;
    double chi2 = 0;
    std::int64_t df = 0; // 2^bits - 1
    double p = 1;        // upper tail of chi-squared(df)
    double log2p = 0;
    std::int64_t largest = 0; // the fullest bucket's count

    friend bool operator==(const BucketRow&, const BucketRow&) = default;
};

struct BucketQuality {
    // Every k in 1..20 with m / 2^k >= 5, low side rows then high side rows.
    std::vector<BucketRow> rows;
    std::optional<std::size_t> worstLow;
    std::optional<std::size_t> worstHigh;
    double log2pScaled = 0;
    Verdict verdict = Verdict::Pass;

    friend bool operator==(const BucketQuality&, const BucketQuality&) = default;
};

// 4. Avalanche: each bit of a word's first 16 bytes flipped in turn.
struct AvalancheCell {
    std::int64_t trials = 0; // words long enough to have this input bit
    std::int64_t flips = 0;  // of those, how often the output bit changed

    friend bool operator==(const AvalancheCell&, const AvalancheCell&) = default;
};

inline constexpr int kAvalancheInputBits = 128;
inline constexpr int kAvalancheOutputBits = 32;

struct AvalancheWorst {
    int inputBit = 0; // byte * 8 + bit
    int outputBit = 0;
    double bias = 0; // |2f/n - 1|
    double p = 1;    // two-sided binomial test of f against n/2
    double log2p = 0;

    friend bool operator==(const AvalancheWorst&, const AvalancheWorst&) = default;
};

struct AvalancheQuality {
    // words flipped: all distinct words up to 100,000, else evenly spaced,
    // less those longer than kAvalancheLongestWord (quality/avalanche.h)
    std::size_t words = 0;
    // kAvalancheInputBits x kAvalancheOutputBits, row-major by input bit.
    std::vector<AvalancheCell> cells;
    // Rows up to the longest input bit any word has (<= 128).
    int inputRows = 0;
    AvalancheWorst worst;
    double meanBias = 0; // over cells with trials > 0
    double rmsBias = 0;
    double outputBitsPerFlip = 0; // ideal 16
    double log2pScaled = 0;       // T = cells with trials > 0
    Verdict verdict = Verdict::Pass;

    const AvalancheCell& cell(int inputBit, int outputBit) const {
        return cells[static_cast<std::size_t>(inputBit) * kAvalancheOutputBits +
                     static_cast<std::size_t>(outputBit)];
    }
    // |2f/n - 1|; 0 for a cell without a trial.
    double bias(int inputBit, int outputBit) const;

    friend bool operator==(const AvalancheQuality&, const AvalancheQuality&) = default;
};

// The avalanche test's sample, which the bit independence test flips too:
// every distinct word while there are at most kFlippedWords, else that many
// evenly spaced ones, the s-th being distinct word floor(s m / kFlippedWords).
inline constexpr std::size_t kFlippedWords = 100'000;
inline std::size_t flippedWords(std::size_t m) {
    return m < kFlippedWords ? m : kFlippedWords;
}
inline std::size_t flippedWord(std::size_t s, std::size_t m) {
    // In 64 bits: s < 10^5 and m < 2^32.
    return m <= kFlippedWords ? s : static_cast<std::size_t>(std::uint64_t{s} * m / kFlippedWords);
}

// 5. Neighbouring distinct words: descriptive figures, no verdict.
struct ConsecutivePair {
    std::int64_t input = 0; // differing bits, the shorter word padded with zero bytes
    int output = 0;         // popcount(h_i ^ h_(i+1))

    friend bool operator==(const ConsecutivePair&, const ConsecutivePair&) = default;
};

struct ConsecutiveQuality {
    double averageInputBits = 0;   // bits per word
    double averageOutputBits = 0;  // bits per hash
    ConsecutivePair largestInput;  // first such pair in list order
    ConsecutivePair smallestInput; // first such pair in list order

    friend bool operator==(const ConsecutiveQuality&, const ConsecutiveQuality&) = default;
};

// Each distinct word against the next in list order.
ConsecutiveQuality consecutiveQuality(const TestInput& in);

// 6. Hash tables: what a lookup costs in tables indexed by the hash
// (quality/table_cost.h), against what an ideal hash costs at the same load.

// The loads of the linear-probing rows. A row's table is the largest of 2^k
// slots that the distinct words fill to at least the target, and it holds
// the first ceil(target * 2^k) distinct words in list order: its load is
// the target to within one word. Binary fractions, so that target * 2^k is
// exact.
inline constexpr std::array<double, 3> kLoadTargets = {0.5, 0.75, 0.875};

// Fewer distinct words give no linear-probing row: a handful of keys in 32
// slots says nothing about clusters.
inline constexpr std::size_t kMinProbingWords = 16;

// One linear-probing table: a side and a load target.
struct ProbingRow {
    Side side = Side::Low;
    double target = 0;           // the load target, one of kLoadTargets
    int bits = 0;                // k: the largest with target * 2^k <= m
    std::size_t words = 0;       // n = ceil(target * 2^k): the first n distinct words
    double load = 0;             // a = n / 2^k
    double successful = 0;       // mean probes of a lookup that hits: probes / n
    double unsuccessful = 0;     // mean probes of a lookup that misses, over the 2^k start slots
    std::int64_t longest = 0;    // the most probes of any hit
    std::int64_t longestRun = 0; // the most taken slots in a row (wrapping)
    // Knuth's figures for an ideal hash: (1 + 1/(1 - a)) / 2 and
    // (1 + 1/(1 - a)^2) / 2.
    double expectedSuccessful = 0;
    double expectedUnsuccessful = 0;
    double ratioSuccessful = 0; // observed / expected
    double ratioUnsuccessful = 0;

    friend bool operator==(const ProbingRow&, const ProbingRow&) = default;
};

// The probing curve: loads j / kCurveSteps for j = 1 to kCurveLast (0.05 to
// 0.95), from one pass of inserts into the largest table of 2^k slots that
// the distinct words fill to at least 0.95, each side its own pass.
inline constexpr int kCurveSteps = 20;
inline constexpr int kCurveLast = 19;

// One load of the curve: the first n = ceil(j * 2^k / kCurveSteps) distinct
// words inserted. Loads that round to the same n give one point.
struct CurvePoint {
    std::size_t words = 0; // n
    double load = 0;       // n / 2^k
    double hitLow = 0;     // mean probes per hit, low bits
    double hitHigh = 0;
    double missLow = 0; // mean probes per miss over the 2^k start slots, low bits
    double missHigh = 0;
    double expectedHit = 0; // Knuth's figures at the same load
    double expectedMiss = 0;

    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// One separate-chaining table of 2^k buckets, k the smallest with m / 2^k <= 1.
struct ChainingRow {
    Side side = Side::Low;
    int bits = 0;
    double load = 0; // m / 2^k
    // Mean position of a word in its chain, 1 for the head:
    // 1 + sum over buckets of B(B - 1)/2, divided by m.
    double successful = 0;
    double expectedSuccessful = 0; // 1 + (m - 1) / 2^(k+1)
    std::int64_t longest = 0;      // the longest chain
    double empty = 0;              // share of empty buckets
    double expectedEmpty = 0;      // (1 - 2^-k)^m

    friend bool operator==(const ChainingRow&, const ChainingRow&) = default;
};

struct TableCost {
    std::size_t distinctWords = 0; // m
    // Low side rows then high side rows, each in the order of kLoadTargets;
    // none for fewer than kMinProbingWords words. Never two rows of one side
    // for the same table and words.
    std::vector<ProbingRow> probing;
    // The low side row, then the high side row; none for no word.
    std::vector<ChainingRow> chaining;
    // In ascending load; none where there are no probing rows.
    std::vector<CurvePoint> curve;
    int curveBits = 0; // the curve's k
    // costVerdict() of the larger ratioSuccessful of the two sides' rows of
    // target kCostLoad. A cost, not a significance: no p-value behind it.
    Verdict verdict = Verdict::Pass;

    // The low side's row at `target`, if there is one.
    const ProbingRow* lowRow(double target) const;

    friend bool operator==(const TableCost&, const TableCost&) = default;
};

// 7. Across seeds (--seeds): a seeded function's tests under many seeds.
// An ideal hash fails a test at one seed with a probability of about
// 2^kFailLog2p by the verdict rule, and warns or fails with about
// 2^kWarnLog2p; a test fails across seeds when its number of failed seeds
// is improbable at that rate (the binomial upper tail at most 2^kFailLog2p),
// and warns when its number of warned or failed seeds is improbable at the
// warn rate (tail at most 2^kWarnLog2p). One unlucky seed in many passes.
Verdict verdictAcrossSeeds(std::int64_t failedSeeds, std::int64_t warnedSeeds, std::int64_t seeds);

struct SeedTestSummary {
    std::string key;                 // the test's key in kQualityTests
    Verdict verdict = Verdict::Pass; // across the seeds
    std::int64_t failedSeeds = 0;
    std::int64_t warnedSeeds = 0; // seeds whose verdict is a warn
    // The smallest scaled log2 p of any seed and that seed (the first of
    // equal ones); for a test judged by a cost, its largest cost instead.
    double worst = 0;
    std::uint64_t worstSeed = 0;

    friend bool operator==(const SeedTestSummary&, const SeedTestSummary&) = default;
};

struct AcrossSeeds {
    std::size_t count = 0;  // N
    std::uint64_t base = 0; // the first seed; the others come from SplitMix64 from it
    // One per test with a verdict, in the order of kQualityTests (the seed
    // independence test aside: it reads every seed at once).
    std::vector<SeedTestSummary> tests;

    // The summary of the test whose key is `key`; nullptr without one.
    const SeedTestSummary* test(std::string_view key) const;

    friend bool operator==(const AcrossSeeds&, const AcrossSeeds&) = default;
};

// 8. Seed independence (--seeds, seeded functions): whether the seed changes
// the hash of a word, and every bit of it, on a sample of the distinct words.

// The sample: every distinct word up to this many, else this many evenly
// spaced (word j * m / W for j < W).
inline constexpr std::size_t kSeedSampleWords = 4096;

struct SeedIndependence {
    std::size_t words = 0; // W
    std::size_t seeds = 0; // N
    int seedBits = 0;      // the seed or key flipped bit by bit
    // The N hashes of one word: values shared among them (N - distinct),
    // summed over the words, against an ideal hash's.
    std::int64_t collisions = 0;
    double expectedCollisions = 0;
    double collisionsP = 1;
    double collisionsLog2p = 0;
    // Per output bit: how often it differs from the word's hash under the
    // first seed, over the W (N - 1) hashes under the other seeds; ideal
    // half of them. Its worst bit's two-sided binomial p.
    std::array<std::int64_t, 32> bitChanges{};
    std::int64_t bitTrials = 0;
    int worstBit = 0;
    double bitP = 1;
    double bitLog2p = 0;
    double bitLog2pScaled = 0; // for 32 bits
    // Each bit of the seed or key flipped in turn, under each seed, for each
    // word: seedBits x 32 cells, row-major by seed bit, as the avalanche test
    // reads input bits.
    std::vector<AvalancheCell> cells;
    AvalancheWorst worst; // inputBit: the seed bit
    double outputBitsPerFlip = 0;
    double flipLog2pScaled = 0; // for every cell
    // The smallest of the three parts' scaled log2 p, scaled for three.
    double log2pScaled = 0;
    Verdict verdict = Verdict::Pass;

    const AvalancheCell& cell(int seedBit, int outputBit) const {
        return cells[static_cast<std::size_t>(seedBit) * kAvalancheOutputBits +
                     static_cast<std::size_t>(outputBit)];
    }
    // |2f/n - 1|; 0 for a cell without a trial.
    double bias(int seedBit, int outputBit) const;

    friend bool operator==(const SeedIndependence&, const SeedIndependence&) = default;
};

// The seed independence of `fn` (a seeded call of `seedBits` bits) over the
// sample of `distinct` under `keys` (the N seeds as the function's keys).
SeedIndependence seedIndependence(const DistinctList& distinct, SeededHashFn fn, int seedBits,
                                  std::span<const SeedKey> keys);
// 9. Bit independence (BIC): for each input bit flipped as the avalanche test
// flips it, whether the changes of each pair of output bits j < k are
// independent, by a 2x2 test of their table (both changed, only j, only k,
// neither) over the flips of that input bit.

inline constexpr int kBicPairs = kAvalancheOutputBits * (kAvalancheOutputBits - 1) / 2;

// Below this expected count in a cell of the 2x2 table, the pair is tested
// by Fisher's exact test, not by the chi-squared approximation.
inline constexpr double kBicMinExpected = 5;

struct BicWorst {
    int inputBit = 0;  // byte * 8 + bit
    int outputBit = 0; // j, the lower of the pair
    int otherBit = 0;  // k > j
    // Pearson's phi, the correlation of the two bits' changes, in [-1, 1].
    double correlation = 0;
    bool exact = false; // Fisher's exact test rather than chi-squared (df 1)
    double p = 1;
    double log2p = 0;

    friend bool operator==(const BicWorst&, const BicWorst&) = default;
};

struct BicQuality {
    std::size_t words = 0; // the avalanche test's sample (flippedWords())
    int inputRows = 0;     // as the avalanche test's
    // Flips of each input bit: the words long enough to hold it.
    std::array<std::int64_t, kAvalancheInputBits> trials{};
    // Pairs tested: every pair j < k of every input bit with a trial whose
    // four margins (j changed or not, k changed or not) are all non-zero; a
    // bit that always or never changes is no evidence either way.
    std::int64_t pairs = 0;
    std::int64_t exactPairs = 0; // of those, tested by Fisher's exact test
    BicWorst worst;
    double meanCorrelation = 0; // mean |phi| over the pairs tested
    double maxCorrelation = 0;  // the largest |phi| of them
    // phi of every pair of the worst input bit, kAvalancheOutputBits squared,
    // row j column k, symmetric; 0 on the diagonal and for a pair not
    // tested. Empty when no pair was tested.
    std::vector<double> worstRow;
    double log2pScaled = 0; // T = pairs
    Verdict verdict = Verdict::Pass;

    // phi of pair (j, k) of the worst input bit; 0 without one.
    double correlation(int j, int k) const {
        return worstRow.empty() ? 0
                                : worstRow[static_cast<std::size_t>(j) * kAvalancheOutputBits +
                                           static_cast<std::size_t>(k)];
    }

    friend bool operator==(const BicQuality&, const BicQuality&) = default;
};

// Each bit of the first 16 bytes of the avalanche test's sample flipped, the
// changes of every pair of output bits counted against in.hashes.
BicQuality bitIndependence(const TestInput& in);

struct QualityResult {
    std::size_t distinctWords = 0; // m
    CollisionQuality collisions;
    WidthQuality widths;
    BucketQuality buckets;
    AvalancheQuality avalanche;
    ConsecutiveQuality consecutive;
    TableCost table;
    // Under --seeds, for a seeded function: the figures above are those of
    // the first seed, and the verdicts kQualityTests reports are these
    // across all seeds.
    std::optional<AcrossSeeds> seeds;
    std::optional<SeedIndependence> seedIndependence;
    BicQuality bic;

    friend bool operator==(const QualityResult&, const QualityResult&) = default;
};

// Every test of kQualityTests for one function over the distinct words of a
// list (as distinctWords() gives them). Progress values 0 to 100 over the
// whole run.
QualityResult analyseQuality(const DistinctList& distinct, HashFn fn,
                             const Progress& progress = {});

} // namespace hashdemo::quality
