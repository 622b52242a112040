// Table cost: linear probing and separate chaining simulated on fixtures
// whose figures follow by hand, a hash that sends every word to one slot, a
// well mixed function whose figures must sit on Knuth's, Additive on
// sequential keys, and the real tables (only that they run and find what
// they hold).
//
// The hand fixtures give each word a chosen hash value through a small
// static table (clusterHash & co.), so that a row reads as "word -> slot".

#include "analysis/splitmix64.h"
#include "quality/table_cost.h"
#include "tests/support/quality_words.h"

#include <QTest>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::quality;
using hashdemo::test::Fn;
using hashdemo::test::numbered;
using hashdemo::test::Words;

namespace {

using HashTable = std::vector<std::pair<std::string_view, std::uint32_t>>;

std::int32_t lookUp(const HashTable& table, std::string_view word) {
    for (const auto& [w, h] : table) {
        if (w == word) {
            return static_cast<std::int32_t>(h);
        }
    }
    return 0;
}

// Seven words in a table of 16 slots (4 bits). Home slots in list order:
//   w0 14, w1 15, w2 14, w3 14, w4 3, w5 0, w6 5.
// w0 and w1 take their homes; w2 walks 14, 15 and wraps to 0 (3 probes);
// w3 walks 14, 15, 0 to 1 (4); w4 takes 3; w5 finds 0 and 1 taken and
// lands in 2 (3); w6 takes 5. Taken: 14 15 0 1 2 3 (one run of 6 across the
// end) and 5.
//   successful   (1 + 1 + 3 + 4 + 1 + 3 + 1) / 7 = 14 / 7 = 2
//   longest      4 (w3); inserted last to first it would be 5 (w0)
//   unsuccessful (16 + 6·7/2 + 1) / 16 = 38 / 16 = 2.375; a sweep that does
//                not wrap sees runs of 4 and 2: (16 + 10 + 3 + 1) / 16 = 1.875
// The other bits of each value are noise, different for the two sides.
constexpr std::array<std::uint32_t, 7> kClusterSlots = {14, 15, 14, 14, 3, 0, 5};
constexpr std::array<std::string_view, 7> kClusterWords = {"w0", "w1", "w2", "w3",
                                                           "w4", "w5", "w6"};

const HashTable& clusterTable(Side side) {
    static const auto make = [](Side s) {
        HashTable t;
        for (std::size_t i = 0; i < kClusterWords.size(); ++i) {
            const std::uint32_t noise = 0x2468ACEu * static_cast<std::uint32_t>(i + 1);
            const std::uint32_t h = s == Side::Low ? (noise << 4) | kClusterSlots[i]
                                                   : (kClusterSlots[i] << 28) | (noise >> 4);
            t.emplace_back(kClusterWords[i], h);
        }
        return t;
    };
    static const HashTable low = make(Side::Low);
    static const HashTable high = make(Side::High);
    return side == Side::Low ? low : high;
}

std::int32_t clusterLowHash(std::string_view w) {
    return lookUp(clusterTable(Side::Low), w);
}

std::int32_t clusterHighHash(std::string_view w) {
    return lookUp(clusterTable(Side::High), w);
}

// Sixteen words: the smallest list with probing rows, 32 slots (5 bits) at
// every target (16 / 32 = 0.5 is exactly the lowest target). The low 5 bits
// put a0-a3 all at slot 30, so that they land in 30, 31, 0, 1 (1, 2, 3, 4
// probes), and b0-b11 alone at the even slots 4 to 26. The top 5 bits put
// word i at slot 2i: no two words meet.
//   low   successful 22 / 16 = 1.375, longest 4,
//         unsuccessful (32 + 4·5/2 + 12) / 32 = 54 / 32 = 1.6875
//   high  successful 1, longest 1, unsuccessful (32 + 16) / 32 = 1.5
// Knuth at a = 0.5: 1.5 and 2.5.
std::vector<std::string> sixteenWords() {
    return {"a0", "a1", "a2", "a3", "b0", "b1", "b2",  "b3",
            "b4", "b5", "b6", "b7", "b8", "b9", "b10", "b11"};
}

std::int32_t sixteenHash(std::string_view w) {
    static const HashTable table = [] {
        HashTable t;
        static const std::vector<std::string> words = sixteenWords();
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::uint32_t low = i < 4 ? 30 : static_cast<std::uint32_t>(4 + 2 * (i - 4));
            const auto high = static_cast<std::uint32_t>(2 * i);
            t.emplace_back(words[i], (high << 27) | low);
        }
        return t;
    }();
    return lookUp(table, w);
}

// Five words in 8 buckets (3 bits; 4 would hold more than one word each).
// Low 3 bits: 1, 1, 1, 4, 6 -> chains of 3, 1, 1, 5 of 8 buckets empty,
//   positions 1 + 3·2/2 / 5 = 1.6, longest 3.
// Top 3 bits: 0, 2, 3, 5, 7 -> every word alone, 3 of 8 empty.
// Ideal: 1 + 4 / 16 = 1.25 and (7/8)^5 = 16807 / 32768 empty.
std::int32_t chainHash(std::string_view w) {
    static const HashTable table = {{"c0", (0u << 29) | 0x100u | 1u},
                                    {"c1", (2u << 29) | 0x200u | 1u},
                                    {"c2", (3u << 29) | 0x300u | 1u},
                                    {"c3", (5u << 29) | 0x400u | 4u},
                                    {"c4", (7u << 29) | 0x500u | 6u}};
    return lookUp(table, w);
}

std::int32_t constantHash(std::string_view) {
    return 0x5A5A5A5A;
}

// Keeps the words alive behind the views that the analyses take.
const ProbingRow* probingRow(const TableCost& c, Side side, double target) {
    for (const ProbingRow& row : c.probing) {
        if (row.side == side && row.target == target) {
            return &row;
        }
    }
    return nullptr;
}

