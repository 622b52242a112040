// The quality tests across seeds (quality.h, 7. and 8.): the rule that
// turns per-seed verdicts into one, the summaries the test table's accessors
// read, and the seed independence test on functions whose seed reaches the
// output in known ways.

#include "analysis/seeds.h"
#include "hash/hash_functions.h"
#include "quality/quality.h"
#include "quality/test_table.h"
#include "tests/support/quality_words.h"

#include <QTest>

#include <oneapi/tbb/global_control.h>

#include <cstdint>
#include <string_view>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::quality;
using hashdemo::test::numbered;
using hashdemo::test::Words;

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A good seeded hash: every byte and the seed's first word through a full
// 64-bit mix.
std::uint32_t good(std::string_view w, std::uint64_t seed) {
    std::uint64_t h = mix(seed ^ 0x9E3779B97F4A7C15ull);
    for (const char c : w) {
        h = mix(h ^ static_cast<unsigned char>(c));
    }
    return static_cast<std::uint32_t>(h);
}

std::int32_t goodSeeded(std::string_view w, const SeedKey& key) {
    return static_cast<std::int32_t>(good(w, key.words[0]));
}

// The seed XORed into an unseeded hash's output: every seed gives other
// hashes, yet a seed bit flips exactly one output bit.
std::int32_t xorSeeded(std::string_view w, const SeedKey& key) {
    return static_cast<std::int32_t>(good(w, 0) ^ static_cast<std::uint32_t>(key.words[0]));
}

// The seed reaches the low 16 output bits only.
std::int32_t lowBitsSeeded(std::string_view w, const SeedKey& key) {
    return static_cast<std::int32_t>((good(w, 0) & 0xFFFF0000u) |
                                     (good(w, key.words[0]) & 0xFFFFu));
}

// A 64-bit seed of which only the low half counts.
std::int32_t lowHalfSeeded(std::string_view w, const SeedKey& key) {
    return static_cast<std::int32_t>(good(w, key.words[0] & 0xFFFFFFFFu));
}

std::vector<SeedKey> keysOf(std::size_t count, int bits) {
    std::vector<SeedKey> keys;
    for (const std::uint64_t s : seedSeries(0, count)) {
        keys.push_back(expandSeed(s, bits));
    }
    return keys;
}

// One seed's made-up result: the collisions test at `verdict`, its log2 p
// `log2p`; every other test passes.
QualityResult madeUp(Verdict verdict, double log2p) {
    QualityResult q;
    q.collisions.verdict = verdict;
    q.collisions.log2p = log2p;
    return q;
}

const QualityTest& collisionsRow() {
    return kQualityTests.front();
}

} // namespace

struct SeededFn {
    SeededHashFn fn = nullptr;
};
Q_DECLARE_METATYPE(SeededFn)

class TestSeeds : public QObject {
    Q_OBJECT

private slots:
    void acrossSeedsRule_data();
    void acrossSeedsRule();
    void summariesOfMadeUpSeeds_data();
    void summariesOfMadeUpSeeds();
    void seedIndependence_data();
    void seedIndependence();
    void seedIndependenceOnOneThread();
    void seedSeriesAndExpansion();
};

void TestSeeds::acrossSeedsRule_data() {
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("warned");
    QTest::addColumn<int>("seeds");
    QTest::addColumn<Verdict>("expected");
    QTest::newRow("0 of 64 failed") << 0 << 0 << 64 << Verdict::Pass;
    QTest::newRow("1 of 64 failed: one unlucky seed") << 1 << 0 << 64 << Verdict::Pass;
    QTest::newRow("8 of 64 failed: one seed in eight") << 8 << 0 << 64 << Verdict::Fail;
    // P(X >= 1) at 16 seeds is 2^-16, above 2^-20: a tail taken as
    // P(X > k) would make it 2^-40 and fail.
    QTest::newRow("1 of 16 failed") << 1 << 0 << 16 << Verdict::Pass;
    QTest::newRow("2 of 16 failed") << 2 << 0 << 16 << Verdict::Fail;
    // One seed alone is the single-seed rule.
    QTest::newRow("1 of 1 failed") << 1 << 0 << 1 << Verdict::Fail;
    QTest::newRow("1 of 1 warned") << 0 << 1 << 1 << Verdict::Warn;
    QTest::newRow("8 of 64 warned") << 0 << 8 << 64 << Verdict::Warn;
    QTest::newRow("1 failed and 7 warned of 64: warn counts both") << 1 << 7 << 64 << Verdict::Warn;
    QTest::newRow("1 of 64 warned") << 0 << 1 << 64 << Verdict::Pass;
}

void TestSeeds::acrossSeedsRule() {
    QFETCH(int, failed);
    QFETCH(int, warned);
    QFETCH(int, seeds);
    QFETCH(Verdict, expected);
    QCOMPARE(verdictAcrossSeeds(failed, warned, seeds), expected);
}

void TestSeeds::summariesOfMadeUpSeeds_data() {
    QTest::addColumn<int>("failing");
    QTest::addColumn<Verdict>("expected");
    QTest::newRow("0 of 64") << 0 << Verdict::Pass;
    QTest::newRow("1 of 64") << 1 << Verdict::Pass;
    QTest::newRow("8 of 64") << 8 << Verdict::Fail;
}

