// The ranking in the tool's outputs: the text's last section and its
// recommendation, the JSON's "ranking", the CSV's rank column, and the
// verdict lines that say how little a small file can show. The writers get
// chosen verdicts and speeds, so that the order is known without the code;
// the weak-pass words come from the tool on files of known size.

#include "cli/batch_command.h"
#include "cli/batch_output.h"
#include "engine/ranking.h"
#include "quality/detectable.h"
#include "tests/support/batch_in_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <random>
#include <set>
#include <string>

using namespace hashdemo;
using namespace hashdemo::cli;
using quality::Verdict;

namespace {

using test::BatchRun;
using test::runInProcess;

quality::QualityResult allVerdicts(Verdict v) {
    quality::QualityResult q;
    q.collisions.verdict = v;
    q.widths.verdict = v;
    q.buckets.verdict = v;
    q.avalanche.verdict = v;
    q.bic.verdict = v;
    return q;
}

FunctionResults result(const char* name, std::int32_t code, double ns,
                       std::optional<quality::QualityResult> q) {
    FunctionResults r;
    r.function.name = QString::fromLatin1(name);
    r.function.code = code;
    // Apart from every other speed given here: +-1 %.
    r.wordSpeed = {ns, ns * 0.99, ns * 1.01, 6};
    r.quality = std::move(q);
    return r;
}

// Run order Warned (fastest), Slow, Quick: the ranking is Quick, Slow,
// Warned. Mistakes: the run order, or speed before verdicts.
std::vector<FunctionResults> threeFunctions(bool withQuality) {
    const auto q = [&](Verdict v) {
        return withQuality ? std::optional(allVerdicts(v)) : std::nullopt;
    };
    return {result("Warned", 1, 1.0, q(Verdict::Warn)), result("Slow", 2, 50.0, q(Verdict::Pass)),
            result("Quick", 3, 20.0, q(Verdict::Pass))};
}

QStringList linesOf(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'));
}

} // namespace

class TestCliRanking : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textSection();
    void recommendation_data();
    void recommendation();
    void json();
    void bicVerdictRanks();
    void csvRankColumn();
    void lastSectionOfTheTool();
    void verdictWords_data();
    void verdictWords();
    void help();