const ChainingRow* chainingRow(const TableCost& c, Side side) {
    for (const ChainingRow& row : c.chaining) {
        if (row.side == side) {
            return &row;
        }
    }
    return nullptr;
}

bool near(double actual, double expected, double relative) {
    return std::fabs(actual - expected) <= relative * std::fabs(expected);
}

QString sideText(Side s) {
    return QString::fromLatin1(sideName(s));
}

} // namespace

Q_DECLARE_METATYPE(hashdemo::quality::Side)
Q_DECLARE_METATYPE(hashdemo::quality::Verdict)

namespace {

// A list of hash values, made when its row runs.
using Hashes = std::function<std::vector<std::uint32_t>()>;

// `count` values from splitmix64, then `crowd` values equal to `home`.
Hashes spreadThenCrowded(std::size_t count, std::size_t crowd, std::uint32_t home) {
    return [=] {
        SplitMix64 random(count * 31 + crowd);
        std::vector<std::uint32_t> hashes;
        hashes.reserve(count + crowd);
        for (std::size_t i = 0; i < count; ++i) {
            hashes.push_back(static_cast<std::uint32_t>(random.next()));
        }
        hashes.insert(hashes.end(), crowd, home);
        return hashes;
    };
}

// Linear probing walked slot by slot, every miss counted from every slot:
// what the simulation must count, however it finds a free slot.
ProbeCounts plainWalk(const std::vector<std::uint32_t>& hashes, Side side, int bits) {
    const std::uint64_t slotCount = std::uint64_t{1} << bits;
    const std::uint64_t mask = slotCount - 1;
    std::vector<bool> taken(slotCount, false);
    ProbeCounts c;
    for (const std::uint32_t h : hashes) {
        std::uint64_t s = homeSlot(h, side, bits);
        std::uint64_t probes = 1;
        while (taken[s]) {
            s = (s + 1) & mask;
            ++probes;
        }
        taken[s] = true;
        c.probes += probes;
        c.longest = std::max(c.longest, probes);
    }
    for (std::uint64_t s = 0; s < slotCount; ++s) {
        std::uint64_t run = 0;
        while (taken[(s + run) & mask]) {
            ++run;
        }
        c.unsuccessfulProbes += 1 + run;
        c.longestRun = std::max(c.longestRun, run);
    }
    return c;
}

} // namespace

Q_DECLARE_METATYPE(Hashes)

class tst_TableCost : public QObject {
    Q_OBJECT

private slots:
    void homeSlots_data();
    void homeSlots();
    void probingByHand_data();
    void probingByHand();
    void probingNeedsAFreeSlot();
    void probingMatchesAPlainWalk_data();
    void probingMatchesAPlainWalk();
    void chainingPastAByte_data();
    void chainingPastAByte();
    void bitsForTargets_data();
    void bitsForTargets();
    void rowsAndCurveMatchAPlainWalk_data();
    void rowsAndCurveMatchAPlainWalk();
    void curveShape();
    void probingRowsByHand_data();
    void probingRowsByHand();
    void chainingByHand_data();
    void chainingByHand();
    void oneSlot();
    void idealLike_data();
    void idealLike();
    void additiveOnSequentialKeys();
    void verdicts_data();
    void verdicts();
    void tinyLists_data();
    void tinyLists();
    void sameOnOneThreadAndMany();
    void realTables_data();
    void realTables();
    void realTablesBudget_data();
    void realTablesBudget();
    void realTableWordsSampled_data();
    void realTableWordsSampled();
    void realTableAbsentKeysBounded_data();
    void realTableAbsentKeysBounded();
    void realTableRoundsFit_data();
    void realTableRoundsFit();
};

void tst_TableCost::homeSlots_data() {
    QTest::addColumn<quint32>("h");
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("slot");

    // The two ends of the value must not be swapped.
    QTest::newRow("low 4 bits") << 0xDEADBEEFu << Side::Low << 4 << 0xFu;
    QTest::newRow("high 4 bits") << 0xDEADBEEFu << Side::High << 4 << 0xDu;
    QTest::newRow("high 12 bits") << 0xDEADBEEFu << Side::High << 12 << 0xDEAu;
    // A shift by 32 is undefined: both ends at 0 and 32 bits need their own case.
    QTest::newRow("low 0 bits") << 0xDEADBEEFu << Side::Low << 0 << 0u;
    QTest::newRow("high 0 bits") << 0xDEADBEEFu << Side::High << 0 << 0u;
    QTest::newRow("low 32 bits") << 0xDEADBEEFu << Side::Low << 32 << 0xDEADBEEFu;
    QTest::newRow("high 32 bits") << 0xDEADBEEFu << Side::High << 32 << 0xDEADBEEFu;
}

void tst_TableCost::homeSlots() {
    QFETCH(quint32, h);
    QFETCH(Side, side);
    QFETCH(int, bits);
    QFETCH(quint32, slot);
    QCOMPARE(homeSlot(h, side, bits), slot);
}

void tst_TableCost::probingByHand_data() {
    QTest::addColumn<Fn>("fn");
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qulonglong>("probes");
    QTest::addColumn<qulonglong>("longest");
    QTest::addColumn<qulonglong>("unsuccessful");

    // probes 14 and not 7: a distance without its 1 is off by one. 38 and
    // not 30: the runs are read round the end of the table. longest 4: the
    // words go in in list order, not last to first (5).
    QTest::newRow("low side, cluster across the end")
        << Fn{clusterLowHash} << Side::Low << 4 << 14ull << 4ull << 38ull;
    QTest::newRow("high side, cluster across the end")
        << Fn{clusterHighHash} << Side::High << 4 << 14ull << 4ull << 38ull;
    // The other end of the same values is noise: a simulation that reads
    // the wrong end sees other slots. The top 4 bits of the low-side values
    // are 2, 4, 6, 9, 11, 13, 15, no two the same or side by side: 7 probes,
    // longest 1, misses (16 + 7) / 16.
    QTest::newRow("low-side values read from the top")
        << Fn{clusterLowHash} << Side::High << 4 << 7ull << 1ull << 23ull;
}

