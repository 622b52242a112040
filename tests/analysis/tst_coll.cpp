// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "analysis/coll_test.h"
#include "tests/support/test_support.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::test;

namespace {

QList<qint32> repeated(qint32 value, int count) {
    return QList<qint32>(count, value);
}

QList<qint32> pairs(qint32 first, int count) {
    QList<qint32> list;
    for (int i = 0; i < count; ++i)
        list << first + i << first + i;
    return list;
}

// A plain reference: std::map for the counts, a list of values in the order
// they first appear, and the scan done in double, rounded to float per step.
CollResult reference(const std::vector<std::int32_t>& hashes) {
    std::map<std::int32_t, std::int32_t> count;
    std::vector<std::int32_t> order;
    for (const std::int32_t h : hashes)
        if (count[h]++ == 0)
            order.push_back(h);
    CollResult r;
    for (const std::int32_t v : order) {
        const std::int32_t c = count[v];
        if (c == 1) {
            ++r.unique;
        } else {
            ++r.colliding;
            if (c > r.mostCount) {
                r.mostHash = v;
                r.mostCount = c;
            }
            if (c < r.leastCount) {
                r.leastHash = v;
                r.leastCount = c;
            }
        }
        const double term = (c - 1.0) * (c - 1.0);
        r.chiSquared = static_cast<float>(static_cast<double>(r.chiSquared) + term);
    }
    r.distinct = static_cast<std::int32_t>(order.size());
    r.rate = r.colliding == 0 ? 0 : r.distinct / r.colliding;
    return r;
}

} // namespace

class tst_Coll : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void progress_data();
    void progress();
    void matchesReference_data();
    void matchesReference();
    void sameOnEveryCore_data();
    void sameOnEveryCore();
};

