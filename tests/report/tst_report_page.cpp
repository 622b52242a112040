// The report page from hand-made figures: it parses as XML, holds a section
// with seven charts per function (each in its own function's section, in
// order, however many functions), shows hostile words and file names as
// text, the SVG compaction leaves every chart's drawing as it was, the
// heat map's cells lie where their bits are and draw as rectangles would,
// its colour scale draws as Qt Charts' own pixmap of it does, and charts
// drawn ahead of the page make the very page drawn at once.

#include "report/charts.h"
#include "report/page.h"
#include "report/svg_compact.h"
#include "tests/support/report_reader.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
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
    f.throughputMedianMBs = 790.4;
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
    // 100 values in 32 buckets on each side.
    f.tableBucketBits = 5;
    f.lowTableLoads = {1, 4, 7, 8, 6, 3, 2, 1};
    f.highTableLoads = {2, 3, 6, 8, 7, 4, 1, 1};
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

// An avalanche matrix of `rows` input bits, each flipped in `words` words,
// whose cell (in, out) saw its output bit change flips(in, out) times.
quality::AvalancheQuality matrixOf(int rows, int words,
                                   const std::function<int(int in, int out)>& flips) {
    quality::AvalancheQuality a;
    a.words = static_cast<std::size_t>(words);
    a.inputRows = rows;
    a.cells.resize(std::size_t{quality::kAvalancheInputBits} * quality::kAvalancheOutputBits);
    for (int in = 0; in < rows; ++in) {
        for (int out = 0; out < quality::kAvalancheOutputBits; ++out) {
            auto& cell = a.cells[(static_cast<std::size_t>(in) * 32) + out];
            cell.trials = words;
            cell.flips = flips(in, out);
        }
    }
    return a;
}

// An avalanche matrix of `rows` input bits without bias but for one fully
// biased cell.
quality::AvalancheQuality oneHotCell(int rows, int hotIn, int hotOut) {
    return matrixOf(rows, 10, [hotIn, hotOut](int in, int out) {
        return in == hotIn && out == hotOut ? 10 : 5;
    });
}

// A matrix of `rows` input bits whose cells' biases run through the whole
// colour scale, cell by cell: many colours, most cells' neighbours of
// another one.
quality::AvalancheQuality rampOfBiases(int rows) {
    return matrixOf(rows, 100, [](int in, int out) { return (in * 32 + out) * 7 % 101; });
}

// A matrix of `rows` input bits whose every output bit always changes:
// every cell at the scale's dark end.
quality::AvalancheQuality fullyBiased(int rows) {
    return matrixOf(rows, 100, [](int, int) { return 100; });
}

// The squares of a heat map's cell path: "M x y h s v s h -s" each, from
// its own absolute corner, a closing z allowed. Nothing when the path draws
// anything else: a line, a relative move, a side of another length, a side
// that runs back another way.
std::optional<std::vector<QRectF>> squaresOf(const QString& d) {
    static const QRegularExpression token(
        QStringLiteral("[A-Za-z]|[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|[^\\s]"));
    struct Token {
        QChar command; // null for a number
        double number = 0;
    };
    std::vector<Token> tokens;
    for (auto it = token.globalMatch(d); it.hasNext();) {
        const QString t = it.next().captured();
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok) {
            tokens.push_back({QChar(), v});
        } else if (t.size() == 1 && t[0].isLetter()) {
            tokens.push_back({t[0], 0});
        } else {
            return std::nullopt;
        }
    }
    std::vector<QRectF> squares;
    std::size_t i = 0;
    const auto command = [&](char16_t c) {
        return i < tokens.size() && tokens[i].command == c ? (++i, true) : false;
    };
    const auto number = [&](double& v) {
        return i < tokens.size() && tokens[i].command.isNull() ? (v = tokens[i++].number, true)
                                                               : false;
    };
    while (i < tokens.size()) {
        double x = 0;
        double y = 0;
        double right = 0;
        double down = 0;
        double back = 0;
        if (!command(u'M') || !number(x) || !number(y) || !command(u'h') || !number(right) ||
            !command(u'v') || !number(down) || !command(u'h') || !number(back) || right <= 0 ||
            down != right || back != -right) {
            return std::nullopt;
        }
        command(u'z');
        squares.emplace_back(x, y, right, right);
    }
    if (squares.empty()) {
        return std::nullopt;
    }
    return squares;
}

// The heat map's cells as its paths draw them, by fill colour, and how many
// paths draw each colour. A path of anything but squares is no cell path.
struct CellPaths {
    std::map<QString, std::vector<QRectF>> cells;
    std::map<QString, int> paths;
    int cellRects = 0; // <rect>s of a cell's fill colour, which no cell should be
    QString error;     // the reader's, empty when the chart parses
};

