// The ranking of the functions run: the tiers by worst verdict, the warn
// and the fail group by severity, then speed in places taken from each
// group's fastest by the overlap of the 95 % intervals, run order kept
// within a place; a run without the quality tests ranked on its collisions.
// The fixtures are chosen so that the answer is known without the code.

#include "engine/engine.h"
#include "engine/ranking.h"
#include "quality/test_table.h"

#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::engine;
using quality::Verdict;

Q_DECLARE_METATYPE(std::vector<engine::RankInput>)
Q_DECLARE_METATYPE(std::vector<engine::Ranked>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

// A median with an interval of +-1 %: apart from any other median given
// here by more than 2 %.
WordSpeed narrow(double ns) {
    return {ns, ns * 0.99, ns * 1.01, 6};
}
WordSpeed interval(double ns, double low, double high) {
    return {ns, low, high, 6};
}

RankInput pass(double ns) {
    return {0, 0, -1, 0, narrow(ns)};
}
RankInput pass(WordSpeed s) {
    return {0, 0, -1, 0, s};
}
RankInput warn(double ns) {
    return {0, 1, -17, 0, narrow(ns)};
}
RankInput fail(double ns) {
    return {1, 0, -30, 0, narrow(ns)};
}
// A verdict set: failed and warned tests, the worst log2 p and cost ratio.
RankInput verdicts(int failed, int warned, double log2p, double cost, double ns) {
    return {failed, warned, log2p, cost, narrow(ns)};
}

std::vector<Ranked> places(const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    std::vector<Ranked> r;
    r.reserve(pairs.size());
    for (const auto& [index, place] : pairs) {
        r.push_back({index, place});
    }
    return r;
}

// Every test with a verdict set to `v`, but `test` (when given) set to
// `other`: through the test table, as the ranking reads it.
quality::QualityResult verdicts(Verdict v, const char* test = nullptr, Verdict other = {}) {
    quality::QualityResult q;
    q.collisions.verdict = v;
    q.widths.verdict = v;
    q.buckets.verdict = v;
    q.avalanche.verdict = v;
    q.table.verdict = v;
    if (test != nullptr) {
        const std::string key = test;
        (key == "collisions" ? q.collisions.verdict
         : key == "widths"   ? q.widths.verdict
         : key == "buckets"  ? q.buckets.verdict
         : key == "table"    ? q.table.verdict
                             : q.avalanche.verdict) = other;
    }
    return q;
}

FunctionResults result(const char* name, double ns, std::optional<quality::QualityResult> q) {
    FunctionResults r;
    r.function.name = QString::fromLatin1(name);
    r.wordSpeed = narrow(ns);
    r.quality = std::move(q);
    return r;
}

FunctionResults bare(const char* name, double ns, Verdict collisions) {
    FunctionResults r = result(name, ns, std::nullopt);
    r.distinctCollisions.verdict = collisions;
    return r;
}

// Dictionary-like words: two to four syllables of consonant and vowel, all
// distinct (up to 65,536 of them), in an order that is not sorted.
std::string dictionaryWords(std::size_t count) {
    static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi",
                                             "ba", "de", "fo", "gu", "ha", "ji", "po", "ze"};
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // A permutation of 0 .. 65535 (40503 is odd), written in base 16 as
        // syllables, at least two of them: distinct values, distinct words.
        std::size_t v = (i * 40503 + 7) % 65536;
        std::string word;
        do {
            word += kSyllables[v % 16];
            v /= 16;
        } while (v > 0 || word.size() < 4);
        bytes += word + "\n";
    }
    return bytes;
}

} // namespace

class TestRanking : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void verdictsFromTheTable_data();
    void verdictsFromTheTable();
    void recommendation_data();
    void recommendation();
    void additiveNeverFirstOnADictionary_data();
    void additiveNeverFirstOnADictionary();
};

