// Hash quality: the tail probabilities against values computed apart from
// this code (mpmath at 30-40 digits, and exact fractions for the bucket
// sums), then the five analyses on small fixtures whose answers follow by
// hand, on 70,000 sequential keys, and the same figures on 1 thread and many.
//
// Hand-checkable hash functions of the tests' own:
// - decimalHash("17") = 17: values 0-19 differ only in their low 5 bits;
// - identityHash: the first four bytes as a little-endian number, so that
//   flipping input bit b < 32 flips output bit b and nothing else;
// - lengthHash: the word's length;
// - strongHash: 64-bit FNV-1a with the Murmur3 finaliser, a well mixed hash,
//   and strongHashIgnoringByte3, the same blind to the word's fourth byte.

#include "quality/avalanche.h"
#include "quality/quality.h"
#include "quality/table_cost.h"
#include "quality/tails.h"
#include "quality/test_table.h"
#include "tests/support/quality_words.h"

#include <QTest>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::quality;
using hashdemo::test::Fn;
using hashdemo::test::numbered;
using hashdemo::test::Words;

namespace {

std::int32_t decimalHash(std::string_view s) {
    std::uint32_t v = 0;
    for (const char c : s) {
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t identityHash(std::string_view s) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < s.size() && i < 4; ++i) {
        v |= std::uint32_t{static_cast<unsigned char>(s[i])} << (8 * i);
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t lengthHash(std::string_view s) {
    return static_cast<std::int32_t>(s.size());
}

std::int32_t constantHash(std::string_view) {
    return 0;
}

std::int32_t strongHashSkipping(std::string_view s, std::size_t skipped) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i != skipped) {
            h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
        }
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h));
}

std::int32_t strongHash(std::string_view s) {
    return strongHashSkipping(s, std::string_view::npos);
}

std::int32_t strongHashIgnoringByte3(std::string_view s) {
    return strongHashSkipping(s, 3);
}

bool close(double actual, double expected, double relative) {
    return std::fabs(actual - expected) <= relative * std::max(std::fabs(expected), 1e-300);
}