CellPaths cellPaths(const QByteArray& svg) {
    CellPaths found;
    QXmlStreamReader reader(svg);
    std::vector<QString> rectFills;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        const QString fill = a.value(QStringLiteral("fill")).toString();
        if (reader.name() == u"rect") {
            rectFills.push_back(fill);
        } else if (reader.name() == u"path") {
            if (const auto squares = squaresOf(a.value(QStringLiteral("d")).toString())) {
                std::vector<QRectF>& cells = found.cells[fill];
                cells.insert(cells.end(), squares->begin(), squares->end());
                ++found.paths[fill];
            }
        }
    }
    for (const QString& fill : rectFills) {
        found.cellRects += found.cells.count(fill) > 0 ? 1 : 0;
    }
    if (reader.hasError()) {
        found.error = reader.errorString();
    }
    return found;
}

// The chart with each cell path written as the rectangles of its squares,
// in the path's order: the same heat map drawn one element a cell.
QByteArray withCellsAsRectangles(const QByteArray& svg) {
    static const QRegularExpression path(
        QStringLiteral("<path fill=\"(#[0-9a-f]{6})\" d=\"([^\"]*)\"/>"));
    const QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype from = 0;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto squares = squaresOf(m.captured(2));
        if (!squares) {
            continue;
        }
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const auto n = [](double v) { return QString::number(v, 'g', 6); };
        for (const QRectF& r : *squares) {
            out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" "
                                  "stroke=\"none\"/>")
                       .arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()), m.captured(1));
        }
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out.toUtf8();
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

// A heat map's colour scale as the chart writes it: its gradient's stops,
// top first, and the rectangle the gradient fills.
struct ColourScale {
    QGradientStops stops;
    QRectF inside;
    int gradients = 0;
    int fills = 0;
};

ColourScale colourScaleOf(const QByteArray& svg) {
    ColourScale scale;
    QXmlStreamReader xml(svg);
    bool inScale = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"linearGradient") {
            inScale = false;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"linearGradient" && a.value(QLatin1String("id")) == u"colour-scale") {
            inScale = true;
            ++scale.gradients;
        } else if (inScale && xml.name() == u"stop") {
            scale.stops.append(
                QGradientStop(a.value(QLatin1String("offset")).toDouble(),
                              QColor::fromString(a.value(QLatin1String("stop-color")))));
        } else if (xml.name() == u"rect" &&
                   a.value(QLatin1String("fill")) == u"url(#colour-scale)") {
            ++scale.fills;
            scale.inside = QRectF(a.value(QLatin1String("x")).toDouble(),
                                  a.value(QLatin1String("y")).toDouble(),
                                  a.value(QLatin1String("width")).toDouble(),
                                  a.value(QLatin1String("height")).toDouble());
        }
    }
    return scale;
}

// The pixels of two drawings that differ by more than `tolerance` in a
// channel; antialiased edges may round apart by a step or two.
int differingPixels(const QImage& before, const QImage& after, int tolerance = 2,
                    const std::vector<bool>& skipped = {}) {
    int differing = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (!skipped.empty() &&
                skipped[static_cast<std::size_t>(y) * static_cast<std::size_t>(before.width()) +
                        static_cast<std::size_t>(x)]) {
                continue;
            }
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > tolerance ||
                std::abs(qGreen(a) - qGreen(b)) > tolerance ||
                std::abs(qBlue(a) - qBlue(b)) > tolerance) {
                ++differing;
            }
        }
    }
    return differing;
}

// The pixels of an image of `size`, drawn from the view box `box`, that an
// edge of one of the squares passes through, row by row.
std::vector<bool> edgePixels(const std::vector<QRectF>& squares, QRectF box, QSize size) {
    std::vector<bool> edge(static_cast<std::size_t>(size.width() * size.height()), false);
    const double sx = size.width() / box.width();
    const double sy = size.height() / box.height();
    const auto mark = [&](double x, double y) {
        const int px = static_cast<int>(std::floor(x));
        const int py = static_cast<int>(std::floor(y));
        if (px >= 0 && py >= 0 && px < size.width() && py < size.height()) {
            edge[static_cast<std::size_t>(py) * static_cast<std::size_t>(size.width()) +
                 static_cast<std::size_t>(px)] = true;
        }
    };
    constexpr double kHair = 1e-6; // an edge on a pixel's border touches both sides
    for (const QRectF& r : squares) {
        const double left = (r.left() - box.left()) * sx;
        const double right = (r.right() - box.left()) * sx;
        const double top = (r.top() - box.top()) * sy;
        const double bottom = (r.bottom() - box.top()) * sy;
        for (double y = std::floor(top); y <= bottom; ++y) {
            for (const double x : {left, right}) {
                mark(x - kHair, y);
                mark(x + kHair, y);
            }
        }
        for (double x = std::floor(left); x <= right; ++x) {
            for (const double y : {top, bottom}) {
                mark(x, y - kHair);
                mark(x, y + kHair);
            }
        }
    }
    return edge;
}

} // namespace