// 64 seeds, every eighth failing its collisions test up to `failing` of
// them: the summary counts them, keeps the worst log2 p and its seed, and
// the test table's accessor (what the ranking and every output read) gives
// the verdict across the seeds, not the first seed's own.
void TestSeeds::summariesOfMadeUpSeeds() {
    QFETCH(int, failing);
    QFETCH(Verdict, expected);
    const std::vector<std::uint64_t> seeds = seedSeries(7, 64);
    AcrossSeeds across;
    int failed = 0;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const bool fails = i % 8 == 3 && failed < failing;
        failed += fails ? 1 : 0;
        // The worst is the first failing seed's; a pass at i = 5 is the
        // worst of the passes.
        const double log2p = fails ? -30.0 + static_cast<double>(i) / 100 : i == 5 ? -9.0 : -1.0;
        addSeedResult(across, madeUp(fails ? Verdict::Fail : Verdict::Pass, log2p), seeds[i]);
    }
    QCOMPARE(across.count, std::size_t{64});
    const SeedTestSummary* t = across.test("collisions");
    QVERIFY(t != nullptr);
    QCOMPARE(t->failedSeeds, std::int64_t{failing});
    QCOMPARE(t->warnedSeeds, std::int64_t{0});
    QCOMPARE(t->verdict, expected);
    QCOMPARE(t->worstSeed, failing > 0 ? seeds[3] : seeds[5]);
    QCOMPARE(t->worst, failing > 0 ? -30.0 + 0.03 : -9.0);
    QVERIFY(across.test("seed_independence") == nullptr);

    QualityResult first = madeUp(Verdict::Pass, -1);
    first.seeds = across;
    QCOMPARE(collisionsRow().verdict(first), expected);
    QCOMPARE(across.test("avalanche")->verdict, Verdict::Pass);
}

void TestSeeds::seedIndependence_data() {
    QTest::addColumn<SeededFn>("fn");
    QTest::addColumn<int>("bits");
    QTest::addColumn<Verdict>("expected");
    QTest::newRow("a good seeded hash") << SeededFn{goodSeeded} << 64 << Verdict::Pass;
    QTest::newRow("SipHash-2-4's 128-bit key")
        << SeededFn{hashFunctionNamed("SipHash-2-4")->seededFn} << 128 << Verdict::Pass;
    QTest::newRow("the seed XORed into the output") << SeededFn{xorSeeded} << 32 << Verdict::Fail;
    QTest::newRow("the seed reaching the low 16 bits")
        << SeededFn{lowBitsSeeded} << 64 << Verdict::Fail;
    QTest::newRow("a 64-bit seed cut to 32 bits") << SeededFn{lowHalfSeeded} << 64 << Verdict::Fail;
}

// Words of a dictionary's kind (short, alike, in order), 16 seeds from 0.
void TestSeeds::seedIndependence() {
    QFETCH(SeededFn, fn);
    QFETCH(int, bits);
    QFETCH(Verdict, expected);
    const Words words(numbered("word%d", 20000));
    const std::vector<SeedKey> keys = keysOf(16, bits);
    const SeedIndependence s = quality::seedIndependence(words.views, fn.fn, bits, keys);
    QCOMPARE(s.words, kSeedSampleWords);
    QCOMPARE(s.seeds, std::size_t{16});
    QCOMPARE(s.cells.size(), static_cast<std::size_t>(bits) * 32);
    QCOMPARE(s.cell(0, 0).trials, std::int64_t{4096} * 16);
    QCOMPARE(s.bitTrials, std::int64_t{4096} * 15);
    QCOMPARE(s.verdict, expected);
    if (expected == Verdict::Pass) {
        QVERIFY(std::abs(s.outputBitsPerFlip - 16) < 0.1);
        QCOMPARE(s.collisions, std::int64_t{0});
    }
}

// The counts are integers summed over words: one thread gives the same.
void TestSeeds::seedIndependenceOnOneThread() {
    const Words words(numbered("w%d", 5000));
    const std::vector<SeedKey> keys = keysOf(4, 64);
    const SeedIndependence many = quality::seedIndependence(words.views, goodSeeded, 64, keys);
    const tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
    QCOMPARE(quality::seedIndependence(words.views, goodSeeded, 64, keys), many);
}

// The seeds --seeds runs under, and --seed's expansion: base first, then
// SplitMix64's outputs from state base; a key is SplitMix64's outputs from
// state S (a key that repeated the seeds' stream from their base would
// make seed 1's key the seed 0's tail).
void TestSeeds::seedSeriesAndExpansion() {
    const std::vector<std::uint64_t> seeds = seedSeries(0x0123456789ABCDEFull, 3);
    SplitMix64 mix(0x0123456789ABCDEFull);
    QCOMPARE(seeds[0], 0x0123456789ABCDEFull);
    QCOMPARE(seeds[1], mix.next());
    QCOMPARE(seeds[2], mix.next());
    QCOMPARE(expandSeed(0x0123456789ABCDEFull, 32).words[0], std::uint64_t{0x89ABCDEF});
    QCOMPARE(expandSeed(0x0123456789ABCDEFull, 64).words[0], 0x0123456789ABCDEFull);
    QCOMPARE(expandSeed(0x0123456789ABCDEFull, 64).words[1], std::uint64_t{0});
    const SeedKey key = expandSeed(0x0123456789ABCDEFull, 256);
    QCOMPARE(key.words[0], 0x157a3807a48faa9dull);
    QCOMPARE(key.words[3], 0xa2d419334c4667ecull);
    QCOMPARE(expandSeed(0x0123456789ABCDEFull, 128).words[2], std::uint64_t{0});
}

QTEST_GUILESS_MAIN(TestSeeds)
#include "tst_seeds.moc"