std::vector<std::string> toStrings(const QList<QByteArray>& list) {
    std::vector<std::string> words;
    for (const QByteArray& b : list) {
        words.emplace_back(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return words;
}

// Every floating-point figure of a result, for the NaN check.
std::vector<double> allFigures(const QualityResult& r) {
    std::vector<double> v = {r.collisions.expected,
                             r.collisions.p,
                             r.collisions.log2p,
                             r.widths.log2pScaled,
                             r.buckets.log2pScaled,
                             r.avalanche.worst.bias,
                             r.avalanche.worst.p,
                             r.avalanche.worst.log2p,
                             r.avalanche.meanBias,
                             r.avalanche.rmsBias,
                             r.avalanche.outputBitsPerFlip,
                             r.avalanche.log2pScaled,
                             r.consecutive.averageInputBits,
                             r.consecutive.averageOutputBits};
    for (const WidthRow& row : r.widths.rows) {
        v.insert(v.end(), {row.expected, row.p, row.log2p});
    }
    for (const BucketRow& row : r.buckets.rows) {
        v.insert(v.end(), {row.chi2, row.p, row.log2p});
    }
    for (int in = 0; in < kAvalancheInputBits; ++in) {
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            v.push_back(r.avalanche.bias(in, out));
        }
    }
    v.insert(v.end(), {r.bic.worst.correlation, r.bic.worst.p, r.bic.worst.log2p,
                       r.bic.meanCorrelation, r.bic.maxCorrelation, r.bic.log2pScaled});
    v.insert(v.end(), r.bic.worstRow.begin(), r.bic.worstRow.end());
    return v;
}

const BucketRow* bucketRow(const BucketQuality& q, Side side, int bits) {
    for (const BucketRow& row : q.rows) {
        if (row.side == side && row.bits == bits) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(hashdemo::quality::Verdict)
Q_DECLARE_METATYPE(hashdemo::quality::RuleTerms)

class tst_Quality : public QObject {
    Q_OBJECT

private slots:
    void tails_data();
    void tails();
    void expectedCollisions_data();
    void expectedCollisions();
    void log2Scaled_data();
    void log2Scaled();
    void verdicts_data();
    void verdicts();
    void verdictRule_data();
    void verdictRule();
    void testTableRows();
    void costVerdicts_data();
    void costVerdicts();
    void tableCostColumn();
    void tableInQuality();

    void distinctWords_data();
    void distinctWords();
    void collisions_data();
    void collisions();
    void firstTenGroups();
    void groupWordsFarDownTheList();
    void groupSizesAndOrder();
    void largestGroupsFarDownTheList();
    void widthRows_data();
    void widthRows();
    void widthSummary();
    void bucketRows_data();
    void bucketRows();
    void sequentialKeys_data();
    void sequentialKeys();
    void avalancheCounts_data();
    void avalancheCounts();
    void avalancheVerdict_data();
    void avalancheVerdict();
    void avalancheSamplesEvenly();
    void fisherExact_data();
    void fisherExact();
    void fisherTable_data();
    void fisherTable();
    void bicCounts_data();
    void bicCounts();
    void bicVerdict_data();
    void bicVerdict();
    void bicOnADictionary_data();
    void bicOnADictionary();
    void bicVerdictAcrossSeeds();
    void consecutive_data();
    void consecutive();
    void tinyLists_data();
    void tinyLists();
    void progress();
    void sameOnOneThreadAndMany_data();
    void sameOnOneThreadAndMany();
    void tableAnalysesInAnyOrder_data();
    void tableAnalysesInAnyOrder();
};

void tst_Quality::tails_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("x");     // observed count, chi-squared or successes
    QTest::addColumn<double>("param"); // Poisson mean, degrees of freedom or trials
    QTest::addColumn<double>("p");     // 0 where it underflows a double
    QTest::addColumn<double>("log2p");

    const double underflows = 0;
    // P(X >= c), not P(X > c): 36 over 32.5 would read 0.24 with the wrong one.
    QTest::newRow("poisson 36 over 32.5")
        << "poisson" << 36.0 << 32.5 << 0.29207498903841917 << std::log2(0.29207498903841917);
    QTest::newRow("poisson 16 over 1.2")
        << "poisson" << 16.0 << 1.2 << 2.8627399159421958e-13 << std::log2(2.8627399159421958e-13);
    QTest::newRow("poisson 1 over 0.5")
        << "poisson" << 1.0 << 0.5 << 0.39346934028736658 << std::log2(0.39346934028736658);
    QTest::newRow("poisson at most the mean is 1") << "poisson" << 32.0 << 32.5 << 1.0 << 0.0;
    // 9,485 collisions where 129.9 are expected: p is about 10^-13615.
    QTest::newRow("poisson 9485 over 129.9 underflows")
        << "poisson" << 9485.0 << 129.9 << underflows << -45225.159749139238;
    QTest::newRow("poisson 9485 over E(528194, 30) underflows")
        << "poisson" << 9485.0 << 129.89278541893155 << underflows << -45225.909363352332;

    QTest::newRow("chi2 df 255 at 300")
        << "chi2" << 300.0 << 255.0 << 0.027727522053904830 << std::log2(0.027727522053904830);
    QTest::newRow("chi2 df 1023 at 1200") << "chi2" << 1200.0 << 1023.0 << 9.8706059561673697e-05
                                          << std::log2(9.8706059561673697e-05);
    QTest::newRow("chi2 df 1 at 3.841459")
        << "chi2" << 3.841459 << 1.0 << 0.049999994653195765 << std::log2(0.049999994653195765);
    QTest::newRow("chi2 zero is 1") << "chi2" << 0.0 << 255.0 << 1.0 << 0.0;
    QTest::newRow("chi2 df 255 at 10000 underflows")
        << "chi2" << 10000.0 << 255.0 << underflows << -6364.7085860304545;
    QTest::newRow("chi2 df 1 at 5000 underflows")
        << "chi2" << 5000.0 << 1.0 << underflows << -3613.2074948718002;
    // Close to the mean in units of the tail: the continued fraction's slow case.
    QTest::newRow("chi2 df 65535 at 90000 underflows")
        << "chi2" << 90000.0 << 65535.0 << underflows << -2658.8174919894168;

    QTest::newRow("binomial 30 of 100") << "binomial" << 30.0 << 100.0 << 7.8501396455936696e-05
                                        << std::log2(7.8501396455936696e-05);
    // Two-sided: 70 of 100 is as far from 50 as 30.
    QTest::newRow("binomial 70 of 100") << "binomial" << 70.0 << 100.0 << 7.8501396455936696e-05
                                        << std::log2(7.8501396455936696e-05);
    QTest::newRow("binomial 4900 of 10000")
        << "binomial" << 4900.0 << 10000.0 << 0.046585527704947389
        << std::log2(0.046585527704947389);
    QTest::newRow("binomial 4000 of 10000")
        << "binomial" << 4000.0 << 10000.0 << 1.7404316412268786e-89
        << std::log2(1.7404316412268786e-89);
    QTest::newRow("binomial half is 1") << "binomial" << 50.0 << 100.0 << 1.0 << 0.0;
    QTest::newRow("binomial one trial is 1") << "binomial" << 0.0 << 1.0 << 1.0 << 0.0;
    // 2 * 2^-1000 = 1.87e-301: below where the library's value is trusted.
    QTest::newRow("binomial 0 of 1000")
        << "binomial" << 0.0 << 1000.0 << 1.8665272370064378e-301 << -999.0;
    QTest::newRow("binomial 10 of 10000 underflows")
        << "binomial" << 10.0 << 10000.0 << underflows << -9887.9189869308756;
}

void tst_Quality::tails() {
    QFETCH(QString, kind);
    QFETCH(double, x);
    QFETCH(double, param);
    QFETCH(double, p);
    QFETCH(double, log2p);

    Tail t;
    if (kind == QLatin1String("poisson")) {
        t = poissonUpperTail(static_cast<std::int64_t>(x), param);
    } else if (kind == QLatin1String("chi2")) {
        t = chiSquaredUpperTail(x, static_cast<std::int64_t>(param));
    } else {
        t = binomialTwoSided(static_cast<std::int64_t>(x), static_cast<std::int64_t>(param));
    }
    QVERIFY2(std::isfinite(t.log2p), qPrintable(QString::number(t.log2p)));
    QVERIFY2(close(t.log2p, log2p, 1e-9), qPrintable(QString::number(t.log2p, 'g', 17)));
    if (p == 0) {
        QCOMPARE(t.p, 0.0);
    } else {
        QVERIFY2(close(t.p, p, 1e-9), qPrintable(QString::number(t.p, 'g', 17)));
    }
}

void tst_Quality::expectedCollisions_data() {
    QTest::addColumn<qint64>("m");
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("expected");

    QTest::newRow("528,194 words, 32 bits") << qint64(528194) << 32 << 32.477189926065672;
    QTest::newRow("528,194 words, 30 bits") << qint64(528194) << 30 << 129.89278541893155;
    QTest::newRow("1,000,000 words, 32 bits") << qint64(1000000) << 32 << 116.40617094649360;
    // m(m-1)/2N to first order: m minus a nearly equal number would lose it.
    QTest::newRow("20 words, 32 bits") << qint64(20) << 32 << 4.4237822232435706e-8;
    QTest::newRow("20 words, 8 bits") << qint64(20) << 8 << 0.72507769014473495;
    QTest::newRow("2 words, 8 bits: 1/256") << qint64(2) << 8 << 1.0 / 256;
    QTest::newRow("1 word") << qint64(1) << 32 << 0.0;
    QTest::newRow("no word") << qint64(0) << 32 << 0.0;
}

void tst_Quality::expectedCollisions() {
    QFETCH(qint64, m);
    QFETCH(int, bits);
    QFETCH(double, expected);
    const double e = quality::expectedCollisions(static_cast<std::size_t>(m), bits);
    QVERIFY2(close(e, expected, 1e-12), qPrintable(QString::number(e, 'g', 17)));
}

void tst_Quality::log2Scaled_data() {
    QTest::addColumn<double>("log2p");
    QTest::addColumn<qint64>("subTests");
    QTest::addColumn<double>("expected");

    QTest::newRow("one sub-test keeps p") << -20.0 << qint64(1) << -20.0;
    QTest::newRow("p 1/2, two sub-tests: 3/4") << -1.0 << qint64(2) << -0.41503749927884382;
    QTest::newRow("p 1e-10, 1000 sub-tests")
        << std::log2(1e-10) << qint64(1000) << -23.253496736274153;
    QTest::newRow("p 2^-3000 underflows, 50 sub-tests")
        << -3000.0 << qint64(50) << -2994.3561438102253;
    QTest::newRow("p 1 stays 1") << 0.0 << qint64(10) << 0.0;
    QTest::newRow("no sub-test") << -30.0 << qint64(0) << 0.0;
}

void tst_Quality::log2Scaled() {
    QFETCH(double, log2p);
    QFETCH(qint64, subTests);
    QFETCH(double, expected);
    const double s = quality::log2Scaled(log2p, subTests);
    QVERIFY2(close(s, expected, 1e-12) || (expected == 0 && std::fabs(s) < 1e-12),
             qPrintable(QString::number(s, 'g', 17)));
}

void tst_Quality::verdicts_data() {
    QTest::addColumn<double>("log2p");
    QTest::addColumn<QString>("name");

    QTest::newRow("just above 2^-16") << -15.999 << "pass";
    QTest::newRow("2^-16 warns") << -16.0 << "warn";
    QTest::newRow("just above 2^-20") << -19.999 << "warn";
    QTest::newRow("2^-20 fails") << -20.0 << "fail";
    QTest::newRow("far below") << -45225.0 << "fail";
}

void tst_Quality::verdicts() {
    QFETCH(double, log2p);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(verdictName(verdictFor(log2p))), name);
}

// The rule as the help and the report state it: from the very thresholds
// verdictFor() applies, each in the terms of its reader, signs included.
void tst_Quality::verdictRule_data() {
    QTest::addColumn<quality::RuleTerms>("terms");
    QTest::addColumn<QString>("text");

    QTest::newRow("p, for the help")
        << quality::RuleTerms::P << "pass, warn at scaled p <= 2^-16, fail at scaled p <= 2^-20";
    QTest::newRow("log2 p, for the report")
        << quality::RuleTerms::Log2p
        << "pass while the scaled log2 p is above -16, warn down to -20, fail below";
}

void tst_Quality::verdictRule() {
    QFETCH(quality::RuleTerms, terms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(quality::verdictRule(terms)), text);
    // The thresholds the text names are where the verdict changes.
    QCOMPARE(verdictFor(quality::kWarnLog2p), Verdict::Warn);
    QCOMPARE(verdictFor(std::nextafter(double{quality::kWarnLog2p}, 0.0)), Verdict::Pass);
    QCOMPARE(verdictFor(quality::kFailLog2p), Verdict::Fail);
    QCOMPARE(verdictFor(std::nextafter(double{quality::kFailLog2p}, 0.0)), Verdict::Warn);
}

// A row half filled in would crash an output that trusts hasVerdict(), or
// leave a test out of one: every test has its names, a test with a verdict
// every column and accessor, a test without one none of them, and no two
// tests share a key.
void tst_Quality::testTableRows() {
    std::set<std::string> keys;
    QVERIFY(quality::kQualityTests.front().help != nullptr);
    for (const quality::QualityTest& t : quality::kQualityTests) {
        QVERIFY(t.key != nullptr && t.heading != nullptr);
        QVERIFY2(keys.insert(t.key).second, t.key);
        const bool judged = t.hasVerdict();
        QVERIFY2((t.column != nullptr) == judged, t.key);
        QVERIFY2((t.pageColumn != nullptr) == judged, t.key);
        // A verdict is read from a p or from a cost, never both nor neither.
        const bool byP = judged && t.hasP();
        const bool byCost = judged && !t.hasP();
        QVERIFY2((t.log2p != nullptr) == byP, t.key);
        QVERIFY2((t.worst != nullptr) == byP, t.key);
        QVERIFY2((t.cost != nullptr) == byCost, t.key);
        QVERIFY2((t.costKey != nullptr) == byCost, t.key);
        QVERIFY2((t.costColumn != nullptr) == byCost, t.key);
    }
    QCOMPARE(QString::fromStdString(quality::qualityTestsInWords()),
             "collisions on 32 bits and on truncated widths, bucket uniformity, avalanche, "
             "neighbouring words, the cost of lookups in hash tables and bit independence");
}

// The hash tables' verdict is a cost: the thresholds are ratios, each one
// where the verdict changes (">" for ">=" shows at the threshold itself), and
// the rule's words name the very same figures.
void tst_Quality::costVerdicts_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<Verdict>("verdict");

    QTest::newRow("ideal") << 1.0 << Verdict::Pass;
    QTest::newRow("just under the warning")
        << std::nextafter(quality::kCostWarnRatio, 0.0) << Verdict::Pass;
    QTest::newRow("the warning itself") << quality::kCostWarnRatio << Verdict::Warn;
    QTest::newRow("just under the failure")
        << std::nextafter(quality::kCostFailRatio, 0.0) << Verdict::Warn;
    QTest::newRow("the failure itself") << quality::kCostFailRatio << Verdict::Fail;
    QTest::newRow("no table: NaN") << std::nan("") << Verdict::Pass;
}

void tst_Quality::costVerdicts() {
    QFETCH(double, ratio);
    QFETCH(Verdict, verdict);
    QCOMPARE(quality::costVerdict(ratio), verdict);
    QCOMPARE(QString::fromStdString(quality::costRule()),
             "pass below 1.25, warn from 1.25, fail from 2");
}