void TestRanking::order_data() {
    QTest::addColumn<std::vector<RankInput>>("inputs");
    QTest::addColumn<std::vector<Ranked>>("expected");
    // Mistake: run order, or slowest first.
    QTest::newRow("all pass: fastest first")
        << std::vector{pass(30), pass(10), pass(20)} << places({{1, 1}, {2, 2}, {0, 3}});
    // Mistake: a strict sort by median that splits what cannot be told
    // apart, or places that count ties as one (1, 1, 2).
    QTest::newRow("overlapping intervals: one place, run order")
        << std::vector{pass(interval(10.4, 10.2, 10.6)), pass(interval(10.0, 9.8, 10.3)), pass(30)}
        << places({{0, 1}, {1, 1}, {2, 3}});
    // Mistake: a strict comparison of the ends.
    QTest::newRow("touching intervals: a tie")
        << std::vector{pass(interval(10.5, 10.0, 10.6)), pass(interval(9.8, 9.5, 10.0))}
        << places({{0, 1}, {1, 1}});
    // Mistake: tying by the medians' distance alone.
    QTest::newRow("disjoint intervals: the next place")
        << std::vector{pass(interval(10.1, 10.05, 10.2)), pass(interval(9.9, 9.8, 10.0))}
        << places({{1, 1}, {0, 2}});
    // 10.5 overlaps 10.0 and 11.0 overlaps 10.5, but not 10.0. Mistake:
    // chaining them into one place, or comparing neighbours pairwise.
    QTest::newRow("from the place's fastest, not chained")
        << std::vector{pass(interval(11.0, 10.8, 11.2)), pass(interval(10.5, 10.1, 10.9)),
                       pass(interval(10.0, 9.8, 10.2))}
        << places({{1, 1}, {2, 1}, {0, 3}});
    // A noisy machine's wide intervals overlap, but 1.3 times the fastest
    // is no tie. Mistake: overlap alone.
    QTest::newRow("over 1.25 times the fastest: never tied")
        << std::vector{pass(interval(13, 8, 40)), pass(interval(10, 9, 30))}
        << places({{1, 1}, {0, 2}});
    QTest::newRow("within 1.25 times and overlapping: tied")
        << std::vector{pass(interval(12, 8, 40)), pass(interval(10, 9, 30))}
        << places({{0, 1}, {1, 1}});
    // Mistake: speed before verdicts.
    QTest::newRow("a warn never above a pass, however fast")
        << std::vector{warn(1), pass(100)} << places({{1, 1}, {0, 2}});
    QTest::newRow("pass, warn, fail")
        << std::vector{fail(1), warn(2), pass(3), fail(0.5), pass(2.5)}
        << places({{4, 1}, {2, 2}, {1, 3}, {3, 4}, {0, 5}});
    // Mistake: a place taken across tiers, which would keep the fail first.
    QTest::newRow("places stay within a tier")
        << std::vector{fail(10.0), pass(10.0)} << places({{1, 1}, {0, 2}});
    // The severity keys, one at a time. Mistake: speed alone within the
    // fail group (Additive, failing everything, above a single fail).
    QTest::newRow("fail group: fewer failed tests first")
        << std::vector{verdicts(5, 0, -900, 9, 1), verdicts(1, 0, -21, 0, 100)}
        << places({{1, 1}, {0, 2}});
    QTest::newRow("then fewer warns")
        << std::vector{verdicts(1, 2, -21, 0, 1), verdicts(1, 0, -21, 0, 100)}
        << places({{1, 1}, {0, 2}});
    // Mistake: the log2 p's sign read the wrong way (more negative is worse).
    QTest::newRow("then the higher worst log2 p")
        << std::vector{verdicts(0, 1, -19.5, 0, 1), verdicts(0, 1, -16.5, 0, 100)}
        << places({{1, 1}, {0, 2}});
    QTest::newRow("then the lower cost ratio")
        << std::vector{verdicts(0, 1, -3, 1.9, 1), verdicts(0, 1, -3, 1.3, 100)}
        << places({{1, 1}, {0, 2}});
    QTest::newRow("equal severity: by speed")
        << std::vector{verdicts(1, 1, -25, 0, 20), verdicts(1, 1, -25, 0, 10)}
        << places({{1, 1}, {0, 2}});
    // Mistake: the severity keys applied to the passes too.
    QTest::newRow("pass group: speed alone, whatever its log2 p")
        << std::vector{verdicts(0, 0, -1, 0, 20), verdicts(0, 0, -15, 1.2, 10)}
        << places({{1, 1}, {0, 2}});
    // Mistake: NaN compared as a number (every comparison false).
    QTest::newRow("a time that is not finite last")
        << std::vector{pass(qQNaN()), pass(20), pass(10)} << places({{2, 1}, {1, 2}, {0, 3}});
    QTest::newRow("nothing run") << std::vector<RankInput>{} << std::vector<Ranked>{};
}

