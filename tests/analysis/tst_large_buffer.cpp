// The huge-page advice for large buffers: it covers whole huge pages of the
// buffer's own 4 KiB pages, whose first and last may hold other data (the
// allocator's header, a neighbour in the heap), and it must leave every byte
// as it is, the neighbours' too. A large buffer is allocated in whole huge
// pages less the allocator's header, and never below what was asked.
#include "analysis/large_buffer.h"

#include <QTest>

#include <cstdint>
#include <numeric>
#include <vector>

using hashdemo::hugePageSpan;
using hashdemo::PageSpan;

class tst_LargeBuffer : public QObject {
    Q_OBJECT

private slots:
    void span_data();
    void span();
    void pages_data();
    void pages();
    void wholeHugePages_data();
    void wholeHugePages();
    void adviceKeepsTheBytes_data();
    void adviceKeepsTheBytes();
    void mapAheadKeepsTheBytes_data();
    void mapAheadKeepsTheBytes();
};

void tst_LargeBuffer::span_data() {
    QTest::addColumn<quint64>("address");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("begin"); // equal to end: no whole huge page
    QTest::addColumn<quint64>("end");

    constexpr quint64 M2 = 0x200000;
    constexpr quint64 base = 0x40000000; // a huge-page boundary
    QTest::newRow("aligned start, three whole pages") << base << 3 * M2 << base << base + 3 * M2;
    // The span keeps to the range it is given: a start 16 bytes past a
    // boundary rounds up (pagesOf is what reaches back to the page's start).
    QTest::newRow("16 bytes past a boundary: the start rounds up")
        << base + 16 << 4 * M2 << base + M2 << base + 4 * M2;
    QTest::newRow("ends 1 byte short of a page: the end rounds down")
        << base << 2 * M2 - 1 << base << base + M2;
    QTest::newRow("ends exactly on a boundary")
        << base + M2 / 2 << 2 * M2 + M2 / 2 << base + M2 << base + 3 * M2;
    QTest::newRow("one page long, across a boundary: none whole")
        << base + M2 - 4096 << M2 << quint64{0} << quint64{0};
    QTest::newRow("shorter than a page") << base << M2 - 1 << quint64{0} << quint64{0};
    QTest::newRow("no bytes") << base << quint64{0} << quint64{0} << quint64{0};
    QTest::newRow("at the top of the address space: no wrap-around")
        << quint64{UINTPTR_MAX} - 100 << quint64{50} << quint64{0} << quint64{0};
    QTest::newRow("past the top of the address space")
        << quint64{UINTPTR_MAX} - 3 * M2 << 4 * M2 << quint64{0} << quint64{0};
}

void tst_LargeBuffer::span() {
    QFETCH(quint64, address);
    QFETCH(quint64, bytes);
    QFETCH(quint64, begin);
    QFETCH(quint64, end);

    const PageSpan s = hugePageSpan(static_cast<std::uintptr_t>(address), bytes);
    QCOMPARE(quint64{s.begin}, begin);
    QCOMPARE(quint64{s.end}, end);
}

void tst_LargeBuffer::pages_data() {
    QTest::addColumn<quint64>("address");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("begin");
    QTest::addColumn<quint64>("end");

    constexpr quint64 base = 0x40000000;
    constexpr quint64 page = 4096;
    QTest::newRow("a block past its 16-byte header: from the header's page")
        << base + 16 << 2 * page << base << base + 3 * page;
    QTest::newRow("whole pages stay as they are") << base << 2 * page << base << base + 2 * page;
    QTest::newRow("ends 1 byte into a page: to that page's end")
        << base << 2 * page + 1 << base << base + 3 * page;
    QTest::newRow("at the top of the address space: none")
        << quint64{UINTPTR_MAX} - 100 << quint64{50} << quint64{0} << quint64{0};
}

void tst_LargeBuffer::pages() {
    QFETCH(quint64, address);
    QFETCH(quint64, bytes);
    QFETCH(quint64, begin);
    QFETCH(quint64, end);

    const PageSpan s = hashdemo::pagesOf(static_cast<std::uintptr_t>(address), bytes);
    QCOMPARE(quint64{s.begin}, begin);
    QCOMPARE(quint64{s.end}, end);
}