void tst_TableCost::probingByHand() {
    QFETCH(Fn, fn);
    QFETCH(Side, side);
    QFETCH(int, bits);
    QFETCH(qulonglong, probes);
    QFETCH(qulonglong, longest);
    QFETCH(qulonglong, unsuccessful);

    std::vector<std::uint32_t> hashes;
    hashes.reserve(kClusterWords.size());
    for (const std::string_view w : kClusterWords) {
        hashes.push_back(static_cast<std::uint32_t>(fn.fn(w)));
    }
    const ProbeCounts c = linearProbing(hashes, side, bits);
    QCOMPARE(c.probes, std::uint64_t{probes});
    QCOMPARE(c.longest, std::uint64_t{longest});
    QCOMPARE(c.unsuccessfulProbes, std::uint64_t{unsuccessful});
}

void tst_TableCost::probingNeedsAFreeSlot() {
    // A full table has no free slot to end a miss, nor for a key to go to.
    const std::vector<std::uint32_t> hashes(16, 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, linearProbing(hashes, Side::Low, 4));
    const std::vector<std::uint32_t> fifteen(15, 0);
    QCOMPARE(linearProbing(fifteen, Side::Low, 4).longest, std::uint64_t{15});
}

// The simulation finds a key's free slot through a bit per slot and
// summaries of full words, not by walking: on tables where the walk is long,
// wraps, or crosses the summaries' words, it must count what the walk does.
// The likely mistakes: a free slot missed at a word's or a summary's edge (a
// key placed too far), no wrap past the last slot (a key lost or a throw),
// the padding past a short level's end taken for free slots.
void tst_TableCost::probingMatchesAPlainWalk_data() {
    QTest::addColumn<Hashes>("hashes");
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("bits");
    QTest::newRow("a crowd that wraps past the last slot")
        << spreadThenCrowded(500, 3000, 8000) << Side::Low << 13;
    QTest::newRow("a crowd from the first slot over many words")
        << spreadThenCrowded(0, 5000, 0) << Side::Low << 14;
    QTest::newRow("one slot left free") << spreadThenCrowded(4095, 0, 0) << Side::Low << 12;
    QTest::newRow("a load of 7/8 over three levels of summary, from the top bits")
        << spreadThenCrowded(458752, 0, 0) << Side::High << 19;
    QTest::newRow("three keys at the last of four slots")
        << spreadThenCrowded(0, 3, 3) << Side::Low << 2;
}

void tst_TableCost::probingMatchesAPlainWalk() {
    QFETCH(Hashes, hashes);
    QFETCH(Side, side);
    QFETCH(int, bits);
    const std::vector<std::uint32_t> list = hashes();
    const ProbeCounts expected = plainWalk(list, side, bits);
    const ProbeCounts c = linearProbing(list, side, bits);
    QCOMPARE(c.probes, expected.probes);
    QCOMPARE(c.longest, expected.longest);
    QCOMPARE(c.unsuccessfulProbes, expected.unsuccessfulProbes);
}

// A bucket's count is a byte up to 255, the rest kept beside it: chains of
// 255, 256 and many more must come out whole. The likely mistakes: a count
// that stops or wraps at 255, or a map count added to a bucket below it.
void tst_TableCost::chainingPastAByte_data() {
    QTest::addColumn<int>("crowd");
    QTest::newRow("254 in one bucket") << 254;
    QTest::newRow("255 in one bucket") << 255;
    QTest::newRow("256 in one bucket") << 256;
    QTest::newRow("5000 in one bucket") << 5000;
}

void tst_TableCost::chainingPastAByte() {
    QFETCH(int, crowd);
    const auto extra = static_cast<std::size_t>(crowd);
    const std::vector<std::uint32_t> hashes = spreadThenCrowded(3000, extra, 0x12345678u)();
    const TableCost c = tableCostOfHashes(hashes);
    const int bits = c.chaining.front().bits;
    for (const Side side : {Side::Low, Side::High}) {
        std::vector<std::uint64_t> counts(std::size_t{1} << bits, 0);
        for (const std::uint32_t h : hashes) {
            ++counts[homeSlot(h, side, bits)];
        }
        std::uint64_t pairs = 0;
        std::uint64_t longest = 0;
        for (const std::uint64_t b : counts) {
            pairs += b > 1 ? b * (b - 1) / 2 : 0;
            longest = std::max(longest, b);
        }
        const auto row = std::find_if(c.chaining.begin(), c.chaining.end(),
                                      [side](const ChainingRow& r) { return r.side == side; });
        QVERIFY(row != c.chaining.end());
        QCOMPARE(row->longest, static_cast<std::int64_t>(longest));
        QCOMPARE(row->successful,
                 1 + static_cast<double>(pairs) / static_cast<double>(hashes.size()));
    }
}