// The table's cost column reads the low side's row at the verdict's load,
// not the first row nor the high side's; NaN without probing rows. Its
// worse cost reads the larger of the two sides' rows at that load.
void tst_Quality::tableCostColumn() {
    const auto table =
        std::find_if(quality::kQualityTests.begin(), quality::kQualityTests.end(),
                     [](const auto& t) { return std::string_view(t.key) == "table"; });
    QVERIFY(table != quality::kQualityTests.end());
    quality::QualityResult q;
    QVERIFY(std::isnan(table->cost(q)));
    QVERIFY(std::isnan(table->worseCost(q).cost));
    for (const quality::Side side : {quality::Side::Low, quality::Side::High}) {
        for (const double target : quality::kLoadTargets) {
            quality::ProbingRow row;
            row.side = side;
            row.target = target;
            row.ratioSuccessful = (side == quality::Side::Low ? 10 : 20) + target;
            q.table.probing.push_back(row);
        }
    }
    QCOMPARE(table->cost(q), 10.75);
    // The comparison and the summary show the worse side, and which it is.
    QVERIFY(table->worseCost != nullptr);
    QCOMPARE(table->worseCost(q).cost, 20.75);
    QCOMPARE(table->worseCost(q).side, quality::Side::High);
    q.table.probing[1].ratioSuccessful = 30; // the low side's row at 0.75
    QCOMPARE(table->worseCost(q).cost, 30.0);
    QCOMPARE(table->worseCost(q).side, quality::Side::Low);
    q.table.verdict = quality::Verdict::Warn;
    QCOMPARE(table->verdict(q), quality::Verdict::Warn);
}

// The quality run's hash tables are those of the function's own hashes of
// the distinct words, in list order: hashes of another order, or the
// reversed values the low side's sort reads, give other clusters.
void tst_Quality::tableInQuality() {
    std::vector<std::string> words;
    words.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        words.push_back("key" + std::to_string(i * 7 % 5000));
    }
    const std::vector<std::string_view> views(words.begin(), words.end());
    const quality::QualityResult q = analyseQuality(views, hashFnv);
    QCOMPARE(q.table.distinctWords, words.size());
    QCOMPARE(q.table.probing.size(), 2 * quality::kLoadTargets.size());
    QVERIFY(q.table == quality::analyseTableCost(views, hashFnv));
}

void tst_Quality::distinctWords_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("first occurrences in list order")
        << QByteArray("b\na\nb\nc\na\nb\n") << QList<QByteArray>{"b", "a", "c"};
    QTest::newRow("bytes after a NUL count")
        << QByteArray("a\0x\na\0y\na\0x\n", 12)
        << QList<QByteArray>{QByteArray("a\0x", 3), QByteArray("a\0y", 3)};
    QTest::newRow("a prefix is another word")
        << QByteArray("ab\nabc\nab\na\n") << QList<QByteArray>{"ab", "abc", "a"};
    QTest::newRow("empty lines are no words")
        << QByteArray("\n\nx\n\nx\n") << QList<QByteArray>{"x"};
    QTest::newRow("no word") << QByteArray() << QList<QByteArray>{};

    // Long enough to spread over many chunks and threads; the expected list
    // from a plain set, in one pass.
    QByteArray many;
    QList<QByteArray> firsts;
    std::set<QByteArray> seen;
    for (int i = 0; i < 70000; ++i) {
        const QByteArray w = "w" + QByteArray::number(i * 7919 % 30011);
        many += w + "\n";
        if (seen.insert(w).second) {
            firsts << w;
        }
    }
    QTest::newRow("70,000 words, 30,011 distinct") << many << firsts;
}

void tst_Quality::distinctWords() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, expected);
    WordList words;
    words.assign(std::string(file.constData(), static_cast<std::size_t>(file.size())));
    const std::vector<std::string_view> distinct = quality::distinctWords(words);
    QList<QByteArray> got;
    for (const std::string_view w : distinct) {
        got << QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    }
    QCOMPARE(got, expected);
}

void tst_Quality::collisions_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<qint64>("observed");
    QTest::addColumn<QList<QByteArray>>("groups"); // words of a group joined by '|'
    QTest::addColumn<QString>("verdict");

    // 33 'A' + 'b' = 33 'B' + 'A'.
    QTest::newRow("Bernstein: Ab and BA") << QList<QByteArray>{"Ab", "x", "BA"} << Fn{hashBernstein}
                                          << qint64(1) << QList<QByteArray>{"Ab|BA"} << "fail";
    // The differences 33, 1, 33, -63 weigh 65599^3, ^2, ^1, ^0: 0 modulo 2^32.
    QTest::newRow("SDBM: AaA~ and bbb?") << QList<QByteArray>{"q", "AaA~", "bbb?"} << Fn{hashSdbm}
                                         << qint64(1) << QList<QByteArray>{"AaA~|bbb?"} << "fail";
    // zz and {y hash to 246, ab, ba and c` to 197: the larger group first,
    // though its first word comes later and its value is smaller.
    QTest::newRow("Additive: larger group first")
        << QList<QByteArray>{"zz", "ab", "{y", "ba", "c`"} << Fn{hashAdditive} << qint64(3)
        << QList<QByteArray>{"ab|ba|c`", "zz|{y"} << "fail";
    // Two groups of two: the one whose first word comes first, though its
    // value (246) is the larger.
    QTest::newRow("Additive: same size by first word")
        << QList<QByteArray>{"zz", "ab", "{y", "ba"} << Fn{hashAdditive} << qint64(2)
        << QList<QByteArray>{"zz|{y", "ab|ba"} << "fail";
    QTest::newRow("no shared value") << QList<QByteArray>{"a", "b", "c"} << Fn{identityHash}
                                     << qint64(0) << QList<QByteArray>{} << "pass";
}

void tst_Quality::collisions() {
    QFETCH(QList<QByteArray>, words);
    QFETCH(Fn, fn);
    QFETCH(qint64, observed);
    QFETCH(QList<QByteArray>, groups);
    QFETCH(QString, verdict);

    const Words list(toStrings(words));
    const CollisionQuality c = list.analyse(fn.fn).collisions;
    QCOMPARE(c.observed, observed);
    QList<QByteArray> got;
    for (const CollisionGroup& group : c.groups) {
        QCOMPARE(group.size, static_cast<std::int64_t>(group.words.size()));
        QByteArrayList joined;
        for (const std::string& w : group.words) {
            joined << QByteArray::fromStdString(w);
        }
        got << joined.join('|');
    }
    QCOMPARE(got, groups);
    QCOMPARE(QString::fromLatin1(verdictName(c.verdict)), verdict);
    // m words: E = m(m - 1)/2N to first order; one shared value among 3 words
    // has p = 1 - e^-E = 6.9849193e-10, log2 -30.415.
    if (observed == 1) {
        QVERIFY2(close(c.expected, 6.9849193090739878e-10, 1e-9),
                 qPrintable(QString::number(c.expected, 'g', 17)));
        QVERIFY2(close(c.log2p, -30.415037499894667, 1e-9),
                 qPrintable(QString::number(c.log2p, 'g', 17)));
    } else if (observed == 0) {
        QCOMPARE(c.p, 1.0);
        QCOMPARE(c.log2p, 0.0);
    }
}

void tst_Quality::firstTenGroups() {
    // Eleven anagram pairs under Additive ("ab" and "ba", "ac" and "ca", ...),
    // their first words listed from the last pair to the first, the second
    // words after them all: the ten groups kept are those of the ten words
    // listed first, i.e. pairs 11 down to 2.
    std::vector<std::string> words;
    for (char c = 'l'; c >= 'b'; --c) {
        words.push_back(std::string{'a', c});
    }
    for (char c = 'b'; c <= 'l'; ++c) {
        words.push_back(std::string{c, 'a'});
    }
    const Words list(std::move(words));
    const CollisionQuality c = list.analyse(hashAdditive).collisions;
    QCOMPARE(c.observed, std::int64_t{11});
    QCOMPARE(c.groupsTotal, std::int64_t{11});
    QCOMPARE(c.groups.size(), std::size_t{10});
    QCOMPARE(c.groups.front().words, (std::vector<std::string>{"al", "la"}));
    QCOMPARE(c.groups.back().words, (std::vector<std::string>{"ac", "ca"}));
}

// "g<k>-<i>" hashes to k, any other word to 2^20 plus the number after its
// first byte: groups of chosen sizes among words that share nothing.
std::int32_t groupedHash(std::string_view s) {
    if (s.empty()) {
        return -1;
    }
    const std::string_view digits = s.substr(1, s[0] == 'g' ? s.find('-') - 1 : s.npos);
    const auto v = static_cast<std::uint32_t>(decimalHash(digits));
    return static_cast<std::int32_t>(s[0] == 'g' ? v : v + (1u << 20));
}

std::string groupWord(int group, int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "g%d-%d", group, i);
    return buf;
}

std::vector<std::string> groupWords(int group, int first, int count) {
    std::vector<std::string> words;
    for (int i = first; i < first + count; ++i) {
        words.push_back(groupWord(group, i));
    }
    return words;
}