void tst_Coll::texts_data() {
    QTest::addColumn<QList<qint32>>("hashes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("5 7 5 9 5 7 11")
        << QList<qint32>{5, 7, 5, 9, 5, 7, 11}
        << QStringList{"2", "2", "5 @ 3", "7 @ 2", "1 per 2 words", "5"};
    QTest::newRow("-3 -3 -3") << QList<qint32>{-3, -3, -3}
                              << QStringList{"0", "1", "-3 @ 3", "-3 @ 3", "1 per 1 words", "4"};
    QTest::newRow("4 4 8 8: the first met wins both")
        << QList<qint32>{4, 4, 8, 8}
        << QStringList{"0", "2", "4 @ 2", "4 @ 2", "1 per 1 words", "2"};
    QTest::newRow("8 8 4 4: first occurrence, not value order")
        << QList<qint32>{8, 8, 4, 4}
        << QStringList{"0", "2", "8 @ 2", "8 @ 2", "1 per 1 words", "2"};
    QTest::newRow("8 4 4 8: first occurrence, not first repeat")
        << QList<qint32>{8, 4, 4, 8}
        << QStringList{"0", "2", "8 @ 2", "8 @ 2", "1 per 1 words", "2"};
    QTest::newRow("3 1 2 2 1 1 3: least is the first at count 2")
        << QList<qint32>{3, 1, 2, 2, 1, 1, 3}
        << QStringList{"0", "3", "1 @ 3", "3 @ 2", "1 per 1 words", "6"};
    QTest::newRow("int32 extremes collide")
        << QList<qint32>{kMin, kMax, kMax, kMin, kMax}
        << QStringList{"0", "2", "2147483647 @ 3", "-2147483648 @ 2", "1 per 1 words", "5"};
    QTest::newRow("a colliding hash 0 is blank, as its mask gives")
        << QList<qint32>{0, 5, 0} << QStringList{"1", "1", " @ 2", " @ 2", "1 per 2 words", "1"};
    QTest::newRow("rate truncates: 5 distinct, 2 colliding")
        << QList<qint32>{1, 2, 2, 3, 4, 5, 5}
        << QStringList{"3", "2", "2 @ 2", "2 @ 2", "1 per 2 words", "2"};
    QTest::newRow("no collision: none and 0")
        << QList<qint32>{1, 2, 3} << QStringList{"3", "0", "none", "none", "none", "0"};
    QTest::newRow("one value") << QList<qint32>{0}
                               << QStringList{"1", "0", "none", "none", "none", "0"};
    QTest::newRow("50000 equal values: term exact, sum in float")
        << repeated(123, 50000)
        << QStringList{"0", "1", "123 @ 50000", "123 @ 50000", "1 per 1 words", "2499899904"};
    QTest::newRow("sum at 2^24 stays there when 1s are added")
        << repeated(7, 4097) + pairs(100, 10)
        << QStringList{"0", "11", "7 @ 4097", "100 @ 2", "1 per 1 words", "16777216"};
    QTest::newRow("the same terms, 1s first, reach 2^24 + 10")
        << pairs(100, 10) + repeated(7, 4097)
        << QStringList{"0", "11", "7 @ 4097", "100 @ 2", "1 per 1 words", "16777226"};
    // 1 + 4097^2 = 16785410 is a float; 4097^2 alone is not, and rounded
    // first to 16785408 it would leave the sum at 16785408.
    QTest::newRow("each term added in double, not rounded to float first")
        << pairs(100, 1) + repeated(7, 4098)
        << QStringList{"0", "2", "7 @ 4098", "100 @ 2", "1 per 1 words", "16785410"};
}

void tst_Coll::texts() {
    QFETCH(QList<qint32>, hashes);
    QFETCH(QStringList, expected);

    QStringList texts;
    for (const std::string& t : collTexts(collTest(toVector(hashes))))
        texts << QString::fromStdString(t);
    QCOMPARE(texts, expected);
}

void tst_Coll::progress_data() {
    QTest::addColumn<QList<qint32>>("hashes");
    QTest::addColumn<QList<qint32>>("expected");

    QTest::newRow("5 7 5 9 5 7 11: n + D = 11 steps")
        << QList<qint32>{5, 7, 5, 9, 5, 7, 11}
        << QList<qint32>{8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91};
    QTest::newRow("one value: divisor 0 gives 0") << QList<qint32>{42} << QList<qint32>{0, 0};
    QTest::newRow("three distinct: past 100")
        << QList<qint32>{1, 2, 3} << QList<qint32>{25, 50, 75, 100, 125, 150};
    QTest::newRow("three equal: stops at 100")
        << QList<qint32>{-3, -3, -3} << QList<qint32>{25, 50, 75, 100};
}

void tst_Coll::progress() {
    QFETCH(QList<qint32>, hashes);
    QFETCH(QList<qint32>, expected);

    QList<qint32> seen;
    collTest(toVector(hashes), [&](std::int32_t value) { seen << value; });
    QCOMPARE(seen, expected);
}

// Lists long enough for every digit of the counting sort, against the
// reference above.
void tst_Coll::matchesReference_data() {
    QTest::addColumn<QList<qint32>>("hashes");

    std::mt19937 gen(99);

    QList<qint32> repeats = drawnList(60000, [&] { return static_cast<qint32>(gen()); });
    for (int i = 0; i < 3000; ++i)
        repeats.insert(static_cast<qsizetype>(gen() % repeats.size()),
                       repeats[static_cast<qsizetype>(gen() % repeats.size())]);
    repeats << kMin << kMax << kMin << 0 << -1 << -1 << kMax;
    QTest::newRow("random with repeats and extremes") << repeats;
    QTest::newRow("small range, many repeats")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() % 300) - 150; });
    QTest::newRow("top digit only")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() & 0xFFC00000u); });
    QTest::newRow("equal counts everywhere") << pairs(-500, 1000) + pairs(-500, 1000);
    // Values that differ in at most 20 low bits are counted in a table, one
    // place per value, when the list has at least half as many values as the
    // table has places; the rest are sorted. The sort splits the list by the
    // top 11 of the bits that differ and sorts each part by the bits below:
    // with 12 one bit is left, and one part can hold nearly all.
    QTest::newRow("eleven bits differ")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() % 2048) + 4096; });
    QTest::newRow("twelve bits differ")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() % 4096) - 8192; });
    QTest::newRow("sixteen bits differ, a table place for each")
        << drawnList(40000, [&] { return static_cast<qint32>(gen() % 65536) + 65536; });
    QTest::newRow("twelve bits differ in a short list, sorted")
        << drawnList(1500, [&] { return static_cast<qint32>(gen() % 4096) - 8192; });
    QTest::newRow("one part holds all but one value")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() % 30000); }) +
               QList<qint32>{0x40000000, 17, 0x40000000};
}

