// The sort on every core: the same order as std::stable_sort by key, on one
// thread as on many, whichever bits of the keys differ and however the items
// fall into its buckets, with the result in either buffer or in place; and
// its first pass alone.

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "analysis/parallel_sort.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

using namespace hashdemo;

namespace {

// A key in the high half, the item's place in the list in the low: any
// break of stability shows as a wrong low half.
using Item = std::uint64_t;
std::uint32_t keyOf(Item item) {
    return static_cast<std::uint32_t>(item >> 32);
}

using Draw = std::function<std::uint32_t(std::mt19937&)>;

std::vector<Item> items(int count, const Draw& draw) {
    std::mt19937 gen(7);
    std::vector<Item> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        list.push_back(Item{draw(gen)} << 32 | static_cast<std::uint32_t>(i));
    return list;
}

} // namespace

class TestParallelSort : public QObject {
    Q_OBJECT

private slots:
    void sameAsStableSort_data();
    void sameAsStableSort();
    void spreadKeepsIndexOrder_data();
    void spreadKeepsIndexOrder();
};

// Lists beyond one chunk (65536 items) go through the buckets when the sort is
// told to take them on every core; shorter ones are sorted on one core.
void TestParallelSort::sameAsStableSort_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<int>("threads");

    const Draw any = [](std::mt19937& g) { return static_cast<std::uint32_t>(g()); };
    QTest::newRow("all bits differ, 8 threads") << 300000 << any << 8;
    QTest::newRow("all bits differ, 1 thread") << 300000 << any << 1;
    QTest::newRow("one chunk and one item") << 65537 << any << 8;
    QTest::newRow("one chunk, sorted on one core") << 65536 << any << 8;
    // With 11 differing bits or fewer the buckets are the keys themselves;
    // with 12 each bucket holds two keys, sorted by the bit below.
    QTest::newRow("eleven low bits differ, many repeats")
        << 200000 << Draw([](std::mt19937& g) { return 0x5000u + g() % 2048; }) << 8;
    QTest::newRow("twelve low bits differ")
        << 200000 << Draw([](std::mt19937& g) { return 0x7000u + g() % 4096; }) << 8;
    QTest::newRow("ten keys") << 200000
                              << Draw([](std::mt19937& g) { return (g() % 10) * 0x01010101u; })
                              << 8;
    // Some buckets need no pass of their own, others one or more, so their
    // sorted items end in different buffers.
    QTest::newRow("top bits only in half the keys") << 200000 << Draw([](std::mt19937& g) {
        const std::uint32_t v = static_cast<std::uint32_t>(g());
        return v & 0x80000000u ? v : v & 0xFFE00000u;
    }) << 8;
    QTest::newRow("one bucket holds nearly all")
        << 200000
        << Draw([](std::mt19937& g) { return g() % 1000 == 0 ? 0xFFFFFFFFu : g() % 1000u; }) << 8;
    QTest::newRow("all keys equal") << 100000 << Draw([](std::mt19937&) { return 42u; }) << 8;
}

void TestParallelSort::sameAsStableSort() {
    QFETCH(int, count);
    QFETCH(Draw, draw);
    QFETCH(int, threads);
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));

    std::vector<Item> data = items(count, draw);
    std::vector<Item> want = data;
    std::stable_sort(want.begin(), want.end(), [](Item a, Item b) { return keyOf(a) < keyOf(b); });

    std::vector<Item> inPlace = data;
    std::vector<Item> scratch(data.size());
    const Item* got = parallelSortBy(data.data(), scratch.data(), data.size(), keyOf, 0);
    QVERIFY(got == data.data() || got == scratch.data());
    QVERIFY(std::equal(want.begin(), want.end(), got));

    // In place: every bucket back in the list, whichever buffer its passes
    // ended in.
    parallelSortInPlace(std::span<Item>(inPlace), keyOf, 0);
    QVERIFY(inPlace == want);
}

// The first pass alone, as the collision test uses it: the items built from
// their index land grouped by bucket, in index order within each, the same
// on one thread as on many.
void TestParallelSort::spreadKeepsIndexOrder_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("differing");
    QTest::newRow("all 32 bits, several chunks") << 300000 << 32;
    QTest::newRow("20 bits") << 200000 << 20;
    // No bit below the bucket's: each bucket is one key.
    QTest::newRow("11 bits") << 200000 << 11;
    QTest::newRow("3 bits: most buckets empty") << 100000 << 3;
}

void TestParallelSort::spreadKeepsIndexOrder() {
    QFETCH(int, count);
    QFETCH(int, differing);
    const auto n = static_cast<std::size_t>(count);
    const std::uint32_t mask =
        differing == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << differing) - 1;
    std::mt19937 gen(11);
    std::vector<std::uint32_t> keys(n);
    for (std::uint32_t& k : keys)
        k = static_cast<std::uint32_t>(gen()) & mask;
    const auto itemAt = [&keys](std::size_t i) {
        return Item{keys[i]} << 32 | static_cast<std::uint32_t>(i);
    };
    std::vector<Item> many(n);
    std::vector<Item> one(n);
    const Spread spread = spreadByTopBits(n, differing, itemAt, keyOf, many.data(), true);
    const Spread serial = spreadByTopBits(n, differing, itemAt, keyOf, one.data(), false);
    QVERIFY(many == one);
    QCOMPARE(spread.start, serial.start);
    QCOMPARE(spread.below, std::max(differing - kSpreadBits, 0));
    QCOMPARE(spread.start.front(), std::size_t{0});
    QCOMPARE(spread.start.back(), n);

    std::size_t largest = 0;
    for (std::size_t b = 0; b < kSpreadBuckets; ++b) {
        largest = std::max(largest, spread.start[b + 1] - spread.start[b]);
        for (std::size_t i = spread.start[b]; i < spread.start[b + 1]; ++i) {
            // In its own bucket, and after the item before it in the list.
            QCOMPARE(std::size_t{keyOf(many[i]) >> spread.below}, b);
            if (i > spread.start[b])
                QVERIFY(static_cast<std::uint32_t>(many[i - 1]) <
                        static_cast<std::uint32_t>(many[i]));
        }
    }
    QCOMPARE(spread.largest, largest);
}

QTEST_GUILESS_MAIN(TestParallelSort)
#include "tst_parallel_sort.moc"
