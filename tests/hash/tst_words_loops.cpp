// The registry's loops over many words (KeyLoops::words) and WordsHasher,
// which the passes over the distinct words use: each must give, word for
// word and in order, what the row's own function gives.

#include "hash/hash_functions.h"

#include <QTest>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace hashdemo;

namespace {

// Words of lengths 0 to 70 in turn, of bytes from a fixed generator (every
// byte value 0-255 can occur), so that neighbours differ and a value written
// to the wrong place shows.
struct Words {
    std::vector<std::string> bytes;
    std::vector<std::string_view> views;
};

Words makeWords(std::size_t count) {
    Words w;
    w.bytes.reserve(count);
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < count; ++i) {
        std::string word(i % 71, '\0');
        for (char& c : word) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = static_cast<char>(state >> 24);
        }
        w.bytes.push_back(std::move(word));
    }
    for (const std::string& word : w.bytes)
        w.views.emplace_back(word);
    return w;
}

std::vector<std::uint32_t> oneByOne(HashFn fn, const std::vector<std::string_view>& words) {
    std::vector<std::uint32_t> out;
    out.reserve(words.size());
    for (std::string_view word : words)
        out.push_back(static_cast<std::uint32_t>(fn(word)));
    return out;
}

// A value no hash is asked for: slots still holding it were not written.
constexpr std::uint32_t kUnwritten = 0xA5A5A5A5u;

// A function of no registry row: its results give each word's place in the
// calls, so a call left out, repeated or made out of order shows.
std::vector<std::string_view> gCalls;
std::int32_t recordingHash(std::string_view word) {
    gCalls.push_back(word);
    return static_cast<std::int32_t>(word.size() * 2654435761u);
}

// A list that gives its words by index only, as the distinct words do.
struct IndexedList {
    const std::vector<std::string_view>* views;
    std::string_view operator[](std::size_t i) const { return (*views)[i]; }
};

} // namespace

class TestWordsLoops : public QObject {
    Q_OBJECT

private slots:
    void rowsWordsLoopHashesLikeItsFunction_data();
    void rowsWordsLoopHashesLikeItsFunction();
    void hasherFindsTheRowOfItsFunction_data();
    void hasherFindsTheRowOfItsFunction();
    void rangesAcrossBlocks_data();
    void rangesAcrossBlocks();
    void functionOfNoRowCalledWordByWord();
};

void TestWordsLoops::rowsWordsLoopHashesLikeItsFunction_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");

    // No word (the loop must write nothing), one word (the empty one: a
    // loop that skips length 0 or starts at 1 shows), a block and a bit
    // (every length 0 to 70 several times over, the library's short and
    // long paths alike).
    const auto table = everyHashFunction();
    for (std::size_t row = 0; row < table.size(); ++row)
        for (const int count : {0, 1, 2, 300})
            QTest::addRow("%s, %d words", table[row].name, count) << static_cast<int>(row) << count;
}

// The row's loop, called directly on views, gives fn's value for each word
// in its place and writes past none: a loop built over another row's
// function (the wrong struct in the row) gives other values, one that stops
// a word short leaves the last slot unwritten.
void TestWordsLoops::rowsWordsLoopHashesLikeItsFunction() {
    QFETCH(int, row);
    QFETCH(int, count);
    const HashFunctionInfo& info = everyHashFunction()[static_cast<std::size_t>(row)];
    const Words w = makeWords(static_cast<std::size_t>(count));

    QVERIFY(info.keyLoops.words != nullptr);
    std::vector<std::uint32_t> out(w.views.size() + 1, kUnwritten);
    info.keyLoops.words(w.views.data(), w.views.size(), out.data());
    QCOMPARE(out.back(), kUnwritten);
    out.pop_back();
    QCOMPARE(out, oneByOne(info.fn, w.views));
}

void TestWordsLoops::hasherFindsTheRowOfItsFunction_data() {
    QTest::addColumn<int>("row");
    const auto table = everyHashFunction();
    for (std::size_t row = 0; row < table.size(); ++row)
        QTest::addRow("%s", table[row].name) << static_cast<int>(row);
}