namespace {

void compareResults(const CollResult& got, const CollResult& want) {
    QCOMPARE(got.distinct, want.distinct);
    QCOMPARE(got.unique, want.unique);
    QCOMPARE(got.colliding, want.colliding);
    QCOMPARE(got.mostHash, want.mostHash);
    QCOMPARE(got.mostCount, want.mostCount);
    QCOMPARE(got.leastHash, want.leastHash);
    QCOMPARE(got.leastCount, want.leastCount);
    QCOMPARE(got.rate, want.rate);
    QCOMPARE(got.chiSquared, want.chiSquared);
}

} // namespace

void tst_Coll::matchesReference() {
    QFETCH(QList<qint32>, hashes);

    const std::vector<std::int32_t> list = toVector(hashes);
    compareResults(collTest(list), reference(list));
}

// The sort spread over every core, which long lists take (here from the
// first value on), against the reference, with the progress values of the
// sort on one core. The records are spread a chunk of 64 Ki values per task:
// a value whose occurrences lie in different chunks must still be counted
// from its first.
void tst_Coll::sameOnEveryCore_data() {
    QTest::addColumn<QList<qint32>>("hashes");
    QTest::addColumn<int>("threads");

    std::mt19937 gen(7);
    QList<qint32> repeats = drawnList(300000, [&] { return static_cast<qint32>(gen()); });
    for (int i = 0; i < 20000; ++i)
        repeats[static_cast<qsizetype>(gen() % repeats.size())] =
            repeats[static_cast<qsizetype>(gen() % repeats.size())];
    QTest::newRow("random with repeats, five chunks, 8 threads") << repeats << 8;
    QTest::newRow("random with repeats, five chunks, 2 threads") << repeats << 2;

    // Every value twice, in the two halves in different orders: with equal
    // counts everywhere the most and least frequent are the value met first.
    QList<qint32> halves = drawnList(100000, [&] { return static_cast<qint32>(gen()); });
    QList<qint32> shuffled = halves;
    std::shuffle(shuffled.begin(), shuffled.end(), gen);
    halves += shuffled;
    QTest::newRow("each value in two chunks, equal counts") << halves << 8;

    QTest::newRow("short list, one chunk")
        << drawnList(5000, [&] { return static_cast<qint32>(gen()); }) << 8;

    // Nearly all in one bucket: too much scratch for a bucket per thread, so
    // the buckets are sorted one after another.
    QList<qint32> lopsided = drawnList(150000, [&] {
        return gen() % 10 == 0 ? static_cast<qint32>(gen()) : static_cast<qint32>(gen() % 5000);
    });
    QTest::newRow("nearly all in one bucket") << lopsided << 8;
}

void tst_Coll::sameOnEveryCore() {
    QFETCH(QList<qint32>, hashes);
    QFETCH(int, threads);

    const std::vector<std::int32_t> list = toVector(hashes);
    QList<qint32> alone;
    const CollResult serial = collTest(
        list, [&](std::int32_t value) { alone << value; }, list.size());

    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));
    QList<qint32> spread;
    const CollResult parallel = collTest(
        list, [&](std::int32_t value) { spread << value; }, 0);
    const CollResult want = reference(list);
    compareResults(parallel, want);
    compareResults(serial, want);
    QCOMPARE(alone.size(), qsizetype(list.size()) + want.distinct); // n + D steps
    QCOMPARE(spread.size(), alone.size());
    QVERIFY(spread == alone);
}

QTEST_GUILESS_MAIN(tst_Coll)
#include "tst_coll.moc"
