// The ranking's speed: the words sampled from the distinct words, the 95 %
// interval of a median by order statistics, and the interleaved rounds
// paired with their functions.

#include "engine/word_speed.h"

#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::engine;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

std::int32_t cheap(std::string_view s) {
    return static_cast<std::int32_t>(s.size());
}

// Many times the work of cheap() on every word.
std::int32_t costly(std::string_view s) {
    std::uint32_t h = 0;
    for (int round = 0; round < 64; ++round) {
        for (const char c : s) {
            h = h * 31 + static_cast<unsigned char>(c) + static_cast<std::uint32_t>(round);
        }
    }
    return static_cast<std::int32_t>(h);
}

} // namespace

class TestWordSpeed : public QObject {
    Q_OBJECT

private slots:
    void sample_data();
    void sample();
    void medianInterval_data();
    void medianInterval();
    void settledWithinTolerance();
    void roundsPairedWithTheirFunctions();
};

void TestWordSpeed::sample_data() {
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<qulonglong>("second");
    QTest::addColumn<qulonglong>("last");
    QTest::newRow("few: all") << 5ull << 5ull << 1ull << 4ull;
    QTest::newRow("exactly the most: all")
        << qulonglong(kMaxSpeedWords) << qulonglong(kMaxSpeedWords) << 1ull
        << qulonglong(kMaxSpeedWords - 1);
    // Mistake: the first 2^17 words (the start of a sorted file only), in
    // place of words spread over the whole list.
    QTest::newRow("twice the most: every other")
        << qulonglong(2 * kMaxSpeedWords) << qulonglong(kMaxSpeedWords) << 2ull
        << qulonglong(2 * kMaxSpeedWords - 2);
    QTest::newRow("none") << 0ull << 0ull << 0ull << 0ull;
}

void TestWordSpeed::sample() {
    QFETCH(qulonglong, count);
    QFETCH(qulonglong, size);
    QFETCH(qulonglong, second);
    QFETCH(qulonglong, last);
    const std::vector<std::size_t> at = speedSample(count);
    QCOMPARE(qulonglong(at.size()), size);
    if (at.size() > 1) {
        QCOMPARE(qulonglong(at.front()), 0ull);
        QCOMPARE(qulonglong(at[1]), second);
        QCOMPARE(qulonglong(at.back()), last);
        QVERIFY(std::is_sorted(at.begin(), at.end()));
    }
}

// The rounds 1, 2, ..., n shuffled: the k-th smallest is k. Binomial(n, 1/2)
// gives k = 1 for n = 6 to 8 (2 / 64 = 3.1 % misses), k = 2 for n = 10
// (P(B <= 1) = 11 / 1024 <= 2.5 %, P(B <= 2) = 56 / 1024 above), k = 5 for
// n = 17 (P(B <= 4) = 2.45 %). Mistakes: one place off either way, the
// interval taken before sorting, the even median as one middle value.
void TestWordSpeed::medianInterval_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("6 rounds: the extremes") << 6 << 3.5 << 1.0 << 6.0;
    QTest::newRow("10 rounds: second from each end") << 10 << 5.5 << 2.0 << 9.0;
    QTest::newRow("17 rounds: fifth from each end") << 17 << 9.0 << 5.0 << 13.0;
    // Below six rounds no interval reaches 95 %: the extremes, said so.
    QTest::newRow("3 rounds: the extremes") << 3 << 2.0 << 1.0 << 3.0;
}

void TestWordSpeed::medianInterval() {
    QFETCH(int, n);
    QFETCH(double, median);
    QFETCH(double, low);
    QFETCH(double, high);
    std::vector<double> rounds;
    for (int i = 1; i <= n; ++i) {
        rounds.push_back(i);
    }
    std::shuffle(rounds.begin(), rounds.end(), std::mt19937(7));
    const WordSpeed s = engine::medianInterval(rounds);
    QCOMPARE(s.rounds, n);
    QCOMPARE(s.medianNs, median);
    QCOMPARE(s.lowNs, low);
    QCOMPARE(s.highNs, high);
}

void TestWordSpeed::settledWithinTolerance() {
    QVERIFY(settled({10, 9.8, 10.2, 6}));
    // Mistake: one side checked, or the tolerance of the whole width.
    QVERIFY(!settled({10, 9.7, 10.1, 6}));
    QVERIFY(!settled({10, 9.9, 10.3, 6}));
    QVERIFY(!settled({qQNaN(), qQNaN(), qQNaN(), 0}));
}

// A function many times slower than another measures slower, whichever is
// given first. Mistake: the rounds' figures given back in the order they
// ran (each round starts one function later), not in the functions' order.
void TestWordSpeed::roundsPairedWithTheirFunctions() {
    std::vector<std::string> bytes;
    bytes.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        bytes.push_back("word" + std::to_string(i * 7919));
    }
    const std::vector<std::string_view> words(bytes.begin(), bytes.end());
    for (const bool costlyFirst : {false, true}) {
        const std::vector<HashFn> fns =
            costlyFirst ? std::vector<HashFn>{costly, cheap} : std::vector<HashFn>{cheap, costly};
        const std::vector<WordSpeed> s = measureWordSpeeds(words, fns, 0.05);
        QCOMPARE(s.size(), std::size_t{2});
        const WordSpeed& slow = s[costlyFirst ? 0 : 1];
        const WordSpeed& fast = s[costlyFirst ? 1 : 0];
        QVERIFY(slow.rounds >= kMinSpeedRounds);
        QCOMPARE(slow.rounds, fast.rounds);
        QVERIFY2(slow.medianNs > 4 * fast.medianNs,
                 qPrintable(QStringLiteral("%1 against %2").arg(slow.medianNs).arg(fast.medianNs)));
        QVERIFY(slow.lowNs <= slow.medianNs && slow.medianNs <= slow.highNs);
    }
}

QTEST_GUILESS_MAIN(TestWordSpeed)
#include "tst_word_speed.moc"
