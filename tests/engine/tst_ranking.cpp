// The ranking of the functions run: the tiers by worst verdict, then speed
// in buckets from each tier's fastest, run order kept within a bucket. The
// fixtures are chosen so that the answer is known without the code.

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
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

RankInput pass(double ns) {
    return {Verdict::Pass, ns};
}
RankInput warn(double ns) {
    return {Verdict::Warn, ns};
}
RankInput fail(double ns) {
    return {Verdict::Fail, ns};
}

// Every test with a verdict set to `v`, but `test` (when given) set to
// `other`: through the test table, as the ranking reads it.
quality::QualityResult verdicts(Verdict v, const char* test = nullptr, Verdict other = {}) {
    quality::QualityResult q;
    q.collisions.verdict = v;
    q.widths.verdict = v;
    q.buckets.verdict = v;
    q.avalanche.verdict = v;
    if (test != nullptr) {
        const std::string key = test;
        (key == "collisions" ? q.collisions.verdict
         : key == "widths"   ? q.widths.verdict
         : key == "buckets"  ? q.buckets.verdict
                             : q.avalanche.verdict) = other;
    }
    return q;
}

FunctionResults result(const char* name, double ns, std::optional<quality::QualityResult> q) {
    FunctionResults r;
    r.function.name = QString::fromLatin1(name);
    r.meanNsPerWord = ns;
    r.quality = std::move(q);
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
    void additiveNeverFirstOnADictionary();
};

void TestRanking::order_data() {
    QTest::addColumn<std::vector<RankInput>>("inputs");
    QTest::addColumn<std::vector<std::size_t>>("expected");
    // Mistake: run order, or slowest first.
    QTest::newRow("all pass: fastest first")
        << std::vector{pass(30), pass(10), pass(20)} << std::vector<std::size_t>{1, 2, 0};
    // Mistake: a strict speed sort that reorders near-equal times.
    QTest::newRow("within 5 %: run order")
        << std::vector{pass(10.4), pass(10.0), pass(10.3)} << std::vector<std::size_t>{0, 1, 2};
    // 10.5 is within 5 % of 10.0 and 11.0 within 5 % of 10.5, but 11.0 is
    // not within 5 % of the fastest. Mistake: chaining them into one bucket
    // (0, 1, 2), or comparing neighbours pairwise.
    QTest::newRow("5 % from the bucket's fastest, not chained")
        << std::vector{pass(11.0), pass(10.5), pass(10.0)} << std::vector<std::size_t>{1, 2, 0};
    // Mistake: a bucket that reaches past 5 %.
    QTest::newRow("just over 5 %: slower")
        << std::vector{pass(10.6), pass(10.0)} << std::vector<std::size_t>{1, 0};
    // Mistake: speed before verdicts.
    QTest::newRow("a warn never above a pass, however fast")
        << std::vector{warn(1), pass(100)} << std::vector<std::size_t>{1, 0};
    QTest::newRow("pass, warn, fail")
        << std::vector{fail(1), warn(2), pass(3), fail(0.5), pass(2.5)}
        << std::vector<std::size_t>{4, 2, 1, 3, 0};
    // Mistake: a bucket taken across tiers, which would keep the fail first.
    QTest::newRow("buckets stay within a tier")
        << std::vector{fail(10.0), pass(10.2)} << std::vector<std::size_t>{1, 0};
    // Mistake: NaN compared as a number (every comparison false).
    QTest::newRow("a time that is not finite last")
        << std::vector{pass(qQNaN()), pass(20), pass(10)} << std::vector<std::size_t>{2, 1, 0};
    QTest::newRow("nothing run") << std::vector<RankInput>{} << std::vector<std::size_t>{};
}

void TestRanking::order() {
    QFETCH(std::vector<RankInput>, inputs);
    QFETCH(std::vector<std::size_t>, expected);
    QCOMPARE(rankOrder(inputs), expected);
}

// The tier is the worst verdict of any test in the table; without quality,
// every function is in one tier and speed alone ranks.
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
    QTest::newRow("without quality: speed alone")
        << std::vector{result("a", 30, std::nullopt), result("b", 10, std::nullopt),
                       result("c", 10.2, std::nullopt)}
        << std::vector<std::size_t>{1, 2, 0};
}

void TestRanking::verdictsFromTheTable() {
    QFETCH(std::vector<FunctionResults>, results);
    QFETCH(std::vector<std::size_t>, expected);
    QCOMPARE(rankFunctions(results), expected);
}

// Additive hashes a word to its length plus its byte sum: on 20,000
// dictionary-like words nearly every word shares its value, so it fails;
// Orvane passes every test on them (deterministic: no test reads a clock).
// However fast Additive is, it cannot come first.
void TestRanking::additiveNeverFirstOnADictionary() {
    WordList words;
    const std::int64_t fields = words.assign(dictionaryWords(20'000));
    const std::vector<FunctionChoice> all = *chooseFunctions(QStringLiteral("all"));
    RunOptions options;
    options.quality = true;
    const RunResult run = runFunctions(QStringLiteral("words.txt"), fields, words, all, options);
    QCOMPARE(run.functions.size(), all.size());
    QCOMPARE(run.file.distinctWords, std::size_t{20'000});
    const std::vector<std::size_t> order = rankFunctions(run.functions);
    const FunctionResults& first = run.functions[order.front()];
    QVERIFY(first.function.name != QLatin1String("Additive"));
    QCOMPARE(worstVerdict(*first.quality), Verdict::Pass);
    for (const FunctionResults& r : run.functions) {
        if (r.function.name == QLatin1String("Additive")) {
            QCOMPARE(worstVerdict(*r.quality), Verdict::Fail);
        }
        if (r.function.name == QLatin1String("Orvane")) {
            QCOMPARE(worstVerdict(*r.quality), Verdict::Pass);
        }
    }
}

QTEST_GUILESS_MAIN(TestRanking)
#include "tst_ranking.moc"
