// Large buffers mapped ahead on every core: the advice never changes a byte,
// inside the whole huge pages it covers or around them, and a word file read
// into such a buffer comes out whole.

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include "run/first_touch.h"

#include "run/word_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace hashdemo;

namespace {

char patternAt(std::size_t i) {
    return static_cast<char>((i * 2654435761u) >> 24);
}

std::vector<char> pattern(std::size_t n) {
    std::vector<char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = patternAt(i);
    return bytes;
}

bool holdsPattern(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != patternAt(i))
            return false;
    return true;
}

} // namespace

class TestFirstTouch : public QObject {
    Q_OBJECT

private slots:
    void keepsTheBytes_data();
    void keepsTheBytes();
    void readsALargeFileWhole();
};

// Some advice values (MADV_DONTNEED, MADV_FREE) drop a buffer's contents; a
// span worked out wrongly would reach the bytes beside the one advised.
void TestFirstTouch::keepsTheBytes_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("bytes");
    constexpr int M = 1 << 20;
    QTest::newRow("24 MiB from the start") << 0 << 24 * M;
    QTest::newRow("from byte 12345, ending inside a huge page") << 12345 << 20 * M + 777;
    QTest::newRow("under 8 MiB, left alone") << 100 << 8 * M - 101;
}

void TestFirstTouch::keepsTheBytes() {
    QFETCH(int, from);
    QFETCH(int, bytes);
    std::vector<char> buffer = pattern(std::size_t{32} << 20);
    mapAheadOnEveryCore(buffer.data() + from, static_cast<std::size_t>(bytes));
    QVERIFY(holdsPattern(buffer.data(), buffer.size()));
}

void TestFirstTouch::readsALargeFileWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("large.txt").toStdString();
    const std::vector<char> written = pattern((std::size_t{9} << 20) + 7);
    std::ofstream(path, std::ios::binary)
        .write(written.data(), static_cast<std::streamsize>(written.size()));

    std::string read;
    QVERIFY(readFileBytes(path, read).ok());
    QCOMPARE(read.size(), written.size());
    QVERIFY(holdsPattern(read.data(), read.size()));
}

QTEST_GUILESS_MAIN(TestFirstTouch)
#include "tst_first_touch.moc"