// WordsHasher of a row's function takes that row's loop, not the first
// row's or a neighbour's, and its values are the function's.
void TestWordsLoops::hasherFindsTheRowOfItsFunction() {
    QFETCH(int, row);
    const HashFunctionInfo& info = everyHashFunction()[static_cast<std::size_t>(row)];
    const WordsHasher hasher(info.fn);
    QVERIFY(hasher.loop() == info.keyLoops.words);

    const Words w = makeWords(100);
    std::vector<std::uint32_t> out(w.views.size(), kUnwritten);
    hasher(w.views.data(), w.views.size(), out.data());
    QCOMPARE(out, oneByOne(info.fn, w.views));
}

void TestWordsLoops::rangesAcrossBlocks_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");

    // hashRange hands the words to the loop WordsHasher::kBlock at a time:
    // ranges that end one short of a block, on it and one past it, two
    // blocks and a bit, and ranges that start inside the list (the output
    // is indexed from the range's start, not the list's), besides the empty
    // range. Murmur stands for the nine, XXH3 and CRC-32C for the linked
    // libraries, wyhash for a row whose loop sits in a source of its own.
    const int block = static_cast<int>(WordsHasher::kBlock);
    const auto table = everyHashFunction();
    for (const char* name : {"Murmur", "XXH3", "wyhash", "CRC-32C"}) {
        const HashFunctionInfo* info = hashFunctionNamed(name);
        QVERIFY(info != nullptr);
        const int row = static_cast<int>(info - table.data());
        QTest::addRow("%s, empty range", name) << row << 5 << 5;
        QTest::addRow("%s, one word", name) << row << 0 << 1;
        QTest::addRow("%s, a block less one", name) << row << 0 << block - 1;
        QTest::addRow("%s, one block", name) << row << 0 << block;
        QTest::addRow("%s, a block and one", name) << row << 0 << block + 1;
        QTest::addRow("%s, two blocks and three from 7", name) << row << 7 << 7 + 2 * block + 3;
        QTest::addRow("%s, one block from 1", name) << row << 1 << 1 + block;
    }
}

void TestWordsLoops::rangesAcrossBlocks() {
    QFETCH(int, row);
    QFETCH(int, begin);
    QFETCH(int, end);
    const HashFunctionInfo& info = everyHashFunction()[static_cast<std::size_t>(row)];
    const Words w = makeWords(static_cast<std::size_t>(end) + 4);
    const auto b = static_cast<std::size_t>(begin);
    const auto e = static_cast<std::size_t>(end);

    const WordsHasher hasher(info.fn);
    std::vector<std::uint32_t> out(e - b + 1, kUnwritten);
    hasher.hashRange(IndexedList{&w.views}, b, e, out.data());
    QCOMPARE(out.back(), kUnwritten);
    out.pop_back();
    const std::vector<std::string_view> expected(w.views.begin() + begin, w.views.begin() + end);
    QCOMPARE(out, oneByOne(info.fn, expected));
}

// A function that no row has (a plugin's): WordsHasher has no loop and
// calls it once per word, in order, over ranges that cross blocks too.
void TestWordsLoops::functionOfNoRowCalledWordByWord() {
    const WordsHasher hasher(recordingHash);
    QVERIFY(hasher.loop() == nullptr);

    const Words w = makeWords(2 * WordsHasher::kBlock + 5);
    gCalls.clear();
    std::vector<std::uint32_t> out(w.views.size() - 3, kUnwritten);
    hasher.hashRange(IndexedList{&w.views}, 3, w.views.size(), out.data());
    const std::vector<std::string_view> expected(w.views.begin() + 3, w.views.end());
    QCOMPARE(gCalls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QVERIFY(gCalls[i].data() == expected[i].data());
        QCOMPARE(out[i], static_cast<std::uint32_t>(expected[i].size() * 2654435761u));
    }

    gCalls.clear();
    hasher(w.views.data(), 0, out.data());
    QVERIFY(gCalls.empty());
}

QTEST_GUILESS_MAIN(TestWordsLoops)
#include "tst_words_loops.moc"