void tst_Quality::groupWordsFarDownTheList() {
    // Eleven pairs g1 to g11 under groupedHash, their first words listed
    // from g11 down to g1, the second words after them all, then 300,000
    // words that share nothing, with more words of two groups among and
    // after them: g11-2 in the middle, g2-2 and g11-3 at the end. They join
    // their groups in list order, however far down the list they come.
    std::vector<std::string> words;
    for (int g = 11; g >= 1; --g) {
        words.push_back(groupWord(g, 0));
    }
    for (int g = 1; g <= 11; ++g) {
        words.push_back(groupWord(g, 1));
    }
    char filler[16];
    for (int i = 0; i < 300000; ++i) {
        if (i == 150000) {
            words.push_back(groupWord(11, 2));
        }
        std::snprintf(filler, sizeof filler, "x%07d", i);
        words.emplace_back(filler);
    }
    words.push_back(groupWord(2, 2));
    words.push_back(groupWord(11, 3));
    const Words list(std::move(words));
    const CollisionQuality c = list.analyse(groupedHash).collisions;
    // Largest first: g11's group of four, g2's of three, then eight of the
    // nine pairs left by their first word, g10 down to g3 (g1's is the
    // ninth).
    QCOMPARE(c.groups.size(), std::size_t{10});
    QCOMPARE(c.groups[0].words, groupWords(11, 0, 4));
    QCOMPARE(c.groups[1].words, groupWords(2, 0, 3));
    QCOMPARE(c.groups[2].words, groupWords(10, 0, 2));
    QCOMPARE(c.groups.back().words, groupWords(3, 0, 2));
    QCOMPARE(c.groupsTotal, std::int64_t{11});
}

void tst_Quality::groupSizesAndOrder() {
    // In list order: a pair (g1), three words (g2), 700 words (g3), three
    // more (g4). Kept: the 700 first though their first word is the fifth,
    // then the two groups of three in the order of their first word, then
    // the pair; of the 700 the first 100 in list order, with the full size.
    std::vector<std::string> words;
    for (const auto& [group, count] : {std::pair{1, 2}, {2, 3}, {3, 700}, {4, 3}}) {
        const std::vector<std::string> more = groupWords(group, 0, count);
        words.insert(words.end(), more.begin(), more.end());
    }
    const Words list(std::move(words));
    const CollisionQuality c = list.analyse(groupedHash).collisions;
    QCOMPARE(c.groupsTotal, std::int64_t{4});
    QCOMPARE(c.observed, std::int64_t{1 + 2 + 699 + 2});
    std::vector<std::int64_t> sizes;
    for (const CollisionGroup& g : c.groups) {
        sizes.push_back(g.size);
    }
    QCOMPARE(sizes, (std::vector<std::int64_t>{700, 3, 3, 2}));
    QCOMPARE(c.groups[0].words, groupWords(3, 0, 100));
    QCOMPARE(c.groups[1].words, groupWords(2, 0, 3));
    QCOMPARE(c.groups[2].words, groupWords(4, 0, 3));
    QCOMPARE(c.groups[3].words, groupWords(1, 0, 2));
}

void tst_Quality::largestGroupsFarDownTheList() {
    // 300,000 words that share nothing, many chunks of the search; among
    // them g5's 700 words spread evenly, g6's 150 words at the end, and the
    // first words of twelve pairs g10 to g21 spread from the last pair to the
    // first, their second words at the end. Kept: g5 and g6 with their first
    // 100 words in list order, then the eight pairs whose first words come
    // first: g21 down to g14.
    std::vector<std::string> words;
    int g5 = 0;
    int pair = 21;
    for (int i = 0; i < 300000; ++i) {
        if (i % 428 == 0 && g5 < 700) {
            words.push_back(groupWord(5, g5++));
        }
        if (i % 25000 == 12345 && pair >= 10) {
            words.push_back(groupWord(pair--, 0));
        }
        char filler[16];
        std::snprintf(filler, sizeof filler, "x%d", i);
        words.emplace_back(filler);
    }
    for (int p = 10; p <= 21; ++p) {
        words.push_back(groupWord(p, 1));
    }
    const std::vector<std::string> g6 = groupWords(6, 0, 150);
    words.insert(words.end(), g6.begin(), g6.end());
    QCOMPARE(g5, 700);
    QCOMPARE(pair, 9);
    const Words list(std::move(words));
    const CollisionQuality c = list.analyse(groupedHash).collisions;
    QCOMPARE(c.groupsTotal, std::int64_t{14});
    QCOMPARE(c.groups.size(), std::size_t{10});
    QCOMPARE(c.groups[0].size, std::int64_t{700});
    QCOMPARE(c.groups[0].words, groupWords(5, 0, 100));
    QCOMPARE(c.groups[1].size, std::int64_t{150});
    QCOMPARE(c.groups[1].words, groupWords(6, 0, 100));
    for (std::size_t k = 2; k < 10; ++k) {
        const int p = 21 - static_cast<int>(k - 2);
        QCOMPARE(c.groups[k].size, std::int64_t{2});
        QCOMPARE(c.groups[k].words, (std::vector<std::string>{groupWord(p, 0), groupWord(p, 1)}));
    }
}

void tst_Quality::widthRows_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("observed"); // high side
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("log2p");

    // The words 0 to 19 under decimalHash: the high k bits are v >> (32 - k),
    // 0 for every word up to k = 27, then {0, 1} at 28, {0, 1, 2} at 29,
    // 0-4 at 30, 0-9 at 31, all 20 values at 32.
    QTest::newRow("8 bits") << 8 << qint64(19) << 0.72507769014473495 << -66.560401102843616;
    QTest::newRow("27 bits") << 27 << qint64(19) << 1.4156102501328169e-6 << -425.92820243328642;
    QTest::newRow("28 bits") << 28 << qint64(18) << 7.0780514088708581e-7 << -420.25012891046205;
    QTest::newRow("29 bits") << 29 << qint64(17) << 3.5390257439871236e-7 << -412.65005872581249;
    QTest::newRow("30 bits") << 30 << qint64(15) << 1.7695128818814854e-7 << -376.70230670517503;
    QTest::newRow("31 bits") << 31 << qint64(10) << 8.8475644341272364e-8 << -256.09250518775534;
    QTest::newRow("32 bits") << 32 << qint64(0) << 4.4237822232435706e-8 << 0.0;
}

void tst_Quality::widthRows() {
    QFETCH(int, bits);
    QFETCH(qint64, observed);
    QFETCH(double, expected);
    QFETCH(double, log2p);

    const Words list(numbered("%d", 20));
    const WidthQuality w = list.analyse(decimalHash).widths;
    // 2^k >= 4m = 80 from k = 8: 25 widths a side, low side first.
    QCOMPARE(w.rows.size(), std::size_t{50});
    const WidthRow& low = w.rows[static_cast<std::size_t>(bits - 8)];
    const WidthRow& high = w.rows[static_cast<std::size_t>(25 + bits - 8)];
    QCOMPARE(low.side, Side::Low);
    QCOMPARE(high.side, Side::High);
    QCOMPARE(low.bits, bits);
    QCOMPARE(high.bits, bits);
    // The low 5 bits already tell the 20 values apart.
    QCOMPARE(low.observed, std::int64_t{0});
    QCOMPARE(low.p, 1.0);
    QCOMPARE(high.observed, observed);
    QVERIFY2(close(high.expected, expected, 1e-9), qPrintable(QString::number(high.expected)));
    QVERIFY2(close(high.log2p, log2p, 1e-9) || (log2p == 0 && high.log2p == 0),
             qPrintable(QString::number(high.log2p, 'g', 17)));
}

void tst_Quality::widthSummary() {
    const Words list(numbered("%d", 20));
    const WidthQuality w = list.analyse(decimalHash).widths;
    // Every low row has p = 1: the first one stands for the side. The high
    // side's smallest p is at 27 bits; T = 50 rows.
    QCOMPARE(w.worstLow, std::optional<std::size_t>(0));
    QCOMPARE(w.worstHigh, std::optional<std::size_t>(25 + 27 - 8));
    QVERIFY2(close(w.log2pScaled, std::log2(50.0) - 425.92820243328642, 1e-9),
             qPrintable(QString::number(w.log2pScaled, 'g', 17)));
    QCOMPARE(w.verdict, Verdict::Fail);
}

void tst_Quality::bucketRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bits");
    QTest::addColumn<Side>("side");
    QTest::addColumn<double>("chi2");
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<double>("log2p");

    // 0 to 19: 20 / 2^k >= 5 up to k = 2. Low bits: 10 even and 10 odd, 5 of
    // each residue mod 4. High bits: all in bucket 0, so chi2 = (20 - 10)^2/10
    // + (0 - 10)^2/10 = 20 for k = 1 and (15^2 + 3 * 5^2) / 5 = 60 for k = 2.
    QTest::newRow("low 1") << 0 << 1 << Side::Low << 0.0 << qint64(10) << 0.0;
    QTest::newRow("low 2") << 1 << 2 << Side::Low << 0.0 << qint64(5) << 0.0;
    QTest::newRow("high 1") << 2 << 1 << Side::High << 20.0 << qint64(20) << -16.978449296511416;
    QTest::newRow("high 2") << 3 << 2 << Side::High << 60.0 << qint64(20) << -40.629683245850611;
}

