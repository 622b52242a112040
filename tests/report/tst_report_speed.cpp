// The report's speed section: present exactly when the run measured the
// speed by key length (with or without words), two charts in it, each
// naming every function in its legend; a run whose figures are all below
// what a log scale can show says so instead of drawing an empty plot.

#include "report/charts.h"
#include "report/page.h"
#include "tests/support/report_reader.h"

#include <QApplication>
#include <QtTest>

using namespace hashdemo;
using namespace hashdemo::report;

namespace {

// Two functions at three lengths; "Beta" at 1 byte took no time.
KeySpeedResult sampleSpeed() {
    KeySpeedResult r;
    r.budget = std::chrono::milliseconds(2);
    r.lengths = {1, 64, 65536};
    r.functions = {
        {1,
         "Alpha",
         {{1, {1.5, 0.67, 1.2}, {2.5, 0.4, 1.3}},
          {64, {20.0, 3.2, 1.2}, {30.0, 2.1, 1.3}},
          {65536, {9000.0, 7.3, 1.2}, {9100.0, 7.2, 1.3}}}},
        {2,
         "Beta",
         {{1, {0.0, 0.0, 1.2}, {0.05, 20.0, 1.3}},
          {64, {60.0, 1.1, 1.2}, {61.0, 1.0, 1.3}},
          {65536, {60000.0, 1.1, 1.2}, {61000.0, 1.1, 1.3}}}},
    };
    return r;
}

FunctionReport someFunction() {
    FunctionReport f;
    f.name = QStringLiteral("Alpha");
    f.code = 1;
    f.figures = {{"1", 1}, {"0", 0}};
    f.hashed = 1;
    return f;
}

// The speed sections of a page and the charts (SVG documents) in each.
std::vector<int> speedSections(const QByteArray& page) {
    const hashdemo::test::ReportPage read = hashdemo::test::readReportPage(page);
    std::vector<int> charts = read.speedCharts;
    if (!read.error.isEmpty()) {
        charts.push_back(-1); // not XML: fails every comparison
    }
    return charts;
}

} // namespace

class TestReportSpeed : public QObject {
    Q_OBJECT

private slots:
    void sectionOnlyWithTheSpeed_data() {
        QTest::addColumn<bool>("withSpeed");
        QTest::addColumn<bool>("withWords");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("words, no speed") << false << true << std::vector<int>{};
        QTest::newRow("words and speed") << true << true << std::vector<int>{2};
        QTest::newRow("speed of an empty file") << true << false << std::vector<int>{2};
    }
    void sectionOnlyWithTheSpeed() {
        QFETCH(bool, withSpeed);
        QFETCH(bool, withWords);
        QFETCH(std::vector<int>, expected);
        ReportData data;
        data.file.name = QStringLiteral("words.txt");
        data.figureHeadings = {"Unique", "Colliding"};
        if (withWords) {
            data.functions.push_back(someFunction());
        }
        if (withSpeed) {
            data.speed = sampleSpeed();
        }
        QCOMPARE(speedSections(reportPage(data)), expected);
    }

    void chartsNameEveryFunction_data() {
        QTest::addColumn<bool>("latency");
        QTest::addColumn<QString>("title");
        QTest::newRow("throughput") << false << "Throughput: ns per hash against key length";
        QTest::newRow("latency") << true << "Latency: ns per hash against key length";
    }
    void chartsNameEveryFunction() {
        QFETCH(bool, latency);
        QFETCH(QString, title);
        const QString svg = QString::fromUtf8(keySpeedChart(sampleSpeed(), latency));
        QVERIFY(svg.contains(QStringLiteral("<title>%1</title>").arg(title)));
        QVERIFY(svg.contains(QLatin1String("Alpha")));
        QVERIFY(svg.contains(QLatin1String("Beta")));
    }

    // Nothing of 0.1 ns or more: the title says why the plot is empty.
    void chartOfNothingSaysWhy() {
        KeySpeedResult r = sampleSpeed();
        for (FunctionSpeed& f : r.functions) {
            for (KeySpeedCell& c : f.cells) {
                c.throughput.nsPerHash = 0.05;
            }
        }
        const QString svg = QString::fromUtf8(keySpeedChart(r, false));
        QVERIFY(svg.contains(QLatin1String("no figure of 0.1 ns or more")));
        QVERIFY(!QString::fromUtf8(keySpeedChart(r, true)).contains(QLatin1String("no figure")));
    }
};

QTEST_MAIN(TestReportSpeed)
#include "tst_report_speed.moc"