void TestRanking::order() {
    QFETCH(std::vector<RankInput>, inputs);
    QFETCH(std::vector<Ranked>, expected);
    QCOMPARE(rankPlaces(inputs), expected);
    std::vector<std::size_t> indices;
    indices.reserve(expected.size());
    for (const Ranked& r : expected) {
        indices.push_back(r.index);
    }
    QCOMPARE(rankOrder(inputs), indices);
}

// The tier is the worst verdict of any test in the table, and the counts
// come from the table too; without quality, the collisions verdict of the
// base run.
void TestRanking::verdictsFromTheTable_data() {
    QTest::addColumn<std::vector<FunctionResults>>("results");
    QTest::addColumn<std::vector<std::size_t>>("expected");
    // Mistake: reading only the first test, or only the collisions.
    QTest::newRow("one warn in the avalanche")
        << std::vector{result("fast", 5, verdicts(Verdict::Pass, "avalanche", Verdict::Warn)),
                       result("slow", 50, verdicts(Verdict::Pass))}
        << std::vector<std::size_t>{1, 0};
    // Mistake: the best verdict instead of the worst.
    QTest::newRow("a fail among passes")
        << std::vector{result("fast", 5, verdicts(Verdict::Pass, "widths", Verdict::Fail)),
                       result("slow", 50, verdicts(Verdict::Warn))}
        << std::vector<std::size_t>{1, 0};
    // Additive fails every test, One-at-a-Time the avalanche alone.
    // Mistake: the fail group by speed.
    QTest::newRow("fails every test: after one fail")
        << std::vector{result("additive", 1, verdicts(Verdict::Fail)),
                       result("one at a time", 50,
                              verdicts(Verdict::Pass, "avalanche", Verdict::Fail))}
        << std::vector<std::size_t>{1, 0};
    // Mistake: the table's verdict, read from a cost, left out.
    QTest::newRow("a fail of the tables counts")
        << std::vector{result("fast", 5, verdicts(Verdict::Pass, "table", Verdict::Fail)),
                       result("slow", 50, verdicts(Verdict::Pass))}
        << std::vector<std::size_t>{1, 0};
    QTest::newRow("without quality: speed among the passes")
        << std::vector{bare("a", 30, Verdict::Pass), bare("b", 10, Verdict::Pass),
                       bare("c", 20, Verdict::Pass)}
        << std::vector<std::size_t>{1, 2, 0};
    // Mistake: the bare run ranked by speed alone.
    QTest::newRow("without quality: a collisions fail last")
        << std::vector{bare("additive", 1, Verdict::Fail), bare("b", 10, Verdict::Pass)}
        << std::vector<std::size_t>{1, 0};
}

void TestRanking::verdictsFromTheTable() {
    QFETCH(std::vector<FunctionResults>, results);
    QFETCH(std::vector<std::size_t>, expected);
    QCOMPARE(rankFunctions(results), expected);
}

