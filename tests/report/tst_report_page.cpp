// The report page from hand-made figures: it parses as XML, holds a section
// with six charts per function (each in its own function's section, in
// order, however many functions), shows hostile words and file names as
// text, the SVG compaction leaves every chart's drawing as it was, the
// heat map's cells lie where their bits are, and charts drawn ahead of the
// page make the very page drawn at once.

#include "report/charts.h"
#include "report/page.h"
#include "report/svg_compact.h"
#include "tests/support/report_reader.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::report;

namespace {

// Figures that look like a small run: 100 distinct words, a few collisions,
// an avalanche matrix of 40 input bits with a bias that grows along it.
FunctionReport sampleFunction(const QString& name, std::int32_t code) {
    FunctionReport f;
    f.name = name;
    f.code = code;
    f.figures = {{"97", 97}, {"3", 3}};
    f.throughputMBs = 812.5;
    quality::QualityResult& q = f.quality;
    q.distinctWords = 100;
    q.collisions.observed = 3;
    q.collisions.expected = 1.15e-6;
    q.collisions.log2p = -58.25;
    q.collisions.verdict = quality::Verdict::Fail;
    for (int k = 15; k <= 32; ++k) {
        for (const quality::Side side : {quality::Side::Low, quality::Side::High}) {
            q.widths.rows.push_back(
                {k, side, k < 20 ? 32 - k : 0, 4950.0 / std::ldexp(1.0, k), 0.5, -1});
        }
    }
    q.buckets.rows.push_back({3, quality::Side::Low, 9.5, 7, 0.2, -2.3, 20});
    q.buckets.worstLow = 0;
    q.buckets.log2pScaled = -1.3;
    q.avalanche.words = 100;
    q.avalanche.inputRows = 40;
    q.avalanche.cells.resize(std::size_t{quality::kAvalancheInputBits} *
                             quality::kAvalancheOutputBits);
    for (int in = 0; in < 40; ++in) {
        for (int out = 0; out < quality::kAvalancheOutputBits; ++out) {
            auto& cell =
                q.avalanche
                    .cells[static_cast<std::size_t>(in) * 32 + static_cast<std::size_t>(out)];
            cell.trials = 100;
            cell.flips = 50 + in;
        }
    }
    q.avalanche.log2pScaled = -17.5;
    q.avalanche.verdict = quality::Verdict::Warn;
    for (int i = 0; i < kDistributionBins; ++i) {
        f.bins.counts[static_cast<std::size_t>(i)] = 1 + i % 3;
    }
    f.hashed = 128;
    f.drawnBucketLoads = {0, 1, 2, 3, 1, 1};
    f.clockPairNs = 20.0;
    f.lengths = {{1, 5, 30.0}, {4, 50, 32.5}, {9, 45, 41.0}};
    return f;
}

ReportData sampleData() {
    ReportData data;
    data.file = {QStringLiteral("w<o>rds & \"more\".txt"),
                 120,
                 110,
                 100,
                 640,
                 QStringLiteral("2026-12-20T08:00:00"),
                 QStringLiteral("1.0.0"),
                 4};
    data.figureHeadings = {"Number of unique hashes", "Number of colliding hashes"};
    data.functions.push_back(sampleFunction(QStringLiteral("Additive"), 1));
    data.functions.push_back(sampleFunction(QStringLiteral("Murmur"), 8));
    return data;
}

// An avalanche matrix of `rows` input bits without bias but for one fully
// biased cell.
quality::AvalancheQuality oneHotCell(int rows, int hotIn, int hotOut) {
    quality::AvalancheQuality a;
    a.words = 10;
    a.inputRows = rows;
    a.cells.resize(std::size_t{quality::kAvalancheInputBits} * quality::kAvalancheOutputBits);
    for (int in = 0; in < rows; ++in) {
        for (int out = 0; out < quality::kAvalancheOutputBits; ++out) {
            auto& cell = a.cells[(static_cast<std::size_t>(in) * 32) + out];
            cell.trials = 10;
            cell.flips = in == hotIn && out == hotOut ? 10 : 5;
        }
    }
    return a;
}

// A speed section of `count` functions at three lengths.
KeySpeedResult speedOf(int count) {
    KeySpeedResult speed;
    speed.lengths = {4, 16, 1024};
    for (int k = 0; k < count; ++k) {
        FunctionSpeed f;
        f.code = k + 1;
        f.name = "Function " + std::to_string(k + 1);
        for (const std::size_t length : speed.lengths) {
            KeySpeedCell c;
            c.length = length;
            c.throughput.nsPerHash = 1.0 + k + static_cast<double>(length) / 8;
            c.latency.nsPerHash = 2.0 + k + static_cast<double>(length) / 4;
            f.cells.push_back(c);
        }
        speed.functions.push_back(f);
    }
    return speed;
}

using PageShape = hashdemo::test::ReportPage;
constexpr auto& readPage = hashdemo::test::readReportPage;

QImage rendered(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(std::function<QByteArray()>)

class TestReportPage : public QObject {
    Q_OBJECT

private slots:
    void wellFormedWithSixChartsPerFunction();
    void hostileWordsAreText_data();
    void hostileWordsAreText();
    void compactionKeepsTheDrawing_data();
    void compactionKeepsTheDrawing();
    void heatMapCellsWhereTheirBits_data();
    void heatMapCellsWhereTheirBits();
    void chartsInTheirFunctionsSections();
    void chartsDrawnAheadMakeTheSamePage_data();
    void chartsDrawnAheadMakeTheSamePage();
    void chartsAheadOfAnotherListRefused();
};

void TestReportPage::wellFormedWithSixChartsPerFunction() {
    const PageShape shape = readPage(reportPage(sampleData()));
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.rootNamespace, QStringLiteral("http://www.w3.org/1999/xhtml"));
    QCOMPARE(shape.sections, 2);
    QCOMPARE(shape.charts, (std::vector<int>{6, 6}));
    // The sorter, and nothing else that runs.
    QCOMPARE(shape.scripts, 1);
    // The file name's markup characters are its text.
    QCOMPARE(shape.title, QStringLiteral("Hash report: w<o>rds & \"more\".txt"));
    QCOMPARE(shape.heading, QStringLiteral("Hash functions on w<o>rds & \"more\".txt"));
}

void TestReportPage::hostileWordsAreText_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("shown");     // the <code> element's whole text
    QTest::addColumn<QStringList>("spans"); // its escaped bytes
    QTest::newRow("script") << QByteArray("<script>alert(1)</script>")
                            << QStringLiteral("<script>alert(1)</script>") << QStringList{};
    QTest::newRow("ampersand and quotes")
        << QByteArray("a&amp;\"b'") << QStringLiteral("a&amp;\"b'") << QStringList{};
    QTest::newRow("end of a CDATA section")
        << QByteArray("]]><x") << QStringLiteral("]]><x") << QStringList{};
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QStringLiteral("a\\x00b")
                         << QStringList{QStringLiteral("\\x00")};
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe<") << QStringLiteral("\\xff\\xfe<")
                                   << QStringList{QStringLiteral("\\xff\\xfe")};
    QTest::newRow("escape character") << QByteArray("\x1b[31mred") << QStringLiteral("\\x1b[31mred")
                                      << QStringList{QStringLiteral("\\x1b")};
}