void tst_Quality::bucketRows() {
    QFETCH(int, row);
    QFETCH(int, bits);
    QFETCH(Side, side);
    QFETCH(double, chi2);
    QFETCH(qint64, largest);
    QFETCH(double, log2p);

    const Words list(numbered("%d", 20));
    const BucketQuality b = list.analyse(decimalHash).buckets;
    QCOMPARE(b.rows.size(), std::size_t{4});
    const BucketRow& r = b.rows[static_cast<std::size_t>(row)];
    QCOMPARE(r.bits, bits);
    QCOMPARE(r.side, side);
    QCOMPARE(r.df, (std::int64_t{1} << bits) - 1);
    QCOMPARE(r.chi2, chi2);
    QCOMPARE(r.largest, largest);
    QVERIFY2(close(r.log2p, log2p, 1e-9) || (log2p == 0 && r.log2p == 0),
             qPrintable(QString::number(r.log2p, 'g', 17)));
    QCOMPARE(b.worstLow, std::optional<std::size_t>(0));
    QCOMPARE(b.worstHigh, std::optional<std::size_t>(3));
    QCOMPARE(b.verdict, Verdict::Fail);
}

void tst_Quality::sequentialKeys_data() {
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<Verdict>("buckets");
    QTest::addColumn<double>("lowChi2At5");   // NaN: not checked
    QTest::addColumn<double>("log2pLowAt13"); // NaN: not checked
    QTest::addColumn<double>("log2pHighAt13");

    const double unchecked = std::numeric_limits<double>::quiet_NaN();
    // 00000 to 69999. 33 = 1 mod 32, so Bernstein's low 5 bits are those of
    // the length plus the byte sum, Additive's whole value: both follow the
    // bell of the digit sums. Chi-squared by exact fractions in Python.
    QTest::newRow("Bernstein") << Fn{hashBernstein} << Verdict::Fail << 32274.898285714287
                               << -16321.564547254864 << -43768827.14305627;
    QTest::newRow("Additive") << Fn{hashAdditive} << Verdict::Fail << 32274.898285714287
                              << -18767025.24888715 << -413527225.3123148;
    QTest::newRow("a well mixed hash")
        << Fn{strongHash} << Verdict::Pass << unchecked << unchecked << unchecked;
}

void tst_Quality::sequentialKeys() {
    QFETCH(Fn, fn);
    QFETCH(Verdict, buckets);
    QFETCH(double, lowChi2At5);
    QFETCH(double, log2pLowAt13);
    QFETCH(double, log2pHighAt13);

    static const Words list(numbered("%05d", 70000));
    const QualityResult r = list.analyse(fn.fn);
    QCOMPARE(r.distinctWords, std::size_t{70000});
    // Widths with 2^k >= 280,000: 19 to 32, each side.
    QCOMPARE(r.widths.rows.size(), std::size_t{28});
    QCOMPARE(r.widths.rows.front().bits, 19);
    QCOMPARE(r.widths.rows[13].bits, 32);
    QCOMPARE(r.widths.rows[14].side, Side::High);
    QCOMPARE(r.widths.rows[14].bits, 19);
    // Buckets with 70,000 / 2^k >= 5: 1 to 13, each side.
    QCOMPARE(r.buckets.rows.size(), std::size_t{26});
    QCOMPARE(r.buckets.rows[12].bits, 13);
    QCOMPARE(r.buckets.rows[13].side, Side::High);
    QCOMPARE(r.buckets.verdict, buckets);
    if (!std::isnan(lowChi2At5)) {
        const BucketRow* low5 = bucketRow(r.buckets, Side::Low, 5);
        QVERIFY(low5 != nullptr);
        QVERIFY2(close(low5->chi2, lowChi2At5, 1e-12), qPrintable(QString::number(low5->chi2)));
        QVERIFY2(close(bucketRow(r.buckets, Side::Low, 13)->log2p, log2pLowAt13, 1e-9),
                 qPrintable(QString::number(bucketRow(r.buckets, Side::Low, 13)->log2p, 'g', 17)));
        QVERIFY2(close(bucketRow(r.buckets, Side::High, 13)->log2p, log2pHighAt13, 1e-9),
                 qPrintable(QString::number(bucketRow(r.buckets, Side::High, 13)->log2p, 'g', 17)));
    }
    for (const double v : allFigures(r)) {
        QVERIFY(std::isfinite(v));
    }
}

void tst_Quality::avalancheCounts_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<int>("inputRows");
    QTest::addColumn<qint64>("trialsFirst"); // cells of input bit 0
    QTest::addColumn<qint64>("trialsLast");  // cells of the last input row
    QTest::addColumn<double>("worstP");
    QTest::addColumn<double>("outputBitsPerFlip");

    // Under identityHash input bit b flips output bit b alone: every cell
    // has f = n or f = 0, bias 1. Bit 0's row holds the most trials; its
    // first cell is the worst, p = 2 * 2^-n.
    QTest::newRow("two and four bytes")
        << QList<QByteArray>{"ab", "cd", "efgh"} << 32 << qint64(3) << qint64(1) << 0.25 << 1.0;
    // Only the first 16 bytes are flipped; bits 32-127 change nothing: 48
    // changed bits over 16 * 2 + 112 * 1 flips.
    QTest::newRow("past 16 bytes") << QList<QByteArray>{"ab", "abcdefghijklmnopqrst"} << 128
                                   << qint64(2) << qint64(1) << 0.5 << 48.0 / 144;
    // A word of the longest length flipped is flipped (16 * 2 + 32 changed
    // bits over 16 * 2 + 128 flips); one byte longer, it stays out of the
    // sample, and the figures are the first row's.
    const auto longest = static_cast<qsizetype>(kAvalancheLongestWord);
    QTest::newRow("a word of the longest length flipped")
        << QList<QByteArray>{"ab", "cd", QByteArray(longest, 'x')} << 128 << qint64(3) << qint64(1)
        << 0.25 << 64.0 / 160;
    QTest::newRow("a word one byte longer")
        << QList<QByteArray>{"ab", "cd", "efgh", QByteArray(longest + 1, 'x')} << 32 << qint64(3)
        << qint64(1) << 0.25 << 1.0;
}

void tst_Quality::avalancheCounts() {
    QFETCH(QList<QByteArray>, words);
    QFETCH(int, inputRows);
    QFETCH(qint64, trialsFirst);
    QFETCH(qint64, trialsLast);
    QFETCH(double, worstP);
    QFETCH(double, outputBitsPerFlip);

    const Words list(toStrings(words));
    const AvalancheQuality a = list.analyse(identityHash).avalanche;
    const auto flipped = std::count_if(words.begin(), words.end(), [](const QByteArray& w) {
        return static_cast<std::size_t>(w.size()) <= kAvalancheLongestWord;
    });
    QCOMPARE(a.words, static_cast<std::size_t>(flipped));
    QCOMPARE(a.inputRows, inputRows);
    QCOMPARE(a.cell(0, 0).trials, trialsFirst);
    QCOMPARE(a.cell(0, 31).trials, trialsFirst);
    QCOMPARE(a.cell(inputRows - 1, 0).trials, trialsLast);
    QCOMPARE(a.cell(0, 0).flips, trialsFirst);
    QCOMPARE(a.cell(0, 1).flips, std::int64_t{0});
    QCOMPARE(a.cell(1, 0).flips, std::int64_t{0});
    QCOMPARE(a.cell(17, 17).flips, std::int64_t{1});
    QCOMPARE(a.bias(0, 0), 1.0);
    QCOMPARE(a.bias(0, 1), 1.0);
    QCOMPARE(a.worst.inputBit, 0);
    QCOMPARE(a.worst.outputBit, 0);
    QCOMPARE(a.worst.bias, 1.0);
    QCOMPARE(a.worst.p, worstP);
    QCOMPARE(a.worst.log2p, std::log2(worstP));
    QCOMPARE(a.meanBias, 1.0);
    QCOMPARE(a.rmsBias, 1.0);
    QVERIFY2(close(a.outputBitsPerFlip, outputBitsPerFlip, 1e-15),
             qPrintable(QString::number(a.outputBitsPerFlip)));
    // Rows without a word long enough hold no trial and no bias.
    if (inputRows < kAvalancheInputBits) {
        QCOMPARE(a.cell(inputRows, 0).trials, std::int64_t{0});
        QCOMPARE(a.bias(inputRows, 0), 0.0);
    }
}