void TestRanking::recommendation_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("tier");
    QTest::addColumn<bool>("withQuality");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("one") << QStringList{"FarmHash32"} << int(Verdict::Pass) << true
                         << "Recommended for this file: FarmHash32, the fastest of those that "
                            "pass every quality test.";
    // Mistake: a tie named by its first function alone.
    QTest::newRow("a tie of two")
        << QStringList{"FarmHash32", "wyhash"} << int(Verdict::Pass) << true
        << "Recommended for this file: FarmHash32 or wyhash (tied within the measurement's "
           "spread), the fastest of those that pass every quality test.";
    QTest::newRow("a tie of three")
        << QStringList{"A", "B", "C"} << int(Verdict::Warn) << true
        << "Recommended for this file: A, B or C (tied within the measurement's spread), the "
           "fastest of those without a fail; none passes every quality test.";
    QTest::newRow("without quality")
        << QStringList{"wyhash"} << int(Verdict::Pass) << false
        << "Recommended for this file: wyhash, the fastest of those that pass the collisions "
           "test (ranked on collisions and speed; add --quality for every test).";
    // Mistake: recommending a function whose collisions fail.
    QTest::newRow("without quality, every one fails")
        << QStringList{"Additive"} << int(Verdict::Fail) << false
        << "No function is recommended for this file: every one fails the collisions test "
           "(ranked on collisions and speed; add --quality for every test).";
}

void TestRanking::recommendation() {
    QFETCH(QStringList, names);
    QFETCH(int, tier);
    QFETCH(bool, withQuality);
    QFETCH(QString, sentence);
    std::vector<std::string> n;
    for (const QString& name : names) {
        n.push_back(name.toStdString());
    }
    QCOMPARE(
        QString::fromStdString(engine::recommendation(n, static_cast<Verdict>(tier), withQuality)),
        sentence);
}

// Additive hashes a word to its length plus its byte sum: on 20,000
// dictionary-like words nearly every word shares its value, so it fails;
// Orvane passes every test on them (deterministic: no test reads a clock).
// However fast Additive is, it cannot come first, with the quality tests or
// on the collisions of a run without them.
void TestRanking::additiveNeverFirstOnADictionary_data() {
    QTest::addColumn<bool>("quality");
    QTest::newRow("with --quality") << true;
    QTest::newRow("without: on the collisions") << false;
}

void TestRanking::additiveNeverFirstOnADictionary() {
    QFETCH(bool, quality);
    WordList words;
    const std::int64_t fields = words.assign(dictionaryWords(20'000));
    const std::vector<FunctionChoice> all = *chooseFunctions(QStringLiteral("all"));
    RunOptions options;
    options.quality = quality;
    const RunResult run = runFunctions(QStringLiteral("words.txt"), fields, words, all, options);
    QCOMPARE(run.functions.size(), all.size());
    QCOMPARE(run.file.distinctWords, std::size_t{20'000});
    const std::vector<std::size_t> order = rankFunctions(run.functions);
    const FunctionResults& first = run.functions[order.front()];
    QVERIFY(first.function.name != QLatin1String("Additive"));
    const auto tier = [&](const FunctionResults& r) {
        return (r.quality ? verdictInput(*r.quality) : verdictInput(r.distinctCollisions)).tier();
    };
    QCOMPARE(tier(first), Verdict::Pass);
    for (const FunctionResults& r : run.functions) {
        // Every function got its speed from the rounds.
        QVERIFY(r.wordSpeed.rounds >= kMinSpeedRounds);
        QVERIFY(r.wordSpeed.lowNs <= r.wordSpeed.medianNs);
        QVERIFY(r.wordSpeed.medianNs <= r.wordSpeed.highNs);
        if (r.function.name == QLatin1String("Additive")) {
            QCOMPARE(tier(r), Verdict::Fail);
        }
        if (r.function.name == QLatin1String("Orvane")) {
            QCOMPARE(tier(r), Verdict::Pass);
        }
    }
}

QTEST_GUILESS_MAIN(TestRanking)
#include "tst_ranking.moc"