void TestReportPage::hostileWordsAreText() {
    QFETCH(QByteArray, word);
    QFETCH(QString, shown);
    QFETCH(QStringList, spans);
    ReportData data = sampleData();
    data.functions.resize(1);
    data.functions[0].quality.collisions.groups = {{2, {word.toStdString(), "plain"}}};
    const PageShape shape = readPage(reportPage(data));
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.code, (QStringList{shown, QStringLiteral("plain")}));
    QCOMPARE(shape.byteSpans, spans);
    QCOMPARE(shape.scripts, 1);
}

void TestReportPage::compactionKeepsTheDrawing_data() {
    QTest::addColumn<std::function<QByteArray()>>("chart");
    const FunctionReport f = sampleFunction(QStringLiteral("Murmur"), 8);
    QTest::newRow("distribution") << std::function<QByteArray()>(
        [f] { return distributionChart(f.bins, f.hashed); });
    QTest::newRow("widths") << std::function<QByteArray()>(
        [f] { return widthChart(f.quality.widths); });
    QTest::newRow("buckets") << std::function<QByteArray()>([f] {
        return bucketChart(f.quality.buckets, &f.quality.buckets.rows[0], f.drawnBucketLoads, 100);
    });
    QTest::newRow("avalanche") << std::function<QByteArray()>(
        [f] { return avalancheChart(f.quality.avalanche); });
    QTest::newRow("time") << std::function<QByteArray()>(
        [f] { return timeChart(f.lengths, f.throughputMBs, f.clockPairNs); });
    QTest::newRow("empty avalanche")
        << std::function<QByteArray()>([] { return avalancheChart(quality::AvalancheQuality{}); });
    // One word of one byte: eight input rows.
    QTest::newRow("avalanche of one word")
        << std::function<QByteArray()>([] { return avalancheChart(oneHotCell(8, 0, 0)); });
    QTest::newRow("avalanche of 128 rows")
        << std::function<QByteArray()>([] { return avalancheChart(oneHotCell(128, 127, 31)); });
    QTest::newRow("speed of 20 functions")
        << std::function<QByteArray()>([] { return keySpeedChart(speedOf(20), false); });
    QTest::newRow("speed without a figure")
        << std::function<QByteArray()>([] { return keySpeedChart(KeySpeedResult{}, true); });
}

