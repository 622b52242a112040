// The report's answer to "which function for these keys": one sentence at
// the top naming the first function of the ranking, and the summary's rows
// in ranking order until a heading is clicked. Verdicts and speeds are
// chosen, so that the order is known without the code.

#include "report/page.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>

using namespace hashdemo;
using namespace hashdemo::report;
using quality::Verdict;

namespace {

// A small run's figures, every test at `v`, `ns` per word.
FunctionReport function(const char* name, std::int32_t code, Verdict v, double ns) {
    FunctionReport f;
    f.name = QString::fromLatin1(name);
    f.code = code;
    f.figures = {{"97", 97}, {"3", 3}};
    f.throughputMBs = 800;
    f.meanNsPerWord = ns;
    f.wordSpeed = {ns, ns * 0.99, ns * 1.01, 6};
    quality::QualityResult& q = f.quality;
    q.distinctWords = 100;
    q.collisions.expected = 1.15e-6;
    for (int k = 15; k <= 32; ++k) {
        q.widths.rows.push_back({k, quality::Side::Low, 0, 4950.0 / std::ldexp(1.0, k), 1, 0});
    }
    q.buckets.rows.push_back({3, quality::Side::Low, 7, 7, 0.4, -1.3, 15});
    q.buckets.worstLow = 0;
    q.avalanche.words = 100;
    q.avalanche.inputRows = 8;
    q.avalanche.cells.resize(std::size_t{quality::kAvalancheInputBits} *
                             quality::kAvalancheOutputBits);
    for (int i = 0; i < 8 * quality::kAvalancheOutputBits; ++i) {
        q.avalanche.cells[static_cast<std::size_t>(i)] = {100, 50};
    }
    q.collisions.verdict = v;
    q.widths.verdict = v;
    q.buckets.verdict = v;
    q.avalanche.verdict = v;
    for (int i = 0; i < kDistributionBins; ++i) {
        f.bins.counts[static_cast<std::size_t>(i)] = 1;
    }
    f.hashed = 64;
    f.tableBucketBits = 2;
    f.lowTableLoads = {1, 1, 2};
    f.highTableLoads = {1, 1, 2};
    f.lengths = {{1, 5, 30.0}, {4, 50, 32.5}};
    return f;
}

ReportData data() {
    ReportData d;
    d.file = {
        QStringLiteral("words.txt"), 100, 100, 100, 600, QStringLiteral("2026-12-20T08:00:00"),
        QStringLiteral("1.0.0"),     4};
    d.figureHeadings = {"Number of unique hashes", "Number of colliding hashes"};
    // Run order: a fast fail, a slow pass, a fast pass, a warn faster than
    // both passes. Ranking: Quick, Slow, Warned, Failed.
    d.functions = {function("Failed", 1, Verdict::Fail, 1), function("Slow", 2, Verdict::Pass, 50),
                   function("Quick", 3, Verdict::Pass, 20),
                   function("Warned", 4, Verdict::Warn, 5)};
    return d;
}

} // namespace

class TestReportRanking : public QObject {
    Q_OBJECT

private slots:
    void recommendationAtTheTop();
    void summaryInRankingOrder();
    void rankColumnBesideTheFunction();
};

void TestReportRanking::recommendationAtTheTop() {
    const QString page = QString::fromUtf8(reportPage(data()));
    const qsizetype sentence = page.indexOf(QStringLiteral(
        "Recommended for this file: Quick, the fastest of those that pass every quality "
        "test."));
    QVERIFY(sentence > 0);
    // Before the summary and every function's section.
    QVERIFY(sentence < page.indexOf(QStringLiteral("id=\"summary\"")));
}

// Mistakes: run order (Failed first), speed alone (Failed first), the warn
// above a pass because it is faster.
void TestReportRanking::summaryInRankingOrder() {
    const QString page = QString::fromUtf8(reportPage(data()));
    const QString body = page.section(QStringLiteral("<tbody>"), 1, 1);
    QStringList rows;
    const QRegularExpression row(QStringLiteral("<th scope=\"row\" data-value=\"([^\"]*)\""));
    for (auto it = row.globalMatch(body.section(QStringLiteral("</tbody>"), 0, 0)); it.hasNext();) {
        rows << it.next().captured(1);
    }
    QCOMPARE(rows, (QStringList{"Quick", "Slow", "Warned", "Failed"}));
    // The sort script stays.
    QVERIFY(page.contains(QStringLiteral("function sortBy(column)")));
}

// The rank is written in its function's cell, so that sorting by another
// column keeps it beside its function; a tie shows one place twice and is
// named whole. The function cell sticks at the left of a table that
// scrolls in its own box.
void TestReportRanking::rankColumnBesideTheFunction() {
    ReportData d = data();
    d.functions[1].wordSpeed = {20.2, 19.9, 20.5, 6}; // Slow, tied with Quick
    const QString page = QString::fromUtf8(reportPage(d));
    const QString body =
        page.section(QStringLiteral("<tbody>"), 1, 1).section(QStringLiteral("</tbody>"), 0, 0);
    QStringList rows;
    const QRegularExpression row(QStringLiteral(
        "<tr><th scope=\"row\" data-value=\"([^\"]*)\"><span class=\"rank\">([0-9]+)</span>"));
    for (auto it = row.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rows << m.captured(2) + QLatin1Char(' ') + m.captured(1);
    }
    // Mistake: the row's position (1, 2, 3, 4) as its rank.
    QCOMPARE(rows, (QStringList{"1 Slow", "1 Quick", "3 Warned", "4 Failed"}));
    QVERIFY(page.contains(QStringLiteral(
        "Recommended for this file: Slow or Quick (tied within the measurement's spread)")));
    QVERIFY(
        page.contains(QStringLiteral("<div class=\"wide scroll\"><table id=\"summary-table\">")));
    QVERIFY(page.contains(QStringLiteral("div.scroll tbody th { position: sticky; left: 0;")));
    QVERIFY(page.contains(QStringLiteral("div.scroll { overflow: auto;")));
}

QTEST_MAIN(TestReportRanking)
#include "tst_report_ranking.moc"
