// The figures behind the distribution and time charts, counted by hand: the
// bins over the hashes' own range (where a narrow range starts, how wide a
// bin is, the whole range for well-mixed values) and the per-call figure
// that the clock's cost is subtracted from.
//
// The likely mistakes: a bin width one step too narrow (a hash past the last
// bin) or too wide, a negative lowest hash rounded toward zero instead of
// down (its bin index below 0), a narrow range drawn in the whole range's
// bins, and a trimmed mean that keeps an interrupted call or drops the wrong
// end.

#include "report/figures.h"
#include "run/clock_cost.h"

#include <QtTest>

#include <climits>
#include <cmath>

using namespace hashdemo;
using namespace hashdemo::report;

Q_DECLARE_METATYPE(std::vector<std::int32_t>)
Q_DECLARE_METATYPE(std::vector<float>)

class TestReportRanges : public QObject {
    Q_OBJECT

private slots:
    void hashBins_data();
    void hashBins();
    void wellMixedKeepsTheWholeRange();
    void middleHalfMean_data();
    void middleHalfMean();
    void timeByLengthMiddle();
    void clockPairIsAFigure();
};

void TestReportRanges::hashBins_data() {
    QTest::addColumn<std::vector<std::int32_t>>("hashes");
    QTest::addColumn<int>("shift");
    QTest::addColumn<std::int64_t>("first");
    QTest::addColumn<int>("lastBin"); // the highest hash's bin
    using H = std::vector<std::int32_t>;
    // A sum of bytes: 384..1663 spans 1279, more than 64 bins of 16, within
    // 64 of 32 (bins 12..51 of 32, counted from 384 = 12 * 32).
    QTest::newRow("sum of bytes") << H{384, 1000, 1663} << 5 << std::int64_t{384} << 39;
    // One value: where it lies in the whole range (bin 32 holds 0..2^26).
    QTest::newRow("one value") << H{7, 7, 7} << 26 << std::int64_t{INT_MIN} << 32;
    // 64 values fit in 64 bins of 1; 65 need bins of 2.
    QTest::newRow("64 values") << H{-100, -37} << 0 << std::int64_t{-100} << 63;
    QTest::newRow("65 values") << H{-100, -36} << 1 << std::int64_t{-100} << 32;
    // -101 rounds down to -102, a multiple of 2, not toward zero to -100.
    QTest::newRow("odd negative lowest") << H{-101, -37} << 1 << std::int64_t{-102} << 32;
    QTest::newRow("across zero") << H{-1, 0} << 0 << std::int64_t{-1} << 1;
    // The non-negative half: 64 bins of 2^25.
    QTest::newRow("upper half") << H{0, INT_MAX} << 25 << std::int64_t{0} << 63;
}

void TestReportRanges::hashBins() {
    QFETCH(std::vector<std::int32_t>, hashes);
    QFETCH(int, shift);
    QFETCH(std::int64_t, first);
    QFETCH(int, lastBin);
    const HashBins bins = report::hashBins(hashes);
    QCOMPARE(bins.shift, shift);
    QCOMPARE(bins.first, first);
    QVERIFY(bins.counts[static_cast<std::size_t>(lastBin)] > 0);
    std::int64_t total = 0;
    for (int i = 0; i < kDistributionBins; ++i) {
        total += bins.counts[static_cast<std::size_t>(i)];
        if (i > lastBin) {
            QCOMPARE(bins.counts[static_cast<std::size_t>(i)], std::int64_t{0});
        }
    }
    QCOMPARE(total, static_cast<std::int64_t>(hashes.size()));
    if (shift < 26) {
        QVERIFY(bins.counts[0] > 0); // the lowest hash's bin
    }
}

void TestReportRanges::wellMixedKeepsTheWholeRange() {
    // Values near both ends: the bins of the whole range, as
    // distributionBins() counts them.
    const std::vector<std::int32_t> hashes = {INT_MIN + 5, -1, 0, 12345, INT_MAX - 5};
    const HashBins bins = report::hashBins(hashes);
    QCOMPARE(bins.shift, 26);
    QCOMPARE(bins.first, std::int64_t{INT_MIN});
    QCOMPARE(bins.counts, distributionBins(hashes));
    // No hash at all: the whole range, empty.
    const HashBins none = report::hashBins({});
    QCOMPARE(none.shift, 26);
    QCOMPARE(none.counts, (std::array<std::int64_t, kDistributionBins>{}));
}

void TestReportRanges::middleHalfMean_data() {
    QTest::addColumn<std::vector<float>>("times");
    QTest::addColumn<double>("mean");
    QTest::newRow("none") << std::vector<float>{} << 0.0;
    QTest::newRow("one") << std::vector<float>{5.0f} << 5.0;
    // Sorted 1, 2, 3, 100: the middle two; the interrupted call is out.
    QTest::newRow("an interruption") << std::vector<float>{100.0f, 3.0f, 1.0f, 2.0f} << 2.5;
    // A clock of 10-unit steps: three calls of 30, five of 40. The median
    // is a whole step (40); the middle half's mean (30, 40, 40, 40) is not.
    QTest::newRow("clock steps") << std::vector<float>{40, 30, 40, 40, 30, 40, 30, 40} << 37.5;
    // n = 7: sorted [1, 6), five values kept, one dropped at each end.
    QTest::newRow("seven") << std::vector<float>{7, 1, 6, 2, 5, 3, 4} << 4.0;
}

void TestReportRanges::middleHalfMean() {
    QFETCH(std::vector<float>, times);
    QFETCH(double, mean);
    QCOMPARE(hashdemo::middleHalfMean(times), mean);
}

void TestReportRanges::timeByLengthMiddle() {
    WordList words;
    words.assign("a\nb\nc\nd\ne\nf\ng\nh\nij\n");
    // Length 1: eight calls, sorted 1 1 1 2 2 2 2 50 (µs): median 2, middle
    // half 1 2 2 2 -> 1.75. Length 2: one call of 0.5.
    const std::vector<float> times = {2, 1, 50, 2, 1, 2, 1, 2, 0.5f};
    const std::vector<LengthTime> rows = timeByLength(groupByLength(words), times);
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(rows[0].medianNs, 2000.0);
    QCOMPARE(rows[0].middleNs, 1750.0);
    QCOMPARE(rows[1].middleNs, 500.0);
}

void TestReportRanges::clockPairIsAFigure() {
    // Not a timing: only that one call, or none asked for, gives a duration
    // in nanoseconds that a chart can subtract (a clock may tick coarser
    // than the pair, so 0 is allowed).
    for (const std::size_t calls : {std::size_t{0}, std::size_t{1}, std::size_t{101}}) {
        const double ns = clockPairNs(calls);
        QVERIFY2(std::isfinite(ns) && ns >= 0, qPrintable(QString::number(ns)));
    }
}

QTEST_GUILESS_MAIN(TestReportRanges)
#include "tst_report_ranges.moc"