// The heat map's cells are written as rectangles apart from the chart's
// frame. The likely mistakes: the input bits upwards where the axis runs
// down, a cell off by half its side, the colour of another cell, a cell
// missing or doubled.
void TestReportPage::heatMapCellsWhereTheirBits_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("hotIn");
    QTest::addColumn<int>("hotOut");
    QTest::newRow("one word, first cell") << 8 << 0 << 0;
    QTest::newRow("one word, last cell") << 8 << 7 << 31;
    QTest::newRow("40 rows, inner cell") << 40 << 13 << 5;
    QTest::newRow("128 rows, last cell") << 128 << 127 << 31;
}

void TestReportPage::heatMapCellsWhereTheirBits() {
    QFETCH(int, rows);
    QFETCH(int, hotIn);
    QFETCH(int, hotOut);
    const QByteArray svg = avalancheChart(oneHotCell(rows, hotIn, hotOut));
    // Every cell once: the unbiased ones at the scale's light ideal end, the
    // hot one at its dark red end (colours to 5 bits a channel, as drawn).
    QXmlStreamReader reader(svg);
    std::vector<QRectF> ideal;
    std::vector<QRectF> red;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"rect") {
            const QXmlStreamAttributes a = reader.attributes();
            const QRectF r(a.value(QStringLiteral("x")).toDouble(),
                           a.value(QStringLiteral("y")).toDouble(),
                           a.value(QStringLiteral("width")).toDouble(),
                           a.value(QStringLiteral("height")).toDouble());
            if (a.value(QStringLiteral("fill")) == u"#f0f0f0") {
                ideal.push_back(r);
            } else if (a.value(QStringLiteral("fill")) == u"#600008") {
                red.push_back(r);
            }
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(ideal.size(), std::size_t(rows * 32 - 1));
    QCOMPARE(red.size(), std::size_t{1});
    // The grid: columns by output bit left to right, rows by input bit top
    // down, square, a hair wider than their step.
    QRectF grid = red[0];
    for (const QRectF& r : ideal) {
        grid = grid.united(r);
    }
    const double step = (grid.width() - red[0].width()) / 31;
    const double stepDown = (grid.height() - red[0].height()) / (rows - 1);
    // (The chart's whole pixels make the plot a little larger than the
    // cells' set side.)
    QVERIFY(step >= 6 && step <= 14.1);
    QVERIFY(std::abs(stepDown - step) < 0.1);
    QVERIFY(std::abs(red[0].width() - (step + 0.5)) < 0.1);
    QVERIFY(std::abs(red[0].x() - (grid.x() + hotOut * step)) < 0.01);
    QVERIFY(std::abs(red[0].y() - (grid.y() + hotIn * stepDown)) < 0.01);
    // Drawn where the axes say: the hot cell's middle is dark red on screen,
    // the cell beside it light.
    QSvgRenderer probe(svg);
    const QRectF box = probe.viewBoxF();
    const QSize size = box.size().toSize();
    const QImage image = rendered(svg, size);
    QCOMPARE(image.size(), size);
    const QPointF middle = red[0].center() - box.topLeft();
    const QRgb hot = image.pixel(middle.toPoint());
    QVERIFY2(qRed(hot) > 80 && qGreen(hot) < 20, qPrintable(QColor(hot).name()));
    const QPointF beside = middle + QPointF(hotOut == 31 ? -step : step, 0);
    QCOMPARE(image.pixel(beside.toPoint()), qRgb(0xf0, 0xf0, 0xf0));
}