void tst_TableCost::bitsForTargets_data() {
    QTest::addColumn<int>("m");
    QTest::addColumn<QList<int>>("probingBits");  // per target; empty: no rows
    QTest::addColumn<QList<int>>("probingWords"); // ceil(target * 2^k) per target
    QTest::addColumn<int>("chainingBits");

    // Each row sits on a boundary where "<" for "<=", a k one too small or
    // too large, or a floor for the ceiling shows. The table is the largest
    // the words fill to at least the target; its first ceil(target * 2^k)
    // words go in.
    QTest::newRow("15 words: no probing rows") << 15 << QList<int>{} << QList<int>{} << 4;
    QTest::newRow("16 words: 16/32 is exactly 0.5, 16/16 is 1")
        << 16 << QList<int>{5, 4, 4} << QList<int>{16, 12, 14} << 4;
    QTest::newRow("17 words: one past one bucket each")
        << 17 << QList<int>{5, 4, 4} << QList<int>{16, 12, 14} << 5;
    QTest::newRow("24 words: 24/32 is exactly 0.75")
        << 24 << QList<int>{5, 5, 4} << QList<int>{16, 24, 14} << 5;
    QTest::newRow("28 words: 28/32 is exactly 0.875")
        << 28 << QList<int>{5, 5, 5} << QList<int>{16, 24, 28} << 5;
    QTest::newRow("31 words: 2^5 - 1") << 31 << QList<int>{5, 5, 5} << QList<int>{16, 24, 28} << 5;
    QTest::newRow("32 words: 2^5") << 32 << QList<int>{6, 5, 5} << QList<int>{32, 24, 28} << 5;
    QTest::newRow("100 words") << 100 << QList<int>{7, 7, 6} << QList<int>{64, 96, 56} << 7;
    QTest::newRow("1500 words") << 1500 << QList<int>{11, 10, 10} << QList<int>{1024, 768, 896}
                                << 11;
}

void tst_TableCost::bitsForTargets() {
    QFETCH(int, m);
    QFETCH(QList<int>, probingBits);
    QFETCH(QList<int>, probingWords);
    QFETCH(int, chainingBits);

    const Words words(numbered("k%d", m));
    const TableCost c = analyseTableCost(words.views, hashMurmur);
    QCOMPARE(c.distinctWords, static_cast<std::size_t>(m));
    QCOMPARE(c.probing.size(), 2 * static_cast<std::size_t>(probingBits.size()));
    for (std::size_t i = 0; i < c.probing.size(); ++i) {
        const ProbingRow& row = c.probing[i];
        const std::size_t t = i % kLoadTargets.size();
        QCOMPARE(row.side, i < kLoadTargets.size() ? Side::Low : Side::High);
        QCOMPARE(row.target, kLoadTargets[t]);
        QCOMPARE(row.bits, probingBits[static_cast<qsizetype>(t)]);
        QCOMPARE(row.words, static_cast<std::size_t>(probingWords[static_cast<qsizetype>(t)]));
        QCOMPARE(row.load, std::ldexp(static_cast<double>(row.words), -row.bits));
        // The target to within one word, never below it.
        QVERIFY(row.load >= row.target);
        QVERIFY(row.load - row.target < std::ldexp(1.0, -row.bits));
        QVERIFY(row.words <= static_cast<std::size_t>(m));
    }
    // Never two rows of a side for one table: 0.875 is not 0.75 again.
    for (std::size_t i = 0; i + 1 < c.probing.size(); ++i) {
        const ProbingRow& a = c.probing[i];
        const ProbingRow& b = c.probing[i + 1];
        QVERIFY(a.side != b.side || a.bits != b.bits || a.words != b.words);
    }
    QCOMPARE(c.chaining.size(), std::size_t{2});
    QCOMPARE(c.chaining[0].side, Side::Low);
    QCOMPARE(c.chaining[1].side, Side::High);
    for (const ChainingRow& row : c.chaining) {
        QCOMPARE(row.bits, chainingBits);
    }
}

// Each row and each point of the curve counts what a slot-by-slot walk of
// its own table counts after its first words: the likely mistakes are a row
// read from another row's table or count (one pass serves several), a miss
// cost kept wrong as runs join (across the end of the table too), or the
// sides swapped.
void tst_TableCost::rowsAndCurveMatchAPlainWalk_data() {
    QTest::addColumn<Hashes>("hashes");
    QTest::newRow("100 spread") << spreadThenCrowded(100, 0, 0);
    QTest::newRow("31 spread, then a crowd of 9 at the last slot")
        << spreadThenCrowded(31, 9, 0xFFFFFFFFu);
    QTest::newRow("2000 spread") << spreadThenCrowded(2000, 0, 0);
    QTest::newRow("600 spread, 400 crowded at the middle")
        << spreadThenCrowded(600, 400, 0x80000000u);
}

void tst_TableCost::rowsAndCurveMatchAPlainWalk() {
    QFETCH(Hashes, hashes);
    const std::vector<std::uint32_t> list = hashes();
    const TableCost c = tableCostOfHashes(list);
    const auto walk = [&](Side side, int bits, std::size_t n) {
        return plainWalk(
            std::vector<std::uint32_t>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)),
            side, bits);
    };
    QCOMPARE(c.probing.size(), 2 * kLoadTargets.size());
    for (const ProbingRow& row : c.probing) {
        const ProbeCounts w = walk(row.side, row.bits, row.words);
        QCOMPARE(row.successful, static_cast<double>(w.probes) / static_cast<double>(row.words));
        QCOMPARE(row.unsuccessful,
                 std::ldexp(static_cast<double>(w.unsuccessfulProbes), -row.bits));
        QCOMPARE(row.longest, static_cast<std::int64_t>(w.longest));
        QCOMPARE(row.longestRun, static_cast<std::int64_t>(w.longestRun));
    }
    QVERIFY(!c.curve.empty());
    double previous = 0;
    for (const CurvePoint& p : c.curve) {
        QVERIFY(p.load > previous); // ascending, each load once
        previous = p.load;
        QCOMPARE(p.load, std::ldexp(static_cast<double>(p.words), -c.curveBits));
        const ProbeCounts low = walk(Side::Low, c.curveBits, p.words);
        const ProbeCounts high = walk(Side::High, c.curveBits, p.words);
        const auto n = static_cast<double>(p.words);
        QCOMPARE(p.hitLow, static_cast<double>(low.probes) / n);
        QCOMPARE(p.hitHigh, static_cast<double>(high.probes) / n);
        QCOMPARE(p.missLow, std::ldexp(static_cast<double>(low.unsuccessfulProbes), -c.curveBits));
        QCOMPARE(p.missHigh,
                 std::ldexp(static_cast<double>(high.unsuccessfulProbes), -c.curveBits));
        QCOMPARE(p.expectedHit, (1 + 1 / (1 - p.load)) / 2);
    }
    // The last point within a word of 0.95 of a table the words fill that far.
    QVERIFY(c.curve.back().load >= 0.95);
    QVERIFY(c.curve.back().load - 0.95 < std::ldexp(1.0, -c.curveBits));
    QVERIFY(c.curve.back().words <= list.size());
    QVERIFY(std::ldexp(0.95, c.curveBits + 1) > static_cast<double>(list.size()));
}

