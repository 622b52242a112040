// The sort on every core: the same order as std::stable_sort by key, on one
// thread as on many, whichever bits of the keys differ and however the items
// fall into its buckets.

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "run/parallel_sort.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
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

    std::vector<Item> scratch(data.size());
    const Item* got = parallelSortBy(data.data(), scratch.data(), data.size(), keyOf, 0);
    QVERIFY(got == data.data() || got == scratch.data());
    QVERIFY(std::equal(want.begin(), want.end(), got));
}

QTEST_GUILESS_MAIN(TestParallelSort)
#include "tst_parallel_sort.moc"