// The charts are compacted apart and spliced in at the end. The likely
// mistake: a chart in another function's section, or in another place of
// its own. Each function's distribution chart names its own word count.
void TestReportPage::chartsInTheirFunctionsSections() {
    ReportData data = sampleData();
    data.functions.clear();
    for (int k = 0; k < 20; ++k) {
        FunctionReport f = sampleFunction(QStringLiteral("F%1").arg(k), k + 1);
        f.hashed = std::size_t{1} << (26 + k % 6) << (k / 6);
        data.functions.push_back(f);
    }
    data.speed = speedOf(20);
    const QByteArray page = reportPage(data);
    const PageShape shape = readPage(page);
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.charts, std::vector<int>(20, 6));
    QVERIFY(!page.contains("<!--"));
    qsizetype from = 0;
    for (int k = 0; k < 20; ++k) {
        const qsizetype section =
            page.indexOf(QByteArray("id=\"function-") + QByteArray::number(k + 1) + "\"", from);
        QVERIFY(section >= 0);
        const qsizetype next = page.indexOf("class=\"function\"", section);
        const QByteArray ideal =
            "Ideal: " +
            QString::number(static_cast<double>(data.functions[k].hashed) / 64.0, 'f', 1)
                .toLatin1() +
            " per bin";
        const qsizetype at = page.indexOf(ideal, section);
        QVERIFY2(at > section && (next < 0 || at < next), ideal.constData());
        // Its five charts in order: distribution, widths, buckets,
        // avalanche, time.
        const qsizetype widths = page.indexOf("Collisions against table width", at);
        const qsizetype avalanche = page.indexOf("Avalanche bias", widths);
        const qsizetype time = page.indexOf("Time per word against word length", avalanche);
        QVERIFY(widths > at && avalanche > widths && time > avalanche);
        QVERIFY(next < 0 || time < next);
        from = section + 1;
    }
    const qsizetype speed = page.indexOf("id=\"speed\"");
    QVERIFY(speed > page.lastIndexOf("Time per word against word length"));
    QVERIFY(page.indexOf("Latency: ns per hash", page.indexOf("Throughput: ns per hash", speed)) >
            0);
}

// Functions that differ in every chart: the k-th one's distribution,
// widths, buckets and times are its own.
ReportData distinctFunctions(int count) {
    ReportData data = sampleData();
    data.functions.clear();
    for (int k = 0; k < count; ++k) {
        FunctionReport f = sampleFunction(QStringLiteral("F%1").arg(k), k + 1);
        f.hashed = std::size_t{128} << k;
        f.quality.widths.rows[0].observed = k;
        f.drawnBucketLoads.push_back(k);
        f.lengths.push_back({std::size_t(10 + k), 1, 50.0 + k});
        data.functions.push_back(f);
    }
    return data;
}

