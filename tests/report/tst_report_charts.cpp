// What the charts say about the figures they draw, read from their SVG text:
// the bucket row drawn with its mean load (and, when it is not the worst
// row, which row is the worst and why it is not drawn), loads of another row
// refused, the clock's cost named in the time chart's legend, and a narrow
// distribution drawn over its own range.
//
// The likely mistakes: the worst row's title over another row's bars, the
// substitution drawn silently, the mean of the worst row given for the drawn
// one, a cost subtracted but not said (or said in microseconds), and a
// zoomed distribution that still claims the whole range; the hash tables'
// probes drawn on a scale that hides the ideal curve, or a chart without
// rows that says nothing.

#include "analysis/splitmix64.h"
#include "report/bucket_bins.h"
#include "report/charts.h"
#include "report/figures.h"

#include <QApplication>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

using namespace hashdemo;
using namespace hashdemo::report;

namespace {

std::vector<std::int32_t> wellMixed(std::size_t n) {
    std::vector<std::int32_t> hashes(n);
    SplitMix64 stream(0x243F6A8885A308D3ull);
    for (std::int32_t& h : hashes) {
        h = static_cast<std::int32_t>(static_cast<std::uint32_t>(stream.next() >> 32));
    }
    return hashes;
}

// Rows 1..14 of both sides, as the bucket test lists them for 100,000 values.
quality::BucketQuality fourteenRows() {
    quality::BucketQuality q;
    for (const quality::Side side : {quality::Side::Low, quality::Side::High}) {
        for (int k = 1; k <= 14; ++k) {
            quality::BucketRow row;
            row.bits = k;
            row.side = side;
            q.rows.push_back(row);
        }
    }
    return q;
}

const quality::BucketRow* rowOf(const quality::BucketQuality& q, int bits, quality::Side side) {
    for (const quality::BucketRow& row : q.rows) {
        if (row.bits == bits && row.side == side) {
            return &row;
        }
    }
    return nullptr;
}

// The chart's text: its SVG with the XML escapes of its title undone.
QString textOf(const QByteArray& svg) {
    QString text = QString::fromUtf8(svg);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

} // namespace

Q_DECLARE_METATYPE(hashdemo::quality::TableCost)

class TestReportCharts : public QObject {
    Q_OBJECT

private slots:
    void bucketChartNamesTheDrawnRow();
    void bucketChartSaysWhyAnotherRow();
    void bucketChartRefusesAnotherRowsLoads();
    void bucketChartNamesItsEndBars();
    void timeChartNamesTheClocksCost();
    void distributionChartSaysWhenZoomed();
    void tableChart_data();
    void tableChart();
    void tableBucketChartBothSides();
    void lengthSpeedChartOnTheGivenScale();
    void widthChartDrawsZeros_data();
    void widthChartDrawsZeros();
};

void TestReportCharts::bucketChartNamesTheDrawnRow() {
    // 48.8 per bucket at 2^11: drawn as it is.
    const std::vector<std::int32_t> hashes = wellMixed(100000);
    const quality::BucketQuality q = fourteenRows();
    const quality::BucketRow* worst = rowOf(q, 11, quality::Side::Low);
    const QString text =
        textOf(bucketChart(q, worst, drawnBucketLoads(hashes, q, worst), hashes.size()));
    QVERIFY(text.contains(QStringLiteral("Bucket loads at 2^11 buckets, low bits, mean 48.8")));
    QVERIFY(!text.contains(QStringLiteral("widest row")));
    // Bars of 2 loads from 13 on: 48.8 - 34.9 = 13.9.
    QVERIFY(text.contains(QStringLiteral("in bars of 2")));
}

void TestReportCharts::bucketChartSaysWhyAnotherRow() {
    // 2 buckets of 50,000: the widest row, 2^14 of the same side, is drawn,
    // and the title says which row is the worst and why it is not.
    const std::vector<std::int32_t> hashes = wellMixed(100000);
    const quality::BucketQuality q = fourteenRows();
    const quality::BucketRow* worst = rowOf(q, 1, quality::Side::High);
    const QString text =
        textOf(bucketChart(q, worst, drawnBucketLoads(hashes, q, worst), hashes.size()));
    QVERIFY(text.contains(QStringLiteral("Bucket loads at 2^14 buckets, high bits, mean 6.1")));
    QVERIFY(text.contains(QStringLiteral("the worst, 2^1 high bits (mean 50,000)")));
    QVERIFY(text.contains(QStringLiteral("too few buckets")));
    QVERIFY(text.contains(QStringLiteral("widest row")));
}

void TestReportCharts::bucketChartRefusesAnotherRowsLoads() {
    // The worst row's own loads (2 buckets) where the drawn row's (2^14) are
    // due: said, not drawn against the wrong expectation.
    const std::vector<std::int32_t> hashes = wellMixed(100000);
    const quality::BucketQuality q = fourteenRows();
    const quality::BucketRow* worst = rowOf(q, 1, quality::Side::High);
    const QString text =
        textOf(bucketChart(q, worst, bucketLoads(hashes, worst->bits, worst->side), hashes.size()));
    QVERIFY(text.contains(QStringLiteral("not those of 2^14 buckets")));
}

void TestReportCharts::bucketChartNamesItsEndBars() {
    // 16 buckets of 51 on average: one empty, one of 102, beyond the range
    // 15..88. Their labels are plain text: "<15" would be read as a tag and
    // vanish.
    quality::BucketQuality q;
    q.rows.push_back({4, quality::Side::Low, 0, 15, 1, 0, 102});
    std::vector<std::int64_t> loads(103, 0);
    loads[0] = 1;
    loads[51] = 14;
    loads[102] = 1;
    const QString text = textOf(bucketChart(q, &q.rows[0], loads, 816));
    QVERIFY(text.contains(QStringLiteral(">0-14</text>")));
    QVERIFY(text.contains(QStringLiteral(">89+</text>")));
    QVERIFY(text.contains(QStringLiteral("end bars beyond 5 deviations")));
}

void TestReportCharts::timeChartNamesTheClocksCost() {
    const std::vector<LengthTime> lengths = {{4, 10, 45.0, 41.5}, {8, 10, 50.0, 47.0}};
    QVERIFY(textOf(timeChart(lengths, 500.0, 38.25))
                .contains(QStringLiteral("less the clock's own 38 ns")));
    // Below 10 ns a tenth shows; no figure (NaN) subtracts nothing.
    QVERIFY(textOf(timeChart(lengths, 500.0, 7.24))
                .contains(QStringLiteral("less the clock's own 7.2 ns")));
    QVERIFY(textOf(timeChart(lengths, 500.0, std::nan("")))
                .contains(QStringLiteral("less the clock's own 0.0 ns")));
}

void TestReportCharts::distributionChartSaysWhenZoomed() {
    const std::vector<std::int32_t> sums = {384, 1000, 1663};
    const QString zoomed = textOf(distributionChart(hashBins(sums), sums.size()));
    QVERIFY(zoomed.contains(QStringLiteral("their range only")));
    QVERIFY(zoomed.contains(QStringLiteral("bins of 2^5")));
    const std::vector<std::int32_t> mixed = wellMixed(1000);
    const QString whole = textOf(distributionChart(hashBins(mixed), mixed.size()));
    QVERIFY(!whole.contains(QStringLiteral("range only")));
}

// Probing rows of both sides at the three targets, every hit costing
// `probes` on average.
// A curve at the loads 0.05 to 0.95 whose hits and misses are `scale`
// times an ideal hash's.
quality::TableCost curveAt(double scale) {
    quality::TableCost c;
    c.distinctWords = 1000;
    c.curveBits = 10;
    for (int j = 1; j <= quality::kCurveLast; ++j) {
        quality::CurvePoint p;
        p.words = static_cast<std::size_t>(j) * 1024 / 20 + 1;
        p.load = static_cast<double>(p.words) / 1024;
        p.expectedHit = (1 + 1 / (1 - p.load)) / 2;
        p.expectedMiss = (1 + 1 / ((1 - p.load) * (1 - p.load))) / 2;
        p.hitLow = p.hitHigh = scale * p.expectedHit;
        p.missLow = p.missHigh = scale * p.expectedMiss;
        c.curve.push_back(p);
    }
    return c;
}

void TestReportCharts::tableChart_data() {
    QTest::addColumn<quality::TableCost>("table");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("never");

    // Hits and misses on one log scale, whose top decade holds the worst
    // figure: an ideal-like function's misses near 0.95 reach a few hundred,
    // a clustering one's tens of thousands. No curve is said, not drawn as
    // an empty frame.
    QTest::newRow("near the ideal") << curveAt(1) << ">1000<"
                                    << ">10000<";
    QTest::newRow("clusters") << curveAt(100) << ">100000<"
                              << "fewer than";
    QTest::newRow("too few words") << quality::TableCost{} << "fewer than 16 distinct words"
                                   << "Hit, low bits";
}

void TestReportCharts::tableChart() {
    QFETCH(quality::TableCost, table);
    QFETCH(QString, says);
    QFETCH(QString, never);
    const QByteArray svg = tableCostChart(table);
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QString text = textOf(svg);
    QVERIFY(
        text.contains(QStringLiteral("Linear probing: probes per hit and per miss against load")));
    QVERIFY2(svg.contains(says.toUtf8()) || text.contains(says), qPrintable(says));
    QVERIFY2(!svg.contains(never.toUtf8()) && !text.contains(never), qPrintable(never));
    if (!table.curve.empty()) {
        // Both sides, hits and misses, against both of the ideal's curves.
        for (const char* legend :
             {"Hit, low bits", "Hit, high bits", "Miss, low bits", "Miss, high bits", "Ideal hit",
              "Ideal miss", "Mean probes (log)"}) {
            QVERIFY2(text.contains(QLatin1String(legend)), legend);
        }
    }
}

// Both sides at one width, named in the title, in bars against one
// expectation; loads of another width refused rather than drawn against
// this one's Poisson curve.
void TestReportCharts::tableBucketChartBothSides() {
    const std::vector<std::int32_t> hashes = wellMixed(1000);
    const auto low = bucketLoads(hashes, 10, quality::Side::Low);
    const auto high = bucketLoads(hashes, 10, quality::Side::High);
    const QString text = textOf(tableBucketChart(10, low, high, hashes.size()));
    QVERIFY(text.contains(QStringLiteral("hash tables' 2^10 buckets, mean 0.977")));
    QVERIFY(text.contains(QStringLiteral("Buckets, low bits")));
    QVERIFY(text.contains(QStringLiteral("Buckets, high bits")));
    QVERIFY(text.contains(QStringLiteral("Poisson expectation")));
    const auto other = bucketLoads(hashes, 9, quality::Side::High);
    QVERIFY(textOf(tableBucketChart(10, low, other, hashes.size()))
                .contains(QStringLiteral("not those of 2^10 buckets")));
}

// The time chart from the speed test's figures: its legend says no clock
// is read per call, and its scale is the one given (the report's largest
// figure), not this function's own, so that two functions' charts compare.
void TestReportCharts::lengthSpeedChartOnTheGivenScale() {
    std::vector<KeySpeedCell> cells(3);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].length = 4 * (i + 1);
        cells[i].throughput.nsPerHash = 2.0 + static_cast<double>(i);
    }
    const QString own = textOf(lengthSpeedChart(cells, 4.0, 1000.0));
    const QString shared = textOf(lengthSpeedChart(cells, 40.0, 1000.0));
    QVERIFY(own.contains(QStringLiteral("no clock read per call")));
    QVERIFY(own.contains(QStringLiteral("Median throughput, 1000.0 MB/s")));
    // The axis runs to 1.1 times the scale given.
    QVERIFY(own.contains(QStringLiteral(">4.4<")));
    QVERIFY(shared.contains(QStringLiteral(">44.0<")));
    QVERIFY(!shared.contains(QStringLiteral(">4.4<")));
    QVERIFY(textOf(lengthSpeedChart({}, 4.0, 1000.0))
                .contains(QStringLiteral("no word length measured")));
}

