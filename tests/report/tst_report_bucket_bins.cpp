// The bucket chart's bars without drawing them: which row is drawn, where the
// range of loads starts and ends, how bars merge, when end bars appear, and
// that the expectations add up to the buckets.
//
// The likely mistakes each row below would show: a fixed range that puts a
// wide row's every bucket into its last bar (the largest bar an end bar), a
// range off by one at either end, merged bars whose loads overlap or leave a
// gap, an end bar drawn empty or dropped while it holds buckets, the
// expectation of a merged bar taken at one load instead of summed over its
// loads, and a row of 2 buckets drawn where a wider one shows a shape.

#include "analysis/splitmix64.h"
#include "report/bucket_bins.h"
#include "report/figures.h"

#include <QtTest>

#include <boost/math/distributions/poisson.hpp>

#include <cmath>
#include <numeric>

using namespace hashdemo;
using namespace hashdemo::report;

Q_DECLARE_METATYPE(std::vector<std::int64_t>)

namespace {

// A well-mixed function: splitmix64's finaliser of the word's index, one
// value per word, as a hash of 100,000 distinct words would spread.
std::vector<std::int32_t> wellMixed(std::size_t n) {
    std::vector<std::int32_t> hashes(n);
    SplitMix64 stream(0x9E3779B97F4A7C15ull);
    for (std::int32_t& h : hashes) {
        h = static_cast<std::int32_t>(static_cast<std::uint32_t>(stream.next() >> 32));
    }
    return hashes;
}

// Loads where `buckets` buckets all hold `load` values.
std::vector<std::int64_t> allAt(std::int64_t load, std::int64_t buckets) {
    std::vector<std::int64_t> loads(static_cast<std::size_t>(load) + 1, 0);
    loads.back() = buckets;
    return loads;
}

// Rows 1..maxBits of both sides, as the bucket test lists them.
quality::BucketQuality rowsUpTo(int maxBits) {
    quality::BucketQuality q;
    for (const quality::Side side : {quality::Side::Low, quality::Side::High}) {
        for (int k = 1; k <= maxBits; ++k) {
            quality::BucketRow row;
            row.bits = k;
            row.side = side;
            q.rows.push_back(row);
        }
    }
    return q;
}

// Every bar's loads follow the previous bar's without a gap or an overlap,
// the range's bars are `width` wide, and the range covers from..to.
void checkTiling(const BucketBins& b) {
    QVERIFY(!b.bins.empty());
    QCOMPARE(b.bins.front().first, b.bins.front().kind == BinKind::Fewer ? 0 : b.from);
    for (std::size_t i = 1; i < b.bins.size(); ++i) {
        QCOMPARE(b.bins[i].first, b.bins[i - 1].last + 1);
    }
    for (const BucketBin& bin : b.bins) {
        if (bin.kind == BinKind::Range) {
            QCOMPARE(bin.last - bin.first + 1, b.width);
            QVERIFY(bin.first >= b.from && bin.last <= b.to);
        }
    }
    QCOMPARE((b.to - b.from + 1) % b.width, std::int64_t{0});
}

} // namespace

class TestReportBucketBins : public QObject {
    Q_OBJECT

private slots:
    void range_data();
    void range();
    void wellMixedPeaksInside_data();
    void wellMixedPeaksInside();
    void endBarsOnlyWhenFilled();
    void mergedExpectationSumsItsLoads();
    void expectationsAddUpToTheBuckets();
    void drawnRow_data();
    void drawnRow();
    void drawnLoadsAreTheDrawnRows();
};

void TestReportBucketBins::range_data() {
    QTest::addColumn<std::size_t>("values");
    QTest::addColumn<int>("bits");
    QTest::addColumn<std::int64_t>("from");
    QTest::addColumn<std::int64_t>("atLeastTo");
    QTest::addColumn<std::int64_t>("width");
    // 51 per bucket: 51 -+ 35.7 is 15.3..86.7, so loads 15..87, 73 of them:
    // bars of 2, 37 bars, the last one 87..88.
    QTest::newRow("lambda 51") << std::size_t{51} * 2048 << 11 << std::int64_t{15}
                               << std::int64_t{87} << std::int64_t{2};
    // 6.25 per bucket: the range starts at 0 (6.25 - 12.5 < 0), ends at
    // ceil(18.75) = 19, 20 bars of one load.
    QTest::newRow("lambda 6.25") << std::size_t{102400} << 14 << std::int64_t{0} << std::int64_t{19}
                                 << std::int64_t{1};
    // 50,000 per bucket: 50000 -+ 1118.03, loads 48881..51119, 2239 of
    // them: bars of 56, 40 bars.
    QTest::newRow("lambda 50000") << std::size_t{100000} << 1 << std::int64_t{48881}
                                  << std::int64_t{51119} << std::int64_t{56};
    // 15 loads (lambda 4, 0..14) stay one per bar; 51 (lambda 25, 0..50)
    // are more than 40 and merge in twos, the last bar 50..51.
    QTest::newRow("lambda 4") << std::size_t{64} << 4 << std::int64_t{0} << std::int64_t{14}
                              << std::int64_t{1};
    QTest::newRow("lambda 25") << std::size_t{400} << 4 << std::int64_t{0} << std::int64_t{50}
                               << std::int64_t{2};
}