Q_DECLARE_METATYPE(std::function<QByteArray()>)
Q_DECLARE_METATYPE(quality::AvalancheQuality)

class TestReportPage : public QObject {
    Q_OBJECT

private slots:
    void wellFormedWithSevenChartsPerFunction();
    void hostileWordsAreText_data();
    void hostileWordsAreText();
    void compactionKeepsTheDrawing_data();
    void compactionKeepsTheDrawing();
    void heatMapCellsWhereTheirBits_data();
    void heatMapCellsWhereTheirBits();
    void heatMapPathsDrawAsRectangles_data();
    void heatMapPathsDrawAsRectangles();
    void colourScaleDrawsAsItsPixmap_data();
    void colourScaleDrawsAsItsPixmap();
    void chartsInTheirFunctionsSections();
    void chartsDrawnAheadMakeTheSamePage_data();
    void chartsDrawnAheadMakeTheSamePage();
    void chartsAheadOfAnotherListRefused();
};

void TestReportPage::wellFormedWithSevenChartsPerFunction() {
    const PageShape shape = readPage(reportPage(sampleData()));
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.rootNamespace, QStringLiteral("http://www.w3.org/1999/xhtml"));
    QCOMPARE(shape.sections, 2);
    QCOMPARE(shape.charts, (std::vector<int>{7, 7}));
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
        return tableBucketChart(f.tableBucketBits, f.lowTableLoads, f.highTableLoads, 100);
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
    // The cells' paths as the compaction writes them: their d whole, the
    // group that sets their rule kept.
    QTest::newRow("avalanche of one input bit")
        << std::function<QByteArray()>([] { return avalancheChart(oneHotCell(1, 0, 0)); });
    QTest::newRow("avalanche of many colours")
        << std::function<QByteArray()>([] { return avalancheChart(rampOfBiases(128)); });
    QTest::newRow("speed of 20 functions")
        << std::function<QByteArray()>([] { return keySpeedChart(speedOf(20), false); });
    QTest::newRow("speed without a figure")
        << std::function<QByteArray()>([] { return keySpeedChart(KeySpeedResult{}, true); });
}

// The heat map's cells are written as paths of squares apart from the
// chart's frame. The likely mistakes: the input bits upwards where the axis
// runs down, a cell off by half its side, the colour of another cell, a cell
// missing or doubled, a colour's cells split over several paths.
void TestReportPage::heatMapCellsWhereTheirBits_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("hotIn");
    QTest::addColumn<int>("hotOut");
    QTest::newRow("one input bit, inner cell") << 1 << 0 << 9;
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
    // hot one at its dark red end (colours to 5 bits a channel, as drawn),
    // each colour one path and no rectangle.
    const CellPaths found = cellPaths(svg);
    QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
    QCOMPARE(found.cells.size(), std::size_t{2});
    const std::vector<QRectF>& ideal = found.cells.at(QStringLiteral("#f0f0f0"));
    const std::vector<QRectF>& red = found.cells.at(QStringLiteral("#600008"));
    QCOMPARE(found.paths.at(QStringLiteral("#f0f0f0")), 1);
    QCOMPARE(found.paths.at(QStringLiteral("#600008")), 1);
    QCOMPARE(found.cellRects, 0);
    QCOMPARE(ideal.size(), std::size_t(rows * 32 - 1));
    QCOMPARE(red.size(), std::size_t{1});
    // The grid: columns by output bit left to right, rows by input bit top
    // down, square, a hair wider than their step.
    QRectF grid = red[0];
    for (const QRectF& r : ideal) {
        grid = grid.united(r);
    }
    const double step = (grid.width() - red[0].width()) / 31;
    // One row has no step down: its cells all lie in it.
    const double stepDown = rows > 1 ? (grid.height() - red[0].height()) / (rows - 1) : step;
    if (rows == 1) {
        QVERIFY(std::abs(grid.height() - red[0].height()) < 0.01);
    }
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
    QCOMPARE(shape.charts, std::vector<int>(20, 7));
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
        // The time chart's batch line at the summary's figure, the median
        // round, not the best one.
        const qsizetype batch = page.indexOf("Median throughput, 790.4 MB/s", time);
        QVERIFY(batch > time && (next < 0 || batch < next));
        QVERIFY(!page.contains("812.5 MB/s"));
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
        f.lowTableLoads.push_back(k);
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
    empty.functions[1].lowTableLoads.clear();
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
        QCOMPARE(shape.charts, std::vector<int>(data.functions.size(), 7));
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
    QCOMPARE(differingPixels(before, after), 0);
}