Q_DECLARE_METATYPE(ReportData)

// The charts drawn ahead are compacted on other cores and placed by the
// page afterwards. The likely mistakes: a function's charts in another's
// section (drawn in one order, placed in another), ids without the
// function's prefix, a chart still compacting when the page is spliced, a
// section without charts when none was drawn ahead.
void TestReportPage::chartsDrawnAheadMakeTheSamePage_data() {
    QTest::addColumn<ReportData>("data");
    QTest::newRow("no function") << distinctFunctions(0);
    QTest::newRow("one function") << distinctFunctions(1);
    ReportData oneWord = distinctFunctions(1);
    FunctionReport& only = oneWord.functions[0];
    only.hashed = 1;
    only.quality.distinctWords = 1;
    only.quality.avalanche = oneHotCell(8, 0, 0);
    only.lengths = {{1, 1, 30.0}};
    QTest::newRow("one word") << oneWord;
    ReportData empty = distinctFunctions(2);
    empty.functions[1].quality.buckets = {};
    empty.functions[1].drawnBucketLoads.clear();
    empty.functions[1].quality.avalanche = {};
    empty.functions[1].lengths.clear();
    QTest::newRow("empty charts in the second function") << empty;
    ReportData twenty = distinctFunctions(20);
    twenty.speed = speedOf(20);
    QTest::newRow("20 functions and the speed") << twenty;
}

void TestReportPage::chartsDrawnAheadMakeTheSamePage() {
    QFETCH(ReportData, data);
    const QByteArray atOnce = reportPage(data);
    for (const ChartsAhead::Compaction when :
         {ChartsAhead::Compaction::AsDrawn, ChartsAhead::Compaction::WithThePage}) {
        ChartsAhead ahead(when);
        for (const FunctionReport& f : data.functions) {
            ahead.add(f);
        }
        QCOMPARE(ahead.functions(), data.functions.size());
        const QByteArray drawnAhead = reportPage(data, &ahead);
        QVERIFY(!drawnAhead.contains("<!--"));
        QCOMPARE(drawnAhead.size(), atOnce.size());
        QVERIFY(drawnAhead == atOnce);
        const PageShape shape = readPage(drawnAhead);
        QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
        QCOMPARE(shape.charts, std::vector<int>(data.functions.size(), 6));
    }
}

// One function drawn short or one too many: the page would put charts in
// the wrong sections, so it refuses.
void TestReportPage::chartsAheadOfAnotherListRefused() {
    const ReportData data = distinctFunctions(2);
    ChartsAhead short_(ChartsAhead::Compaction::WithThePage);
    short_.add(data.functions[0]);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reportPage(data, &short_));
    ChartsAhead over;
    for (int k = 0; k < 3; ++k) {
        over.add(data.functions[k % 2]);
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reportPage(data, &over));
}

void TestReportPage::compactionKeepsTheDrawing() {
    QFETCH(std::function<QByteArray()>, chart);
    const QByteArray original = chart();
    QByteArray compact;
    {
        QXmlStreamWriter xml(&compact);
        writeCompactSvg(xml, original);
    }
    QVERIFY(compact.startsWith("<svg"));
    QVERIFY(!compact.contains("<?xml"));
    QVERIFY(compact.size() < original.size());

    QSvgRenderer probe(original);
    QVERIFY(probe.isValid());
    const QSize size = probe.defaultSize();
    const QImage before = rendered(original, size);
    const QImage after = rendered(compact, size);
    QCOMPARE(after.size(), before.size());
    // The same pixels; antialiased edges may round apart by a step or two.
    int differing = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2) {
                ++differing;
            }
        }
    }
    QCOMPARE(differing, 0);
}

QTEST_MAIN(TestReportPage)
#include "tst_report_page.moc"
