// The huge-page advice for large buffers: it must cover only whole huge pages
// inside the buffer (its first and last pages may hold other data, which the
// advice must not reach), and it must leave the bytes as they are.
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
    // A heap block starts just past its header: rounding the start down
    // would advise the 16 bytes before the buffer and the page they sit in.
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