// Each colour's cells are one path of squares, which must draw as the
// cells' rectangles do. The likely mistakes: the even-odd rule, or squares
// turning both ways, which cut out the strip where two neighbours overlap;
// the generator's black stroke around every square. Off the squares' edges
// the two drawings are the same pixels. On an edge they may differ a little:
// where rectangles of one colour each cover part of a pixel, what lies
// beneath shows through them all, while the path covers the pixel once, in
// its own colour. A fifth of the range bounds that; a cut-out strip or a
// stroke on the dark cells is half of it and more.
void TestReportPage::heatMapPathsDrawAsRectangles_data() {
    QTest::addColumn<quality::AvalancheQuality>("matrix");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("leastColours");
    QTest::newRow("one input bit") << oneHotCell(1, 0, 17) << 1 << 2;
    QTest::newRow("one word, one colour but a cell") << oneHotCell(8, 3, 3) << 8 << 2;
    QTest::newRow("every cell fully biased, one dark colour") << fullyBiased(40) << 40 << 1;
    QTest::newRow("many colours") << rampOfBiases(40) << 40 << 30;
    QTest::newRow("128 rows of many colours") << rampOfBiases(128) << 128 << 30;
}

void TestReportPage::heatMapPathsDrawAsRectangles() {
    QFETCH(quality::AvalancheQuality, matrix);
    QFETCH(int, rows);
    QFETCH(int, leastColours);
    const QByteArray paths = avalancheChart(matrix);
    const CellPaths found = cellPaths(paths);
    QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
    std::vector<QRectF> squares;
    for (const auto& [fill, cells] : found.cells) {
        squares.insert(squares.end(), cells.begin(), cells.end());
        QCOMPARE(found.paths.at(fill), 1);
    }
    QCOMPARE(squares.size(), static_cast<std::size_t>(rows) * 32);
    QVERIFY2(static_cast<int>(found.cells.size()) >= leastColours,
             qPrintable(QString::number(found.cells.size())));
    const QByteArray rectangles = withCellsAsRectangles(paths);
    QCOMPARE(cellPaths(rectangles).cells.size(), std::size_t{0});

    QSvgRenderer probe(paths);
    QVERIFY(probe.isValid());
    const QSize size = probe.defaultSize();
    const QImage before = rendered(rectangles, size);
    const QImage after = rendered(paths, size);
    const std::vector<bool> edges = edgePixels(squares, probe.viewBoxF(), size);
    QCOMPARE(differingPixels(before, after, 2, edges), 0);
    QCOMPARE(differingPixels(before, after, 48), 0);
}

// The heat map's colour scale is written as a gradient, not as the pixmap
// Qt Charts paints (an inline PNG that libpng may leave empty): it must
// cover that pixmap's pixels as the pixmap would, which is the gradient from
// the top down over the whole pixmap and a one-pixel frame on its outer
// pixels. The likely mistakes: the frame a pixel off or left out, the
// gradient's ends on the inner rectangle in place of the pixmap's (every
// row a step off), or its stops the wrong way round, light at the top.
void TestReportPage::colourScaleDrawsAsItsPixmap_data() {
    QTest::addColumn<quality::AvalancheQuality>("matrix");
    QTest::newRow("one input bit") << oneHotCell(1, 0, 17);
    QTest::newRow("16 input bits") << rampOfBiases(16);
    QTest::newRow("128 input bits") << rampOfBiases(128);
}

void TestReportPage::colourScaleDrawsAsItsPixmap() {
    QFETCH(quality::AvalancheQuality, matrix);
    const QByteArray svg = avalancheChart(matrix);
    QVERIFY(!svg.contains("<image"));
    const ColourScale scale = colourScaleOf(svg);
    QCOMPARE(scale.gradients, 1);
    QCOMPARE(scale.fills, 1);
    QVERIFY(scale.stops.size() >= 2);

    // The pixmap's pixels: the gradient inside, a frame of one pixel around.
    const QRect pixmap = scale.inside.adjusted(-1, -1, 1, 1).toRect();
    QImage expected(pixmap.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&expected);
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, pixmap.height()));
        gradient.setStops(scale.stops);
        painter.fillRect(expected.rect(), gradient);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(expected.rect().adjusted(0, 0, -1, -1));
    }
    QSvgRenderer probe(svg);
    QVERIFY(probe.isValid());
    const QImage drawn = rendered(svg, probe.viewBox().size()).copy(pixmap);
    QCOMPARE(differingPixels(expected, drawn), 0);

    // Dark, full bias, at the top; the ideal's light grey at the bottom.
    const int middle = pixmap.width() / 2;
    QVERIFY(QColor(drawn.pixel(middle, 1)).lightness() <
            QColor(drawn.pixel(middle, pixmap.height() - 2)).lightness());
}

QTEST_MAIN(TestReportPage)
#include "tst_report_page.moc"