void tst_TableCost::curveShape() {
    // A well mixed hash: probes per hit and per miss rise with the load on
    // both sides, from near 1 at 0.05 to several at 0.95, and every point
    // of 0.05 to 0.95 is there (a table of 2^k slots with k >= 5 gives 19
    // distinct counts).
    const Words words(numbered("user%06d", 100'000));
    const TableCost c = analyseTableCost(words.views, hashMurmur);
    QCOMPARE(c.curve.size(), std::size_t{kCurveLast});
    QCOMPARE(c.curveBits, 16); // 0.95 * 2^16 <= 100,000 < 0.95 * 2^17
    for (std::size_t i = 0; i < c.curve.size(); ++i) {
        const CurvePoint& p = c.curve[i];
        QVERIFY(std::fabs(p.load - 0.05 * static_cast<double>(i + 1)) < 1e-4);
        if (i > 0) {
            const CurvePoint& q = c.curve[i - 1];
            QVERIFY(p.hitLow >= q.hitLow && p.hitHigh >= q.hitHigh);
            QVERIFY(p.missLow >= q.missLow && p.missHigh >= q.missHigh);
        }
        QVERIFY(p.missLow >= p.hitLow);
    }
    QVERIFY(c.curve.front().hitLow < 1.05);
    QVERIFY(c.curve.back().missLow > 20);
}

void tst_TableCost::probingRowsByHand_data() {
    QTest::addColumn<Side>("side");
    QTest::addColumn<double>("successful");
    QTest::addColumn<double>("unsuccessful");
    QTest::addColumn<qint64>("longest");

    // The low side's cluster wraps from slot 31 to 0; the high side has no
    // two words together, so that a mix-up of the sides shows in either row.
    QTest::newRow("low") << Side::Low << 1.375 << 1.6875 << qint64(4);
    QTest::newRow("high") << Side::High << 1.0 << 1.5 << qint64(1);
}

void tst_TableCost::probingRowsByHand() {
    QFETCH(Side, side);
    QFETCH(double, successful);
    QFETCH(double, unsuccessful);
    QFETCH(qint64, longest);

    const Words words(sixteenWords());
    const TableCost c = analyseTableCost(words.views, sixteenHash);
    QCOMPARE(c.probing.size(), 2 * kLoadTargets.size());
    // The 0.5 row holds all sixteen words in 32 slots; the 0.75 and 0.875
    // rows are of 16 slots (rowsAndCurveMatchAPlainWalk checks such rows).
    for (const double target : {0.5}) {
        const ProbingRow* row = probingRow(c, side, target);
        QVERIFY(row);
        QCOMPARE(row->bits, 5);
        QCOMPARE(row->words, std::size_t{16});
        QCOMPARE(row->load, 0.5);
        // Exact: sums of integers divided by 16 or 32.
        QCOMPARE(row->successful, successful);
        QCOMPARE(row->unsuccessful, unsuccessful);
        QCOMPARE(row->longest, longest);
        QCOMPARE(row->expectedSuccessful, 1.5);
        QCOMPARE(row->expectedUnsuccessful, 2.5);
        QCOMPARE(row->ratioSuccessful, successful / 1.5);
        QCOMPARE(row->ratioUnsuccessful, unsuccessful / 2.5);
    }
    QCOMPARE(c.verdict, Verdict::Pass);
}

void tst_TableCost::chainingByHand_data() {
    QTest::addColumn<Side>("side");
    QTest::addColumn<double>("successful");
    QTest::addColumn<qint64>("longest");
    QTest::addColumn<double>("empty");

    // 1.6: positions counted from 1 and B(B - 1)/2 per chain (from 0, or
    // with B^2/2, it would read 0.6 or 1.9). Empty share over the 8 buckets,
    // not the 5 words.
    QTest::newRow("low: a chain of three") << Side::Low << 1.6 << qint64(3) << 5.0 / 8;
    QTest::newRow("high: every word alone") << Side::High << 1.0 << qint64(1) << 3.0 / 8;
}

void tst_TableCost::chainingByHand() {
    QFETCH(Side, side);
    QFETCH(double, successful);
    QFETCH(qint64, longest);
    QFETCH(double, empty);

    const Words words({"c0", "c1", "c2", "c3", "c4"});
    const TableCost c = analyseTableCost(words.views, chainHash);
    QVERIFY(c.probing.empty());
    const ChainingRow* row = chainingRow(c, side);
    QVERIFY(row);
    QCOMPARE(row->bits, 3); // 5/4 > 1: k = 2 is one too small
    QCOMPARE(row->load, 5.0 / 8);
    QCOMPARE(row->successful, successful);
    QCOMPARE(row->expectedSuccessful, 1.25);
    QCOMPARE(row->longest, longest);
    QCOMPARE(row->empty, empty);
    QVERIFY2(near(row->expectedEmpty, 16807.0 / 32768, 1e-15),
             qPrintable(QString::number(row->expectedEmpty, 'g', 17)));
}

void tst_TableCost::oneSlot() {
    // Every word in one slot: a plain probe loop walks the whole cluster for
    // each word, 5·10^9 steps here; the union-find takes a step or two.
    constexpr int m = 100'000;
    const Words words(numbered("w%d", m));
    const TableCost c = analyseTableCost(words.views, constantHash);
    QCOMPARE(c.probing.size(), 2 * kLoadTargets.size());
    const double mm = m;
    for (const ProbingRow& row : c.probing) {
        // Word i (from 1) takes i probes: over the row's n words the mean is
        // (n + 1)/2 and the longest n. One run of n taken slots:
        // 1 + n(n + 1)/2 / 2^k.
        const auto n = static_cast<double>(row.words);
        QCOMPARE(row.longest, static_cast<qint64>(row.words));
        QCOMPARE(row.longestRun, static_cast<qint64>(row.words));
        QCOMPARE(row.successful, (n + 1) / 2);
        QCOMPARE(row.unsuccessful, 1 + std::ldexp(n * (n + 1) / 2, -row.bits));
        QVERIFY(row.ratioSuccessful > 1000);
    }
    QCOMPARE(probingRow(c, Side::Low, 0.5)->bits, 17);
    QCOMPARE(probingRow(c, Side::Low, 0.5)->words, std::size_t{65536});
    QCOMPARE(probingRow(c, Side::Low, 0.875)->bits, 16);
    QCOMPARE(probingRow(c, Side::Low, 0.875)->words, std::size_t{57344});
    for (const ChainingRow& row : c.chaining) {
        QCOMPARE(row.bits, 17);
        QCOMPARE(row.longest, qint64(m));
        QCOMPARE(row.successful, 1 + (mm - 1) / 2);
        QCOMPARE(row.empty, std::ldexp(131072.0 - 1, -17));
    }
    QCOMPARE(c.verdict, Verdict::Fail);
}

void tst_TableCost::idealLike_data() {
    QTest::addColumn<Fn>("fn");
    QTest::newRow("Murmur") << Fn{hashMurmur};
    QTest::newRow("built-in") << Fn{hashBuiltin};
}

void tst_TableCost::idealLike() {
    QFETCH(Fn, fn);
    // Not guaranteed for any one list, but a well mixed hash on 100,000
    // words sits within a percent or two of Knuth's figures; a distance off
    // by one, or misses counted from the wrong slot, moves a ratio well past
    // 5 %.
    const Words words(numbered("user%06d", 100'000));
    const TableCost c = analyseTableCost(words.views, fn.fn);
    QCOMPARE(c.probing.size(), 2 * kLoadTargets.size());
    for (const ProbingRow& row : c.probing) {
        const QString where =
            sideText(row.side) + QLatin1String(" at ") + QString::number(row.target);
        QVERIFY2(near(row.ratioSuccessful, 1, 0.05),
                 qPrintable(where + QLatin1String(": ") + QString::number(row.ratioSuccessful)));
        // A miss at 7/8 sums the squares of the runs' lengths: a few long
        // runs move it by tens of per cent on one list.
        QVERIFY2(near(row.ratioUnsuccessful, 1, row.target < 0.8 ? 0.05 : 0.25),
                 qPrintable(where + QLatin1String(": ") + QString::number(row.ratioUnsuccessful)));
    }
    for (const ChainingRow& row : c.chaining) {
        QVERIFY2(near(row.successful, row.expectedSuccessful, 0.05),
                 qPrintable(QString::number(row.successful)));
        QVERIFY2(near(row.empty, row.expectedEmpty, 0.05), qPrintable(QString::number(row.empty)));
    }
    QCOMPARE(c.verdict, Verdict::Pass);
}

void tst_TableCost::additiveOnSequentialKeys() {
    // The byte sum of "key00000" to "key99999" takes a few hundred values:
    // tens of thousands of words share each cluster.
    const Words words(numbered("key%05d", 100'000));
    const TableCost c = analyseTableCost(words.views, hashAdditive);
    for (const Side side : {Side::Low, Side::High}) {
        const ProbingRow* row = probingRow(c, side, 0.75);
        QVERIFY(row);
        QVERIFY2(row->ratioSuccessful >= 2, qPrintable(QString::number(row->ratioSuccessful)));
    }
    QCOMPARE(c.verdict, Verdict::Fail);
}

void tst_TableCost::verdicts_data() {
    QTest::addColumn<double>("lowAt75");
    QTest::addColumn<double>("highAt75");
    QTest::addColumn<double>("elsewhere"); // at the other targets, both sides
    QTest::addColumn<Verdict>("verdict");

    QTest::newRow("ideal") << 1.0 << 1.0 << 1.0 << Verdict::Pass;
    QTest::newRow("just under 1.25") << 1.2499 << 1.0 << 1.0 << Verdict::Pass;
    QTest::newRow("1.25 warns") << 1.25 << 1.0 << 1.0 << Verdict::Warn;
    QTest::newRow("just under 2 warns") << 1.0 << 1.9999 << 1.0 << Verdict::Warn;
    QTest::newRow("2 fails") << 2.0 << 1.0 << 1.0 << Verdict::Fail;
    // The high side counts as much as the low.
    QTest::newRow("high side fails") << 1.0 << 2.0 << 1.0 << Verdict::Fail;
    // Only the 0.75 target decides.
    QTest::newRow("other targets ignored") << 1.0 << 1.0 << 5.0 << Verdict::Pass;
}

void tst_TableCost::verdicts() {
    QFETCH(double, lowAt75);
    QFETCH(double, highAt75);
    QFETCH(double, elsewhere);
    QFETCH(Verdict, verdict);

    std::vector<ProbingRow> rows;
    for (const Side side : {Side::Low, Side::High}) {
        for (const double target : kLoadTargets) {
            ProbingRow row;
            row.side = side;
            row.target = target;
            row.ratioSuccessful = target != 0.75      ? elsewhere
                                  : side == Side::Low ? lowAt75
                                                      : highAt75;
            row.ratioUnsuccessful = 9; // never read
            rows.push_back(row);
        }
    }
    QCOMPARE(tableCostVerdict(rows), verdict);
}

void tst_TableCost::tinyLists_data() {
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("chainingBits");

    QTest::newRow("no word") << 0 << -1;
    QTest::newRow("one word: one bucket") << 1 << 0;
    QTest::newRow("two words") << 2 << 1;
}

void tst_TableCost::tinyLists() {
    QFETCH(int, m);
    QFETCH(int, chainingBits);

    const Words words(numbered("t%d", m));
    const TableCost c = analyseTableCost(words.views, hashMurmur);
    QVERIFY(c.probing.empty());
    QCOMPARE(c.verdict, Verdict::Pass);
    if (chainingBits < 0) {
        QVERIFY(c.chaining.empty());
        QVERIFY(timeRealTables(words.views, hashMurmur, 1).empty());
        return;
    }
    QCOMPARE(c.chaining.size(), std::size_t{2});
    for (const ChainingRow& row : c.chaining) {
        QCOMPARE(row.bits, chainingBits);
        QVERIFY(std::isfinite(row.successful));
        QVERIFY(std::isfinite(row.expectedEmpty));
        QVERIFY(row.expectedEmpty >= 0);
    }
}

void tst_TableCost::sameOnOneThreadAndMany() {
    // The simulations run side by side; none may share a table with another.
    const Words words(numbered("x%d", 60'000));
    const TableCost many = analyseTableCost(words.views, hashFnv);
    TableCost one;
    {
        const tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        one = analyseTableCost(words.views, hashFnv);
    }
    QCOMPARE(many.probing.size(), 2 * kLoadTargets.size());
    QVERIFY(one == many);
    // And the same as from the hashes themselves.
    QVERIFY(tableCostOfHashes(words.hashes(hashFnv)) == many);
}

void tst_TableCost::realTables_data() {
    QTest::addColumn<QList<QByteArray>>("extra");
    QTest::addColumn<int>("missesFound");

    QTest::newRow("no word ends in 0x01") << QList<QByteArray>{} << 0;
    // "k7" + 0x01 is an absent key and a word of the list: the one miss
    // that finds something. Keys built as anything but word + 0x01 find
    // nothing here.
    QTest::newRow("a word with 0x01 appended") << QList<QByteArray>{QByteArray("k7\x01")} << 1;
}

void tst_TableCost::realTables() {
    QFETCH(QList<QByteArray>, extra);
    QFETCH(int, missesFound);

    std::vector<std::string> list = numbered("k%d", 2000);
    for (const QByteArray& w : extra) {
        list.emplace_back(w.constData(), static_cast<std::size_t>(w.size()));
    }
    const Words words(std::move(list));
    const std::vector<RealTableRow> rows = timeRealTables(words.views, hashMurmur, 3);
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(rows[0].table), QStringLiteral("absl::flat_hash_set"));
    QCOMPARE(QString::fromStdString(rows[1].table), QStringLiteral("std::unordered_set"));
    for (const RealTableRow& row : rows) {
        QCOMPARE(row.words, words.views.size());
        QCOMPARE(row.hitsFound, words.views.size());
        QCOMPARE(row.missesFound, static_cast<std::size_t>(missesFound));
        QCOMPARE(row.rounds, 3);
        QCOMPARE(row.referenceRounds, 3);
        // A spread is the slowest round less the fastest over the median:
        // never negative, and finite for three positive times.
        for (const double v :
             {row.insertSpread, row.hitSpread, row.missSpread, row.referenceInsertSpread,
              row.referenceHitSpread, row.referenceMissSpread}) {
            QVERIFY2(v >= 0 && std::isfinite(v), qPrintable(QString::number(v)));
        }
        for (const double v :
             {row.insertNs, row.hitNs, row.missNs, row.referenceInsertNs, row.referenceHitNs,
              row.referenceMissNs, row.ratioInsert, row.ratioHit, row.ratioMiss}) {
            QVERIFY2(v > 0 && std::isfinite(v), qPrintable(QString::number(v)));
        }
    }
}

void tst_TableCost::realTablesBudget_data() {
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("words");

    // No budget at all: the inserts stop at the first check, whatever the
    // machine, and the lookups take the same words, not all m (hits would
    // then read fewer than m found, misses past the end of the keys).
    QTest::newRow("cut at the first check") << 3000 << static_cast<int>(kRealTableCheckEvery);
    // Fewer words than one check: the check after the last word ends it.
    QTest::newRow("shorter than one check") << 100 << 100;
}

void tst_TableCost::realTablesBudget() {
    QFETCH(int, m);
    QFETCH(int, words);

    const Words list(numbered("k%d", m));
    const std::vector<RealTableRow> rows =
        timeRealTables(list.views, constantHash, 3, std::chrono::nanoseconds(0));
    QCOMPARE(rows.size(), std::size_t{2});
    for (const RealTableRow& row : rows) {
        QCOMPARE(row.words, static_cast<std::size_t>(words));
        QCOMPARE(row.hitsFound, static_cast<std::size_t>(words));
        QCOMPARE(row.missesFound, std::size_t{0});
        // A table cut short is timed in its one round; the reference in all
        // three on the same words.
        QCOMPARE(row.cutShort, words < m);
        QCOMPARE(row.rounds, row.cutShort ? 1 : 3);
        QCOMPARE(row.referenceRounds, 3);
        if (row.cutShort) {
            QCOMPARE(row.insertSpread, 0.0);
        }
        for (const double v : {row.insertNs, row.hitNs, row.missNs, row.referenceInsertNs,
                               row.referenceHitNs, row.referenceMissNs}) {
            QVERIFY2(v > 0 && std::isfinite(v), qPrintable(QString::number(v)));
        }
    }
}

void tst_TableCost::realTableWordsSampled_data() {
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("taken");

    // Up to the cap every word, from the first on; past it the cap's count,
    // spread over the whole list (not its first words, nor one past the end).
    QTest::newRow("a few") << 5 << 5;
    QTest::newRow("exactly the cap")
        << static_cast<int>(kRealTableWords) << static_cast<int>(kRealTableWords);
    QTest::newRow("three times the cap")
        << static_cast<int>(3 * kRealTableWords) << static_cast<int>(kRealTableWords);
    QTest::newRow("one past the cap")
        << static_cast<int>(kRealTableWords + 1) << static_cast<int>(kRealTableWords);
}

void tst_TableCost::realTableWordsSampled() {
    QFETCH(int, m);
    QFETCH(int, taken);
    const Words list(numbered("w%d", m));
    RealTableWords w = realTableWords(list.views);
    QCOMPARE(w.words.size(), static_cast<std::size_t>(taken));
    QCOMPARE(w.absent.size(), w.words.size());
    QCOMPARE(w.sampled, taken < m);
    QCOMPARE(w.words.front(), list.views.front());
    // Evenly spaced: word i * m / n, the last within the last m / n words.
    const std::size_t last = static_cast<std::size_t>(taken - 1) * static_cast<std::size_t>(m) /
                             static_cast<std::size_t>(taken);
    QCOMPARE(w.words.back(), list.views[last]);
    QVERIFY(last + static_cast<std::size_t>(m / taken) + 1 >= static_cast<std::size_t>(m));
    for (std::size_t i = 0; i < w.words.size(); ++i) {
        QCOMPARE(w.absent[i].size(), w.words[i].size() + 1);
        QCOMPARE(w.absent[i].substr(0, w.words[i].size()), w.words[i]);
        QCOMPARE(w.absent[i].back(), '\x01');
    }
    // The absent keys point into the struct's own buffer, which a move
    // keeps where it is.
    const RealTableWords moved = std::move(w);
    QCOMPARE(moved.absent.front().substr(0, moved.words.front().size()), moved.words.front());
    QCOMPARE(moved.absent.back().back(), '\x01');
}

void tst_TableCost::realTableAbsentKeysBounded_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<qulonglong>("budget");
    QTest::addColumn<QList<QByteArray>>("absent");

    // Words of 2, 6 and 10 bytes: whole absent keys take 21 bytes. A cut of
    // L bytes takes min(2, L) + min(6, L) + min(10, L) + 3: the longest L
    // within the budget, the same for every word (one too long or too short
    // shows as a key of the wrong size or a total past the budget).
    const QList<QByteArray> words{"ab", "cdefgh", "ijklmnopqr"};
    QTest::newRow("exactly the budget: whole keys")
        << words << qulonglong{21} << QList<QByteArray>{"ab\x01", "cdefgh\x01", "ijklmnopqr\x01"};
    QTest::newRow("one byte short: the longest word cut by one")
        << words << qulonglong{20} << QList<QByteArray>{"ab\x01", "cdefgh\x01", "ijklmnopq\x01"};
    QTest::newRow("a tight budget cuts every long word alike")
        << words << qulonglong{12} << QList<QByteArray>{"ab\x01", "cde\x01", "ijk\x01"};
    QTest::newRow("less than a byte a word: the byte 0x01 alone")
        << words << qulonglong{2} << QList<QByteArray>{"\x01", "\x01", "\x01"};
    // The default bound on one word longer than itself: a key of exactly
    // the bound, not a copy of the word.
    const auto bound = static_cast<qsizetype>(kRealTableAbsentBytes);
    QTest::newRow("one word past the default bound")
        << QList<QByteArray>{QByteArray(bound + 5, 'w')} << qulonglong{kRealTableAbsentBytes}
        << QList<QByteArray>{QByteArray(bound - 1, 'w') + '\x01'};
}

void tst_TableCost::realTableAbsentKeysBounded() {
    QFETCH(QList<QByteArray>, words);
    QFETCH(qulonglong, budget);
    QFETCH(QList<QByteArray>, absent);
    std::vector<std::string> list;
    for (const QByteArray& w : words) {
        list.push_back(w.toStdString());
    }
    const Words distinct(std::move(list));
    const RealTableWords w = realTableWords(distinct.views, budget);
    // The words themselves are the list's, never copies.
    QCOMPARE(w.words.size(), distinct.views.size());
    for (std::size_t i = 0; i < w.words.size(); ++i) {
        QCOMPARE(w.words[i].data(), distinct.views[i].data());
        QCOMPARE(w.words[i].size(), distinct.views[i].size());
    }
    QCOMPARE(w.absent.size(), static_cast<std::size_t>(absent.size()));
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < w.absent.size(); ++i) {
        const QByteArray& expected = absent[static_cast<qsizetype>(i)];
        QVERIFY2(w.absent[i] == std::string_view(expected.constData(),
                                                 static_cast<std::size_t>(expected.size())),
                 qPrintable(QString::number(w.absent[i].size())));
        bytes += w.absent[i].size();
    }
    QCOMPARE(w.bytes.size(), bytes);
}

void tst_TableCost::realTableRoundsFit_data() {
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("rounds");

    // Every table gets its median of seven, whatever its words: a list at
    // the cap is no reason for fewer rounds.
    QTest::newRow("a few words") << 10 << 7;
    QTest::newRow("the cap") << static_cast<int>(kRealTableWords) << 7;
}

void tst_TableCost::realTableRoundsFit() {
    QFETCH(int, words);
    QFETCH(int, rounds);
    QCOMPARE(realTableRounds(static_cast<std::size_t>(words)), rounds);
}

QTEST_APPLESS_MAIN(tst_TableCost)
#include "tst_table_cost.moc"