void tst_Quality::avalancheVerdict_data() {
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<int>("worstInput"); // -1: not checked

    QTest::newRow("well mixed") << Fn{strongHash} << Verdict::Pass << -1;
    // Bits 24-31 change nothing in any of the 2,000 words: f = 0 of n = 2000,
    // p = 2 * 2^-2000, the first of those cells the worst.
    QTest::newRow("byte 3 ignored") << Fn{strongHashIgnoringByte3} << Verdict::Fail << 24;
}

void tst_Quality::avalancheVerdict() {
    QFETCH(Fn, fn);
    QFETCH(Verdict, verdict);
    QFETCH(int, worstInput);

    // 2,000 distinct 8-digit words (2654435761 is prime to 10^8).
    std::vector<std::string> words;
    char buf[16];
    for (std::uint64_t i = 0; i < 2000; ++i) {
        std::snprintf(buf, sizeof buf, "%08llu",
                      static_cast<unsigned long long>(i * 2654435761ull % 100000000ull));
        words.emplace_back(buf);
    }
    const Words list(std::move(words));
    const AvalancheQuality a = list.analyse(fn.fn).avalanche;
    QCOMPARE(a.inputRows, 64);
    QCOMPARE(a.verdict, verdict);
    if (worstInput >= 0) {
        QCOMPARE(a.worst.inputBit, worstInput);
        QCOMPARE(a.worst.outputBit, 0);
        QCOMPARE(a.worst.bias, 1.0);
        QCOMPARE(a.worst.p, 0.0);
        QCOMPARE(a.worst.log2p, -1999.0);
        QCOMPARE(a.cell(31, 31).flips, std::int64_t{0});
        // T = 64 * 32 cells.
        QVERIFY(close(a.log2pScaled, 11 - 1999.0, 1e-12));
    } else {
        // About half the output bits change for each flipped input bit.
        QVERIFY2(std::fabs(a.outputBitsPerFlip - 16) < 0.1,
                 qPrintable(QString::number(a.outputBitsPerFlip)));
    }
}

void tst_Quality::avalancheSamplesEvenly() {
    // 200,000 words, those at even positions 17 bytes long, the others 3: of
    // every other word, 100,000 in all, so bits 24-127 see exactly 100,000
    // trials. Taking the first 100,000 would give them 50,000.
    std::vector<std::string> words;
    char buf[32];
    for (int i = 0; i < 200000; ++i) {
        if (i % 2 == 0) {
            std::snprintf(buf, sizeof buf, "%017d", i);
            words.emplace_back(buf);
        } else {
            words.push_back({static_cast<char>(i & 0xff), static_cast<char>((i >> 8) & 0xff),
                             static_cast<char>(i >> 16)});
        }
    }
    const Words list(std::move(words));
    const AvalancheQuality a = list.analyse(constantHash).avalanche;
    QCOMPARE(a.words, std::size_t{100000});
    QCOMPARE(a.cell(0, 0).trials, std::int64_t{100000});
    QCOMPARE(a.cell(127, 31).trials, std::int64_t{100000});
    QCOMPARE(a.cell(127, 31).flips, std::int64_t{0});
}

// Against exact fractions (Python's math.comb over every table of the same
// margins). Mistakes: a one-sided sum (3,1,1,3 would read 0.243), ties left
// out (1,0,0,1 would read 0.5), a table above the mode walked the wrong way,
// or a p that underflows losing its logarithm.
void tst_Quality::fisherExact_data() {
    QTest::addColumn<QList<qint64>>("table"); // a, b, c, d: {{a, b}, {c, d}}
    QTest::addColumn<double>("p");            // 0 where it underflows a double
    QTest::addColumn<double>("log2p");

    QTest::newRow("lady tasting tea")
        << QList<qint64>{3, 1, 1, 3} << 0.4857142857142857 << -1.0418201756946273;
    QTest::newRow("the same below the mode")
        << QList<qint64>{1, 3, 3, 1} << 0.4857142857142857 << -1.0418201756946273;
    QTest::newRow("1 9 11 3") << QList<qint64>{1, 9, 11, 3} << 0.0027594561852200836
                              << -8.501400306132854;
    QTest::newRow("10 2 3 15") << QList<qint64>{10, 2, 3, 15} << 0.0005367241191434358
                               << -10.86353165859559;
    QTest::newRow("7 0 3 5") << QList<qint64>{7, 0, 3, 5} << 0.02564102564102564
                             << -5.285402218862249;
    QTest::newRow("0 10 10 0") << QList<qint64>{0, 10, 10, 0} << 1.082508822446903e-05
                               << -16.495261691472315;
    QTest::newRow("far above the mode")
        << QList<qint64>{40, 10, 10, 40} << 2.2221008148312163e-09 << -28.745428581922795;
    QTest::newRow("one sparse row")
        << QList<qint64>{5, 100, 0, 50000} << 3.669972041669852e-14 << -44.631224255953384;
    QTest::newRow("two equal tables, p 1") << QList<qint64>{1, 0, 0, 1} << 1.0 << 0.0;
    QTest::newRow("at the mode, p 1") << QList<qint64>{1, 1, 1, 1} << 1.0 << 0.0;
    QTest::newRow("a margin 0") << QList<qint64>{0, 0, 4, 5} << 1.0 << 0.0;
    // 1 / C(100000, 300): about 10^-885.
    QTest::newRow("300 of 100000 together underflows")
        << QList<qint64>{300, 0, 0, 99700} << 0.0 << -2940.9667936252804;
}

// The bound the search for the worst pair prunes by: log2 of one table's
// probability, against exact fractions. Mistakes: the margins paired wrongly
// (a row's total for a column's), or the wrong end of the table.
void tst_Quality::fisherTable_data() {
    QTest::addColumn<QList<qint64>>("table");
    QTest::addColumn<double>("log2pmf");
    // C(4,3) C(4,1) / C(8,4) = 16/70.
    QTest::newRow("3 1 1 3") << QList<qint64>{3, 1, 1, 3} << std::log2(16.0 / 70.0);
    // C(6,1) C(4,3) / C(10,4) = 24/210.
    QTest::newRow("1 3 5 1") << QList<qint64>{1, 3, 5, 1} << std::log2(24.0 / 210.0);
    // C(12,1) C(12,9) / C(24,10)
    QTest::newRow("1 9 11 3") << QList<qint64>{1, 9, 11, 3} << std::log2(2640.0 / 1961256.0);
    QTest::newRow("a margin 0") << QList<qint64>{0, 0, 4, 5} << 0.0;
}

void tst_Quality::fisherTable() {
    QFETCH(QList<qint64>, table);
    QFETCH(double, log2pmf);
    const double got = fisherTableLog2(table[0], table[1], table[2], table[3]);
    QVERIFY2(std::fabs(got - log2pmf) <= 1e-9, qPrintable(QString::number(got, 'g', 17)));
}

void tst_Quality::fisherExact() {
    QFETCH(QList<qint64>, table);
    QFETCH(double, p);
    QFETCH(double, log2p);
    const Tail t = fisherExactTwoSided(table[0], table[1], table[2], table[3]);
    QVERIFY2(close(t.log2p, log2p, 1e-9), qPrintable(QString::number(t.log2p, 'g', 17)));
    // The table's own probability bounds p from below, and is p itself
    // where no other table is as unlikely.
    const double own = fisherTableLog2(table[0], table[1], table[2], table[3]);
    QVERIFY2(own <= t.log2p + 1e-9, qPrintable(QString::number(own, 'g', 17)));
    if (p == 0) {
        QCOMPARE(t.p, 0.0);
    } else {
        QVERIFY2(close(t.p, p, 1e-9), qPrintable(QString::number(t.p, 'g', 17)));
    }
}

namespace {

// Words of 1 to 20 bytes in no order of length, so that the 64-word blocks
// of the counting mix long words after short ones and end part full.
std::vector<std::string> mixedLengthWords(int count) {
    std::vector<std::string> words;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        std::string w = std::to_string(i);
        const std::size_t length = 1 + (state >> 24) % 20;
        while (w.size() < length) {
            w += static_cast<char>('a' + (state >> (w.size() % 20)) % 26);
        }
        words.push_back(w);
    }
    return words;
}

// CRC-like: linear over GF(2), so that flipping one input bit changes the
// same output bits in every word of one length.
std::int32_t linearHash(std::string_view s) {
    std::uint32_t h = 0;
    for (const char c : s) {
        h = ((h << 5) | (h >> 27)) ^ static_cast<unsigned char>(c);
    }
    return static_cast<std::int32_t>(h);
}

// The changes of every word's hash when input bit `in` of it is flipped,
// hashed anew word by word; none for a word too short to hold the bit.
std::vector<std::uint32_t> changesByHand(const std::vector<std::string_view>& words, HashFn fn,
                                         int in) {
    std::vector<std::uint32_t> changes;
    for (const std::string_view w : words) {
        if (w.size() * 8 > static_cast<std::size_t>(in)) {
            std::string flipped(w);
            char& byte = flipped[static_cast<std::size_t>(in) / 8];
            byte = static_cast<char>(byte ^ (1 << (in % 8)));
            changes.push_back(static_cast<std::uint32_t>(fn(w)) ^
                              static_cast<std::uint32_t>(fn(flipped)));
        }
    }
    return changes;
}