void TestReportBucketBins::range() {
    QFETCH(std::size_t, values);
    QFETCH(int, bits);
    QFETCH(std::int64_t, from);
    QFETCH(std::int64_t, atLeastTo);
    QFETCH(std::int64_t, width);
    const double lambda = std::ldexp(static_cast<double>(values), -bits);
    // Every bucket at the mean: no end bar.
    const auto mean = static_cast<std::int64_t>(std::llround(lambda));
    const BucketBins b = bucketBins(allAt(mean, std::int64_t{1} << bits), values, bits);
    QCOMPARE(b.lambda, lambda);
    QCOMPARE(b.from, from);
    QCOMPARE(b.width, width);
    QVERIFY2(b.to >= atLeastTo && b.to < atLeastTo + width, qPrintable(QString::number(b.to)));
    QVERIFY(static_cast<std::int64_t>(b.bins.size()) <= kMostRangeBars);
    QCOMPARE(b.bins.front().kind, BinKind::Range);
    QCOMPARE(b.bins.front().first, from);
    QCOMPARE(b.bins.back().kind, BinKind::Range);
    // Tiling from `from` on: the range alone starts there, not at 0.
    for (std::size_t i = 1; i < b.bins.size(); ++i) {
        QCOMPARE(b.bins[i].first, b.bins[i - 1].last + 1);
        QCOMPARE(b.bins[i].last - b.bins[i].first + 1, width);
    }
    QCOMPARE(b.bins.back().last, b.to);
    // All the buckets are in the bar that holds the mean.
    std::int64_t total = 0;
    for (const BucketBin& bin : b.bins) {
        total += bin.buckets;
        if (bin.buckets > 0) {
            QVERIFY(bin.first <= mean && mean <= bin.last);
        }
    }
    QCOMPARE(total, std::int64_t{1} << bits);
}

void TestReportBucketBins::wellMixedPeaksInside_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<quality::Side>("side");
    // 100,000 values: 6.1 per bucket at 14 bits, 48.8 at 11 (Murmur's worst
    // row on a real dictionary), 390.6 at 8, 50,000 at 1.
    QTest::newRow("14 low bits") << 14 << quality::Side::Low;
    QTest::newRow("11 high bits") << 11 << quality::Side::High;
    QTest::newRow("8 low bits") << 8 << quality::Side::Low;
    QTest::newRow("1 high bit") << 1 << quality::Side::High;
}

void TestReportBucketBins::wellMixedPeaksInside() {
    QFETCH(int, bits);
    QFETCH(quality::Side, side);
    const std::vector<std::int32_t> hashes = wellMixed(100000);
    const BucketBins b = bucketBins(bucketLoads(hashes, bits, side), hashes.size(), bits);
    checkTiling(b);
    // The peak is inside the range, with a bar either side of it: a fixed
    // range of loads would put it at its end.
    const auto largest =
        std::max_element(b.bins.begin(), b.bins.end(), [](const BucketBin& x, const BucketBin& y) {
            return x.buckets < y.buckets;
        });
    QVERIFY(largest != b.bins.begin());
    QVERIFY(largest + 1 != b.bins.end());
    QCOMPARE(largest->kind, BinKind::Range);
    // A well-mixed hash leaves no bucket five deviations out.
    QCOMPARE(b.bins.front().kind, BinKind::Range);
    QCOMPARE(b.bins.back().kind, BinKind::Range);
    QVERIFY(static_cast<std::int64_t>(b.bins.size()) <= kMostRangeBars);
}

void TestReportBucketBins::endBarsOnlyWhenFilled() {
    // 16 buckets of 51 on average (816 values), range 15..88 (bars of 2):
    // 14 buckets at 51, one empty, one of 102.
    std::vector<std::int64_t> loads(103, 0);
    loads[51] = 14;
    loads[0] = 1;
    loads[102] = 1;
    const BucketBins b = bucketBins(loads, 816, 4);
    QCOMPARE(b.from, std::int64_t{15});
    QCOMPARE(b.bins.front().kind, BinKind::Fewer);
    QCOMPARE(b.bins.front().first, b.bins.front().kind == BinKind::Fewer ? 0 : b.from);
    QCOMPARE(b.bins.front().last, std::int64_t{14});
    QCOMPARE(b.bins.front().buckets, std::int64_t{1});
    QCOMPARE(b.bins.back().kind, BinKind::More);
    QCOMPARE(b.bins.back().first, b.to + 1);
    QCOMPARE(b.bins.back().last, std::int64_t{102});
    QCOMPARE(b.bins.back().buckets, std::int64_t{1});
    checkTiling(b);

    // Without the outliers neither end bar: an empty one would draw nothing
    // but a mark of the expectation.
    loads[51] = 16;
    loads[0] = 0;
    loads[102] = 0;
    const BucketBins inside = bucketBins(loads, 816, 4);
    QCOMPARE(inside.bins.front().kind, BinKind::Range);
    QCOMPARE(inside.bins.back().kind, BinKind::Range);
}