// Widths 24 to 32 of both sides, each expecting 2 colliding words; the low
// side sees `lowObserved` at each width in turn, the high side 3 everywhere.
quality::WidthQuality widthRows(const QList<int>& lowObserved) {
    quality::WidthQuality w;
    for (const quality::Side side : {quality::Side::Low, quality::Side::High}) {
        for (int k = 24; k < 24 + lowObserved.size(); ++k) {
            quality::WidthRow row;
            row.bits = k;
            row.side = side;
            row.expected = 2;
            row.observed = side == quality::Side::Low ? lowObserved[k - 24] : 3;
            w.rows.push_back(row);
        }
    }
    return w;
}

void TestReportCharts::widthChartDrawsZeros_data() {
    QTest::addColumn<QList<int>>("low");
    QTest::addColumn<bool>("zeros");
    // A width without a collision sits on the axis's floor, 0.1 here (one
    // decade below the least collision, so that it never reads as one), and
    // the legend names its marker "0"; a chart without one has no such
    // entry and its floor at 1.
    QTest::newRow("the widest two without a collision")
        << QList<int>{9, 7, 5, 4, 3, 2, 1, 0, 0} << true;
    QTest::newRow("a collision at every width") << QList<int>{9, 7, 5, 4, 3, 2, 1, 1, 1} << false;
}

void TestReportCharts::widthChartDrawsZeros() {
    QFETCH(QList<int>, low);
    QFETCH(bool, zeros);
    const QByteArray svg = widthChart(widthRows(low));
    QXmlStreamReader xml(svg);
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") {
            texts << xml.readElementText().trimmed();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(texts.contains(QStringLiteral("0")), zeros);
    QVERIFY2(texts.contains(QStringLiteral("0.1")) == zeros, qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("1")));
    QVERIFY(texts.contains(QStringLiteral("Colliding words, low bits")));
}

QTEST_MAIN(TestReportCharts)
#include "tst_report_charts.moc"