// The 2x2 table of output bits j and k over those changes: {both, only j,
// only k, neither}.
std::array<std::int64_t, 4> pairByHand(const std::vector<std::uint32_t>& changes, int j, int k) {
    std::array<std::int64_t, 4> t{};
    for (const std::uint32_t d : changes) {
        const bool bj = ((d >> j) & 1u) != 0;
        const bool bk = ((d >> k) & 1u) != 0;
        ++t[bj ? (bk ? 0 : 1) : (bk ? 2 : 3)];
    }
    return t;
}

// Pair (j, k) of input bit `in` tested as the test tests it: its
// correlation, which test, and its p; nothing for a pair with a margin of 0.
std::optional<BicWorst> pairTestByHand(const std::vector<std::uint32_t>& changes, int in, int j,
                                       int k) {
    const auto [a, b, c, d] = pairByHand(changes, j, k);
    if (a + b == 0 || c + d == 0 || a + c == 0 || b + d == 0) {
        return std::nullopt;
    }
    const double phi = static_cast<double>(a * d - b * c) /
                       std::sqrt(static_cast<double>(a + b) * static_cast<double>(c + d) *
                                 static_cast<double>(a + c) * static_cast<double>(b + d));
    const auto n = static_cast<double>(a + b + c + d);
    const double least = static_cast<double>(std::min(a + b, c + d)) *
                         static_cast<double>(std::min(a + c, b + d)) / n;
    const bool byFisher = least < kBicMinExpected;
    const Tail t =
        byFisher ? fisherExactTwoSided(a, b, c, d) : chiSquaredUpperTail(n * phi * phi, 1);
    return BicWorst{in, j, k, phi, byFisher, t.p, t.log2p};
}

} // namespace

void tst_Quality::bicCounts_data() {
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<int>("count");
    // Bernstein's carries tie neighbouring bits together; the linear hash's
    // tables depend on the length alone.
    QTest::newRow("Bernstein, 1000 words") << Fn{hashBernstein} << 1000;
    QTest::newRow("linear, 1000 words") << Fn{linearHash} << 1000;
    QTest::newRow("Murmur, 130 words") << Fn{hashMurmur} << 130;
}

// The bit-sliced counts against every table counted by hand: the worst input
// bit's 496 correlations, the pairs tested and those taken by the exact test,
// and the worst pair among all. Mistakes: a column transposed the wrong way,
// a pair's place in the triangle, a short word's bits left over from the
// last block, the trials of a row.
void tst_Quality::bicCounts() {
    QFETCH(Fn, fn);
    QFETCH(int, count);
    const Words list(mixedLengthWords(count));
    const DistinctList distinct(list.views);
    const std::vector<std::uint32_t> hashes = list.hashes(fn.fn);
    const BicQuality q = bitIndependence(TestInput{distinct, hashes, fn.fn});
    QCOMPARE(q.words, static_cast<std::size_t>(count));
    QCOMPARE(q.inputRows, 128);

    std::int64_t pairs = 0;
    std::int64_t exact = 0;
    BicWorst worst;
    bool haveWorst = false;
    for (int in = 0; in < q.inputRows; ++in) {
        const std::vector<std::uint32_t> changes = changesByHand(list.views, fn.fn, in);
        QCOMPARE(q.trials[static_cast<std::size_t>(in)], static_cast<std::int64_t>(changes.size()));
        for (int j = 0; j < kAvalancheOutputBits; ++j) {
            for (int k = j + 1; k < kAvalancheOutputBits; ++k) {
                const std::optional<BicWorst> hand = pairTestByHand(changes, in, j, k);
                if (in == q.worst.inputBit) {
                    QVERIFY2(close(q.correlation(j, k), hand ? hand->correlation : 0.0, 1e-12),
                             qPrintable(QStringLiteral("%1 %2").arg(j).arg(k)));
                    QCOMPARE(q.correlation(k, j), q.correlation(j, k));
                }
                if (!hand) {
                    continue;
                }
                ++pairs;
                exact += hand->exact ? 1 : 0;
                if (!haveWorst || hand->log2p < worst.log2p) {
                    haveWorst = true;
                    worst = *hand;
                }
            }
        }
    }
    QCOMPARE(q.pairs, pairs);
    QCOMPARE(q.exactPairs, exact);
    QVERIFY(haveWorst);
    QCOMPARE(q.worst.inputBit, worst.inputBit);
    QCOMPARE(q.worst.outputBit, worst.outputBit);
    QCOMPARE(q.worst.otherBit, worst.otherBit);
    QCOMPARE(q.worst.exact, worst.exact);
    QVERIFY(close(q.worst.log2p, worst.log2p, 1e-12));
    QVERIFY(close(q.log2pScaled, quality::log2Scaled(worst.log2p, pairs), 1e-12));
}

void tst_Quality::bicVerdict_data() {
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<bool>("mixedLengths");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<std::int64_t>("pairs"); // -1: not checked

    QTest::newRow("well mixed") << Fn{strongHash} << true << Verdict::Pass << std::int64_t{-1};
    // Words of one length: a linear hash changes the same bits on every
    // flip of an input bit, so every bit always or never changes and no
    // pair is evidence either way.
    QTest::newRow("linear, one length")
        << Fn{linearHash} << false << Verdict::Pass << std::int64_t{0};
    QTest::newRow("linear, lengths 1 to 8")
        << Fn{linearHash} << true << Verdict::Fail << std::int64_t{-1};
    // Bits 24-31 change nothing: their rows hold no pair, the others all
    // 496 (2,000 words of 8 digits).
    QTest::newRow("byte 3 ignored")
        << Fn{strongHashIgnoringByte3} << false << Verdict::Pass << std::int64_t{56} * kBicPairs;
}

void tst_Quality::bicVerdict() {
    QFETCH(Fn, fn);
    QFETCH(bool, mixedLengths);
    QFETCH(Verdict, verdict);
    QFETCH(std::int64_t, pairs);

    // 2,000 numbers of 8 digits (distinct: 2654435761 is prime to 10^8), or
    // the distinct ones of their first 1 to 8 digits, as the quality tests
    // take them: a word repeated would repeat its flips too.
    std::vector<std::string> words;
    std::set<std::string> seen;
    char buf[16];
    for (std::uint64_t i = 0; i < 2000; ++i) {
        std::snprintf(buf, sizeof buf, "%08llu",
                      static_cast<unsigned long long>(i * 2654435761ull % 100000000ull));
        std::string w(buf, mixedLengths ? 1 + i % 8 : 8);
        if (seen.insert(w).second) {
            words.push_back(std::move(w));
        }
    }
    QCOMPARE(words.size() == 2000, !mixedLengths);
    const std::size_t count = words.size();
    const Words list(std::move(words));
    const BicQuality b = list.analyse(fn.fn).bic;
    QCOMPARE(b.words, count);
    QCOMPARE(b.verdict, verdict);
    if (pairs >= 0) {
        QCOMPARE(b.pairs, pairs);
    }
}

void tst_Quality::bicOnADictionary_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("CRC-32") << "CRC-32" << Verdict::Fail;
    QTest::newRow("CRC-32C") << "CRC-32C" << Verdict::Fail;
    QTest::newRow("SipHash-2-4") << "SipHash-2-4" << Verdict::Pass;
    QTest::newRow("XXH3") << "XXH3" << Verdict::Pass;
}