void TestReportBucketBins::mergedExpectationSumsItsLoads() {
    // lambda 51 at 2^11 buckets: bars of 2 loads; each bar expects the sum
    // of its two loads' Poisson probabilities, not one of them.
    const std::size_t values = std::size_t{51} * 2048;
    const std::vector<std::int64_t> loads = allAt(51, 2048);
    const BucketBins b = bucketBins(loads, values, 11);
    const boost::math::poisson_distribution<double> poisson(51.0);
    for (const BucketBin& bin : b.bins) {
        double sum = 0;
        for (std::int64_t j = bin.first; j <= bin.last; ++j) {
            sum += boost::math::pdf(poisson, static_cast<double>(j));
        }
        QVERIFY2(std::abs(bin.expected - 2048 * sum) < 1e-9 * 2048,
                 qPrintable(QStringLiteral("%1..%2").arg(bin.first).arg(bin.last)));
    }
}

void TestReportBucketBins::expectationsAddUpToTheBuckets() {
    // With both end bars, the bars expect every bucket: the end bars hold
    // the whole tails, not only the loads seen.
    std::vector<std::int64_t> loads(120, 0);
    loads[0] = 1;
    loads[50] = 2046;
    loads[119] = 1;
    const BucketBins b = bucketBins(loads, std::size_t{51} * 2048, 11);
    QCOMPARE(b.bins.front().kind, BinKind::Fewer);
    QCOMPARE(b.bins.back().kind, BinKind::More);
    double expected = 0;
    std::int64_t buckets = 0;
    for (const BucketBin& bin : b.bins) {
        expected += bin.expected;
        buckets += bin.buckets;
    }
    QVERIFY2(std::abs(expected - 2048) < 1e-6, qPrintable(QString::number(expected, 'g', 17)));
    QCOMPARE(buckets, std::int64_t{2048});
}

void TestReportBucketBins::drawnRow_data() {
    QTest::addColumn<std::size_t>("values");
    QTest::addColumn<int>("worstBits");
    QTest::addColumn<int>("worstSide"); // 0 low, 1 high
    QTest::addColumn<int>("drawnBits");
    // 2 buckets of 50,000: too few to draw; the widest row of the same side
    // with 5 or more per bucket is 14 bits (6.1), not 15 (3.05).
    QTest::newRow("2 buckets of 50000") << std::size_t{100000} << 1 << 1 << 14;
    // 390 per bucket: drawn as it is.
    QTest::newRow("lambda 390") << std::size_t{100000} << 8 << 0 << 8;
    // 1,000 per bucket is still drawn; 1,001 is not.
    QTest::newRow("lambda 1000") << std::size_t{1000} * 64 << 6 << 0 << 6;
    QTest::newRow("lambda 1000.5") << std::size_t{2001} * 32 << 6 << 0 << 13;
}

void TestReportBucketBins::drawnRow() {
    QFETCH(std::size_t, values);
    QFETCH(int, worstBits);
    QFETCH(int, worstSide);
    QFETCH(int, drawnBits);
    quality::BucketQuality q = rowsUpTo(20);
    const quality::Side side = worstSide == 0 ? quality::Side::Low : quality::Side::High;
    const auto at = [&](int bits, quality::Side s) {
        return std::find_if(q.rows.begin(), q.rows.end(), [&](const quality::BucketRow& r) {
            return r.bits == bits && r.side == s;
        });
    };
    const quality::BucketRow* worst = &*at(worstBits, side);
    const quality::BucketRow* drawn = drawnBucketRow(q, worst, values);
    QVERIFY(drawn != nullptr);
    QCOMPARE(drawn->bits, drawnBits);
    // The same side as the worst row: the other side's rows are another test.
    QCOMPARE(drawn->side, side);
    QCOMPARE(drawn == worst, drawnBits == worstBits);
}

void TestReportBucketBins::drawnLoadsAreTheDrawnRows() {
    // Two buckets of 50,000 (the high bit) give the loads of 2^14 high-bit
    // buckets: 16,384 buckets holding the 100,000 values.
    const std::vector<std::int32_t> hashes = wellMixed(100000);
    const quality::BucketQuality q = rowsUpTo(14);
    const quality::BucketRow* worst = &q.rows[14]; // high side, 1 bit
    QCOMPARE(worst->bits, 1);
    QCOMPARE(worst->side, quality::Side::High);
    const std::vector<std::int64_t> loads = drawnBucketLoads(hashes, q, worst);
    QCOMPARE(loads, bucketLoads(hashes, 14, quality::Side::High));
    QCOMPARE(std::accumulate(loads.begin(), loads.end(), std::int64_t{0}), std::int64_t{16384});
    QVERIFY(drawnBucketLoads(hashes, q, nullptr).empty());
}

QTEST_GUILESS_MAIN(TestReportBucketBins)
#include "tst_report_bucket_bins.moc"
