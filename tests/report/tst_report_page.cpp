// The report page from hand-made figures: it parses as XML, holds a section
// with five charts per function, shows hostile words and file names as text,
// and the SVG compaction leaves every chart's drawing as it was.

#include "report/charts.h"
#include "report/page.h"
#include "report/svg_compact.h"
#include "tests/support/report_reader.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>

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
    q.avalanche.cells.resize(quality::kAvalancheInputBits * quality::kAvalancheOutputBits);
    for (int in = 0; in < 40; ++in) {
        for (int out = 0; out < quality::kAvalancheOutputBits; ++out) {
            auto& cell = q.avalanche.cells[static_cast<std::size_t>(in * 32 + out)];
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
    void wellFormedWithFiveChartsPerFunction();
    void hostileWordsAreText_data();
    void hostileWordsAreText();
    void compactionKeepsTheDrawing_data();
    void compactionKeepsTheDrawing();
};

void TestReportPage::wellFormedWithFiveChartsPerFunction() {
    const PageShape shape = readPage(reportPage(sampleData()));
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.rootNamespace, QStringLiteral("http://www.w3.org/1999/xhtml"));
    QCOMPARE(shape.sections, 2);
    QCOMPARE(shape.charts, (std::vector<int>{5, 5}));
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