private:
    QString fixture(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

void TestCliRanking::initTestCase() {
    QVERIFY(dir_.isValid());
    // 60,000 distinct dictionary-like words of 3 to 10 random letters
    // (std::mt19937's raw output is the same everywhere): enough for the
    // buckets to see a chi-squared a few per cent over its degrees of
    // freedom; the first 20,000 are enough for the avalanche to see a bias
    // of about 5 % (and too few for Orvane's avalanche to fail).
    QByteArray many;
    QByteArray fewer; // the first 20,000 of them
    std::mt19937 random(1);
    std::set<QByteArray> seen;
    while (seen.size() < 60'000) {
        QByteArray word;
        const auto length = 3 + random() % 8;
        for (std::uint32_t i = 0; i < length; ++i) {
            word += static_cast<char>('a' + random() % 26);
        }
        if (seen.insert(word).second) {
            many += word + "\n";
            if (seen.size() <= 20'000) {
                fewer += word + "\n";
            }
        }
    }
    for (const auto& [name, bytes] :
         {std::pair{"ten.txt", QByteArray("ab\ncd\nef\ngh\nij\nkl\nmn\nop\nqr\nst\n")},
          std::pair{"many.txt", many}, std::pair{"fewer.txt", fewer}}) {
        QFile file(fixture(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
}

void TestCliRanking::textSection() {
    const QStringList lines = linesOf(rankingText(threeFunctions(true)));
    QCOMPARE(lines.at(1), QStringLiteral("RANKING FOR THIS FILE"));
    QCOMPARE(
        lines.at(2).simplified(),
        QStringLiteral("Rank Function Collisions Widths Buckets Avalanche Tables Probes/ideal BIC "
                       "ns/word 95 % interval"));
    QCOMPARE(lines.at(3).simplified(),
             QStringLiteral("1 Quick pass pass pass pass pass n/a pass 20.00 19.80 to 20.20"));
    QCOMPARE(lines.at(4).simplified(),
             QStringLiteral("2 Slow pass pass pass pass pass n/a pass 50.00 49.50 to 50.50"));
    QCOMPARE(lines.at(5).simplified(),
             QStringLiteral("3 Warned warn warn warn warn pass n/a warn 1.00 0.99 to 1.01"));
    // The rounds behind the figures, then the answer.
    QVERIFY(lines.at(6).startsWith(QStringLiteral("ns/word: the median of 6 rounds")));
    QVERIFY(lines.at(7).startsWith(QStringLiteral("Recommended for this file: Quick,")));

    // Without quality: the collisions verdict of the base run, and speed.
    const QStringList speed = linesOf(rankingText(threeFunctions(false)));
    QCOMPARE(speed.at(2).simplified(),
             QStringLiteral("Rank Function Collisions ns/word 95 % interval"));
    QCOMPARE(speed.at(3).simplified(), QStringLiteral("1 Warned pass 1.00 0.99 to 1.01"));
    QVERIFY(speed.at(7).contains(QStringLiteral("ranked on collisions and speed")));

    // A tie shares its place, and the next place counts both.
    std::vector<FunctionResults> tie = threeFunctions(true);
    tie[1].wordSpeed = {20.1, 19.9, 20.3, 6};
    const QStringList tied = linesOf(rankingText(tie));
    QVERIFY(tied.at(3).simplified().startsWith(QStringLiteral("1 Slow ")));
    QVERIFY(tied.at(4).simplified().startsWith(QStringLiteral("1 Quick ")));
    QVERIFY(tied.at(5).simplified().startsWith(QStringLiteral("3 Warned ")));
    QVERIFY(
        tied.at(7).startsWith(QStringLiteral("Recommended for this file: Slow or Quick (tied")));
}

// The sentence names the first function and says why, by its tier.
void TestCliRanking::recommendation_data() {
    QTest::addColumn<int>("verdict"); // -1: no quality
    QTest::addColumn<QString>("sentence");
    QTest::newRow("pass") << int(Verdict::Pass)
                          << "Recommended for this file: First, the fastest of those "
                             "that pass every quality test.";
    QTest::newRow("warn") << int(Verdict::Warn)
                          << "Recommended for this file: First, the fastest of those "
                             "without a fail; none passes every quality test.";
    QTest::newRow("fail") << int(Verdict::Fail)
                          << "Recommended for this file: First, the fastest, though every "
                             "function fails a quality test on it.";
    QTest::newRow("no quality")
        << -1
        << "Recommended for this file: First, the fastest of those that pass the collisions "
           "test (ranked on collisions and speed; add --quality for every test).";
}

void TestCliRanking::recommendation() {
    QFETCH(int, verdict);
    QFETCH(QString, sentence);
    const auto q = [&] {
        return verdict < 0 ? std::nullopt
                           : std::optional(allVerdicts(static_cast<Verdict>(verdict)));
    };
    const std::vector<FunctionResults> results = {result("Second", 1, 20, q()),
                                                  result("First", 2, 10, q())};
    QCOMPARE(QString::fromStdString(cli::recommendation(results)), sentence);
}

void TestCliRanking::json() {
    const QJsonArray ranking = rankingJson(threeFunctions(true));
    QCOMPARE(ranking.size(), 3);
    QCOMPARE(ranking.at(0).toObject()["function"].toString(), QStringLiteral("Quick"));
    QCOMPARE(ranking.at(1).toObject()["function"].toString(), QStringLiteral("Slow"));
    QCOMPARE(ranking.at(2).toObject()["function"].toString(), QStringLiteral("Warned"));
    const QJsonObject last = ranking.at(2).toObject();
    QCOMPARE(last["ns_per_word"].toDouble(), 1.0);
    QCOMPARE(last["ns_per_word_low"].toDouble(), 0.99);
    QCOMPARE(last["ns_per_word_high"].toDouble(), 1.01);
    QCOMPARE(last["speed_rounds"].toInt(), 6);
    // Mistake: the rank as the row's position, which splits a tie.
    QCOMPARE(ranking.at(0).toObject()["rank"].toInt(), 1);
    QCOMPARE(ranking.at(2).toObject()["rank"].toInt(), 3);
    std::vector<FunctionResults> tie = threeFunctions(true);
    tie[1].wordSpeed = {20.1, 19.9, 20.3, 6};
    const QJsonArray tied = rankingJson(tie);
    QCOMPARE(tied.at(0).toObject()["rank"].toInt(), 1);
    QCOMPARE(tied.at(1).toObject()["rank"].toInt(), 1);
    QCOMPARE(tied.at(2).toObject()["rank"].toInt(), 3);
    QCOMPARE(ranking.at(0).toObject().keys(),
             (QStringList{"function", "ns_per_word", "ns_per_word_high", "ns_per_word_low", "rank",
                          "speed_rounds", "verdicts"}));
    const QJsonObject verdicts = last["verdicts"].toObject();
    QCOMPARE(verdicts.keys(),
             (QStringList{"avalanche", "bic", "buckets", "collisions", "table", "widths"}));
    QCOMPARE(verdicts["widths"].toString(), QStringLiteral("warn"));

    // At the top level of the document, beside "results".
    const std::vector<FunctionResults> results = threeFunctions(false);
    const QJsonObject root = QJsonDocument::fromJson(jsonDocument({}, results)).object();
    QCOMPARE(root["ranking"].toArray().size(), 3);
    // Without the quality tests, the one verdict the base run has.
    QCOMPARE(root["ranking"].toArray().at(0).toObject()["verdicts"].toObject().keys(),
             QStringList{"collisions"});
}

// A fail of bit independence alone puts a function below a slower one that
// passes everything, and its column shows it. Mistake: a test row the
// ranking does not read.
void TestCliRanking::bicVerdictRanks() {
    quality::QualityResult linear = allVerdicts(Verdict::Pass);
    linear.bic.verdict = Verdict::Fail;
    const std::vector<FunctionResults> results = {
        result("Linear", 1, 1.0, linear), result("Mixed", 2, 30.0, allVerdicts(Verdict::Pass))};
    const QJsonArray ranking = rankingJson(results);
    QCOMPARE(ranking.at(0).toObject()["function"].toString(), QStringLiteral("Mixed"));
    QCOMPARE(ranking.at(1).toObject()["verdicts"].toObject()["bic"].toString(),
             QStringLiteral("fail"));
    const QStringList lines = linesOf(rankingText(results));
    QCOMPARE(lines.at(4).simplified(),
             QStringLiteral("2 Linear pass pass pass pass pass n/a fail 1.00 0.99 to 1.01"));
}

// Rows in run order, each with its place. Mistake: the place of the row
// (1, 2, 3) or the index of the ranked function (2, 1, 0) in its stead.
void TestCliRanking::csvRankColumn() {
    const QList<QByteArray> header =
        QByteArray::fromStdString(csvHeader(true)).trimmed().split(',');
    QCOMPARE(header.back(), QByteArray("rank"));
    const QList<QByteArray> rows =
        QByteArray::fromStdString(csvRows({}, threeFunctions(true))).trimmed().split('\n');
    QCOMPARE(rows.size(), 3);
    const QByteArray expected[] = {"Warned,3", "Slow,2", "Quick,1"};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        QCOMPARE(cells.size(), header.size());
        QCOMPARE(cells[1] + "," + cells.back(), expected[i]);
    }
}

// The answer first: the ranking follows the comparison tables, before the
// functions' own sections, one row per function, and the recommendation
// names the first row's function.
void TestCliRanking::lastSectionOfTheTool() {
    const BatchRun o = runInProcess({"-f", "all", "--quality", fixture("ten.txt")});
    QCOMPARE(o.exitCode, 0);
    const QString text = QString::fromUtf8(o.out);
    const qsizetype at = text.lastIndexOf(QStringLiteral("\nRANKING FOR THIS FILE\n"));
    QVERIFY(at > text.indexOf(QStringLiteral("\nCOMPARISON\n")));
    QVERIFY(at < text.indexOf(QStringLiteral("\nFunction:  ")));
    QStringList lines = text.mid(at + 1).section(QStringLiteral("\n\n"), 0, 0).split('\n');
    const int functions = int(hashFunctions().size());
    // Heading, column headings, a row per function, the rounds, the answer.
    QCOMPARE(lines.size(), 1 + 1 + functions + 1 + 1);
    QVERIFY(lines.at(2 + functions).startsWith(QStringLiteral("ns/word: the median of ")));
    const QString first = lines.at(2).simplified().section(QLatin1Char(' '), 1, 1);
    QVERIFY(lines.back().startsWith(QStringLiteral("Recommended for this file: ") + first));
    // A tie is named whole: every function in the first place.
    for (const QString& line : lines.mid(2, functions)) {
        if (line.simplified().startsWith(QStringLiteral("1 "))) {
            QVERIFY(lines.back()
                        .section(QLatin1Char(','), 0, -2)
                        .contains(line.simplified().section(QLatin1Char(' '), 1, 1)));
        }
    }
}

// A pass that a file this small could not have turned into a fail says so;
// a file large enough for a 10 % departure keeps the plain "pass".
void TestCliRanking::verdictWords_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("verdict");
    // Ten words: one bucket row of 1 bit needs 10 of the 10 words in one
    // bucket (chi2 = 10, p = 0.0016) and is never a fail; the widths need
    // several times their tiny expectation.
    QTest::newRow("ten words, buckets") << "ten.txt"
                                        << "BUCKET UNIFORMITY"
                                        << "pass, but this file can only detect a chi-squared of";
    QTest::newRow("ten words, widths") << "ten.txt"
                                       << "TRUNCATED HASHES"
                                       << "pass, but this file can only detect";
    // Ten trials a cell: even ten flips out of ten give p = 2 / 2^10, far
    // above the fail line.
    QTest::newRow("ten words, avalanche")
        << "ten.txt"
        << "AVALANCHE"
        << "pass, but this file is too small to show any departure from an ideal hash";
    QTest::newRow("20,000 words, avalanche") << "fewer.txt"
                                             << "AVALANCHE"
                                             << "pass";
    // 20,000 words: df 2047 at 11 bits, a chi-squared 17 % over it to fail.
    QTest::newRow("20,000 words, buckets")
        << "fewer.txt"
        << "BUCKET UNIFORMITY"
        << "pass, but this file can only detect a chi-squared of";
    QTest::newRow("60,000 words, buckets") << "many.txt"
                                           << "BUCKET UNIFORMITY"
                                           << "pass";
}

void TestCliRanking::verdictWords() {
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, verdict);
    const BatchRun o =
        runInProcess({"-f", "orvane", "--quality", fixture(file.toLatin1().constData())});
    QCOMPARE(o.exitCode, 0);
    const QString text = QString::fromUtf8(o.out);
    const qsizetype at = text.indexOf(QStringLiteral("QUALITY: ") + section);
    QVERIFY(at >= 0);
    const qsizetype line = text.indexOf(QStringLiteral("\nVerdict:  "), at);
    const QString shown =
        text.mid(line + 11, text.indexOf(QLatin1Char('\n'), line + 1) - line - 11);
    if (verdict == QLatin1String("pass")) {
        QCOMPARE(shown, verdict);
    } else {
        QVERIFY2(shown.startsWith(verdict), qPrintable(shown));
    }
}

// The rule and the figure, a sentence each; the rule's tolerance is the one
// the ranking applies.
void TestCliRanking::help() {
    const BatchRun o = runInProcess({"--help"});
    QCOMPARE(o.exitCode, 0);
    const QString help = QString::fromUtf8(o.out).simplified();
    QVERIFY2(help.contains(QStringLiteral("Ranking: Functions whose every quality verdict is a "
                                          "pass rank first, then those with a warn, then those "
                                          "with a fail")),
             qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("within %1 times its median").arg(engine::kMaxTieRatio)));
    // The rounds' stopping rule, from the constants the rounds apply.
    QVERIFY2(help.contains(QStringLiteral("within %1 % of its median or %2 s")
                               .arg(engine::kSpeedTolerance * 100)
                               .arg(engine::kSpeedBudgetSeconds)),
             qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("smallest departure this file could have shown "
                                         "(\"detectable\"")));
    QVERIFY(help.contains(QStringLiteral("a pass that cannot see a %1 % departure says so")
                              .arg(quality::kWeakDeparture * 100)));
}

QTEST_GUILESS_MAIN(TestCliRanking)
#include "tst_cli_ranking.moc"