// The linear CRCs fail on an English dictionary (Debian's wamerican, which
// scripts/install-deps.sh installs), the well mixed functions pass: the
// verdicts bit independence exists to give.
void tst_Quality::bicOnADictionary() {
    QFETCH(QString, function);
    QFETCH(Verdict, verdict);
    const HashFunctionInfo* row = hashFunctionNamed(function.toStdString());
    QVERIFY(row != nullptr);
    static const WordList dictionary = [] {
        WordList w;
        loadWordFile(QStringLiteral("/usr/share/dict/words"), w);
        return w;
    }();
    QVERIFY2(dictionary.size() > 100'000, "no /usr/share/dict/words: scripts/install-deps.sh");
    const std::vector<std::string_view> distinct = quality::distinctWords(dictionary);
    const QualityResult q = analyseQuality(distinct, row->fn);
    // Over 100,000 distinct words: the avalanche test's evenly spaced sample.
    QCOMPARE(q.bic.words, kFlippedWords);
    QCOMPARE(q.bic.words, q.avalanche.words);
    QCOMPARE(q.bic.verdict, verdict);
}

// Under --seeds the row's verdict is the one across the seeds, as every
// other row's. Mistake: the first seed's own verdict.
void tst_Quality::bicVerdictAcrossSeeds() {
    const auto row =
        std::find_if(kQualityTests.begin(), kQualityTests.end(),
                     [](const QualityTest& t) { return std::string_view(t.key) == "bic"; });
    QVERIFY(row != kQualityTests.end());
    QualityResult q;
    q.bic.verdict = Verdict::Pass;
    QCOMPARE(row->verdict(q), Verdict::Pass);
    AcrossSeeds across;
    across.count = 4;
    SeedTestSummary bic;
    bic.key = "bic";
    bic.verdict = Verdict::Fail;
    bic.failedSeeds = 4;
    across.tests.push_back(bic);
    q.seeds = across;
    QCOMPARE(row->verdict(q), Verdict::Fail);
}

void tst_Quality::consecutive_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<double>("averageInput");
    QTest::addColumn<double>("averageOutput");
    QTest::addColumn<qint64>("largestInput");
    QTest::addColumn<int>("largestOutput");
    QTest::addColumn<qint64>("smallestInput");
    QTest::addColumn<int>("smallestOutput");

    // Under lengthHash. Pairs (input bits; output = popcount of len ^ len):
    // a/b 2;0  b/abc 2+3+4 = 9;1 (b padded)  abc/abd 3;0  abd/ab 3;1
    // ab/c 1+3 = 4;2  c/"c\3" 2;2: the first pair with 2 bits is a/b.
    QTest::newRow("padding, first of equal pairs")
        << QList<QByteArray>{"a", "b", "abc", "abd", "ab", "c", QByteArray("c\x03", 2)} << 23.0 / 6
        << 1.0 << qint64(9) << 1 << qint64(2) << 0;
    QTest::newRow("two words") << QList<QByteArray>{"a", "bcd"} << 2.0 + 3 + 4 << 1.0 << qint64(9)
                               << 1 << qint64(9) << 1;
    // Words past 8 bytes: 10/17 bytes differ in 35 bits (bytes 8 and 9 against
    // "kl", bytes 10..16 against zero padding); 17/8 in 69;
    // popcount(10 ^ 17) = 4, popcount(17 ^ 8) = 3.
    QTest::newRow("longer than 8 bytes, padded across blocks")
        << QList<QByteArray>{"abcdefghij", "abcdefghklmnopqrs", "zyxwvuts"} << 52.0 << 3.5
        << qint64(69) << 3 << qint64(35) << 4;
    QTest::newRow("one word: no pair")
        << QList<QByteArray>{"a"} << 0.0 << 0.0 << qint64(0) << 0 << qint64(0) << 0;
}

void tst_Quality::consecutive() {
    QFETCH(QList<QByteArray>, words);
    QFETCH(double, averageInput);
    QFETCH(double, averageOutput);
    QFETCH(qint64, largestInput);
    QFETCH(int, largestOutput);
    QFETCH(qint64, smallestInput);
    QFETCH(int, smallestOutput);

    const Words list(toStrings(words));
    const ConsecutiveQuality c = list.analyse(lengthHash).consecutive;
    QCOMPARE(c.averageInputBits, averageInput);
    QCOMPARE(c.averageOutputBits, averageOutput);
    QCOMPARE(c.largestInput.input, largestInput);
    QCOMPARE(c.largestInput.output, largestOutput);
    QCOMPARE(c.smallestInput.input, smallestInput);
    QCOMPARE(c.smallestInput.output, smallestOutput);
}

void tst_Quality::tinyLists_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::newRow("no word") << QList<QByteArray>{};
    QTest::newRow("one word") << QList<QByteArray>{"only"};
    QTest::newRow("two words") << QList<QByteArray>{"one", "two"};
}

void tst_Quality::tinyLists() {
    QFETCH(QList<QByteArray>, words);
    const Words list(toStrings(words));
    const QualityResult r = list.analyse(hashFnv);
    QCOMPARE(r.distinctWords, static_cast<std::size_t>(words.size()));
    for (const double v : allFigures(r)) {
        QVERIFY(std::isfinite(v));
    }
    // Nothing to see is no evidence against the function.
    QCOMPARE(r.collisions.verdict, Verdict::Pass);
    QCOMPARE(r.widths.verdict, Verdict::Pass);
    QCOMPARE(r.buckets.verdict, Verdict::Pass);
    QCOMPARE(r.avalanche.verdict, Verdict::Pass);
    QCOMPARE(r.collisions.observed, std::int64_t{0});
    // 2^k >= 4m holds for every width, m / 2^k >= 5 for none.
    QCOMPARE(r.widths.rows.size(), std::size_t{50});
    QVERIFY(r.buckets.rows.empty());
    QVERIFY(!r.buckets.worstLow.has_value());
}

void tst_Quality::progress() {
    const Words list(numbered("%d", 5000));
    std::vector<std::int32_t> values;
    analyseQuality(list.views, hashMurmur, [&](std::int32_t v) { values.push_back(v); });
    QVERIFY(!values.empty());
    QCOMPARE(values.back(), 100);
    for (std::size_t i = 1; i < values.size(); ++i) {
        QVERIFY(values[i - 1] <= values[i]);
    }
    QVERIFY(values.front() >= 0);
}

void tst_Quality::sameOnOneThreadAndMany_data() {
    QTest::addColumn<Fn>("fn");
    QTest::newRow("Murmur") << Fn{hashMurmur};
    QTest::newRow("Bernstein") << Fn{hashBernstein};
    QTest::newRow("One-at-a-Time") << Fn{hashOneAtATime};
}

void tst_Quality::sameOnOneThreadAndMany() {
    QFETCH(Fn, fn);
    // Every word twice, so that the distinct words take some finding, and
    // enough of them to spread over the threads; the chunk boundaries differ
    // with the thread count.
    std::string file;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 120000; ++i) {
            file += 'w';
            file += std::to_string(i * 7919 % 120000);
            file += '\n';
        }
    }
    WordList words;
    words.assign(file);

    const auto run = [&] {
        const std::vector<std::string_view> distinct = quality::distinctWords(words);
        return std::make_pair(distinct, analyseQuality(distinct, fn.fn));
    };
    const auto many = run();
    decltype(run()) one;
    {
        const tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        one = run();
    }
    QCOMPARE(many.first.size(), std::size_t{120000});
    QVERIFY(one.first == many.first);
    // Bit for bit: operator== compares every double exactly.
    QVERIFY(one.second.collisions == many.second.collisions);
    QVERIFY(one.second.widths == many.second.widths);
    QVERIFY(one.second.buckets == many.second.buckets);
    QVERIFY(one.second.avalanche == many.second.avalanche);
    QVERIFY(one.second.consecutive == many.second.consecutive);
    QVERIFY(one.second.table == many.second.table);
    QVERIFY(one.second.bic == many.second.bic);
}

// The tests that name their own analysis in kQualityTests run side by side
// in any order. One that reads a member another fills, or writes a member
// not its own, gives another result when the order turns round, or leaves
// analyseQuality()'s result changed when it runs again on top of it.
void tst_Quality::tableAnalysesInAnyOrder_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<Fn>("fn");
    QTest::newRow("no word") << QList<QByteArray>{} << Fn{hashFnv};
    QTest::newRow("neighbours, lengths")
        << QList<QByteArray>{"a", "b", "abc", "abd", "ab"} << Fn{lengthHash};
    QList<QByteArray> many;
    for (const std::string& w : numbered("w%d", 3000)) {
        many.append(QByteArray::fromStdString(w));
    }
    QTest::newRow("3,000 words, Murmur") << many << Fn{hashMurmur};
    QTest::newRow("3,000 words, one value") << many << Fn{constantHash};
}

void tst_Quality::tableAnalysesInAnyOrder() {
    QFETCH(QList<QByteArray>, words);
    QFETCH(Fn, fn);
    const Words list(toStrings(words));
    const DistinctList distinct(list.views);
    const std::vector<std::uint32_t> hashes = list.hashes(fn.fn);
    const TestInput in{distinct, hashes, fn.fn};

    QualityResult forward;
    for (const QualityTest& t : kQualityTests) {
        if (t.analyse != nullptr) {
            t.analyse(in, forward);
        }
    }
    QualityResult backward;
    for (auto t = kQualityTests.rbegin(); t != kQualityTests.rend(); ++t) {
        if (t->analyse != nullptr) {
            t->analyse(in, backward);
        }
    }
    QVERIFY(forward == backward);

    const QualityResult whole = list.analyse(fn.fn);
    QualityResult again = whole;
    for (auto t = kQualityTests.rbegin(); t != kQualityTests.rend(); ++t) {
        if (t->analyse != nullptr) {
            t->analyse(in, again);
        }
    }
    QVERIFY(again == whole);
    // What analyseQuality() runs through the table is what the table's rows
    // give: the neighbouring words and the hash tables among them.
    QVERIFY(forward.consecutive == whole.consecutive);
    QVERIFY(forward.table == whole.table);
    QVERIFY(forward.bic == whole.bic);
}

QTEST_APPLESS_MAIN(tst_Quality)
#include "tst_quality.moc"