void tst_LargeBuffer::wholeHugePages_data() {
    QTest::addColumn<quint64>("count");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("extra");
    QTest::addColumn<quint64>("held");

    constexpr quint64 M2 = 0x200000;
    constexpr quint64 header = hashdemo::kAllocatorHeader;
    QTest::newRow("below 2 MiB: as asked")
        << quint64{1000} << quint64{4} << quint64{0} << quint64{1000};
    QTest::newRow("4 MiB of 4-byte values: the header takes a third page")
        << M2 / 2 << quint64{4} << quint64{0} << (3 * M2 - header) / 4;
    QTest::newRow("just under two pages less the header: filled up to it")
        << (2 * M2 - header) / 4 - 10 << quint64{4} << quint64{0} << (2 * M2 - header) / 4;
    QTest::newRow("exactly 2 MiB: the header takes a second page")
        << M2 / 8 << quint64{8} << quint64{0} << (2 * M2 - header) / 8;
    QTest::newRow("a string's terminator counts")
        << M2 << quint64{1} << quint64{1} << 2 * M2 - header - 1;
    QTest::newRow("so many that bytes would wrap: as asked")
        << quint64{SIZE_MAX / 4} << quint64{8} << quint64{0} << quint64{SIZE_MAX / 4};
}

void tst_LargeBuffer::wholeHugePages() {
    QFETCH(quint64, count);
    QFETCH(quint64, size);
    QFETCH(quint64, extra);
    QFETCH(quint64, held);

    QCOMPARE(quint64{hashdemo::wholeHugePagesCount(count, size, extra)}, held);
}

void tst_LargeBuffer::adviceKeepsTheBytes_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("makeLargeArray, then written") << 0;
    QTest::newRow("written, then advised again") << 1;
    QTest::newRow("reserveLarge on a vector already holding values") << 2;
}

void tst_LargeBuffer::adviceKeepsTheBytes() {
    // Some advice values (MADV_DONTNEED, MADV_FREE) drop a buffer's contents:
    // the huge-page advice must never lose a byte, whenever it is given.
    QFETCH(int, how);
    constexpr std::size_t count = (std::size_t{24} << 20) / sizeof(std::uint32_t); // 24 MiB
    const auto check = [](const std::uint32_t* values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (values[i] != static_cast<std::uint32_t>(i * 2654435761u)) {
                return false;
            }
        }
        return true;
    };
    const auto fill = [](std::uint32_t* values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
    };
    if (how == 2) {
        std::vector<std::uint32_t> v(count / 2);
        fill(v.data(), v.size());
        hashdemo::reserveLarge(v, count);
        QCOMPARE(v.size(), count / 2);
        QVERIFY(v.capacity() >= count);
        QVERIFY(check(v.data(), v.size()));
        return;
    }
    auto array = hashdemo::makeLargeArray<std::uint32_t>(count);
    fill(array.get(), count);
    if (how == 1) {
        hashdemo::adviseHugePages(array.get(), count * sizeof(std::uint32_t));
    }
    QVERIFY(check(array.get(), count));
}

// Mapping ahead must not change a byte either, inside the whole huge pages it
// covers or beside them.
void tst_LargeBuffer::mapAheadKeepsTheBytes_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("bytes");
    constexpr int M = 1 << 20;
    QTest::newRow("24 MiB from the start") << 0 << 24 * M;
    QTest::newRow("from byte 12345, ending inside a huge page") << 12345 << 20 * M + 777;
    QTest::newRow("under 8 MiB, left alone") << 100 << 8 * M - 101;
}

void tst_LargeBuffer::mapAheadKeepsTheBytes() {
    QFETCH(int, from);
    QFETCH(int, bytes);
    const auto at = [](std::size_t i) { return static_cast<char>((i * 2654435761u) >> 24); };
    std::vector<char> buffer(std::size_t{32} << 20);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = at(i);
    }
    hashdemo::mapAheadOnEveryCore(buffer.data() + from, static_cast<std::size_t>(bytes));
    std::size_t changed = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        changed += buffer[i] != at(i) ? 1 : 0;
    }
    QCOMPARE(changed, std::size_t{0});
}

QTEST_APPLESS_MAIN(tst_LargeBuffer)
#include "tst_large_buffer.moc"
