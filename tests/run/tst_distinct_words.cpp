// The distinct words of a list against a plain count over a map, on the
// patterns of repetition that take each path of the search: words repeated
// all through the list, keys shared by more words than are sorted at once,
// long runs of one key over many distinct words, and words that share both
// keys without being equal. And the search's work, which grows with the
// words alone however they repeat.

#include "hash/hash_functions.h"
#include "run/distinct_words.h"

#include <QtTest>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace hashdemo;

namespace {

// Word i of a pattern, for i below the list's length.
using Pattern = std::function<std::string(std::size_t i)>;
// The list's key of a word: the hash list the search is given.
using ListKey = std::function<std::int32_t(std::string_view)>;

// A letter word of index i, no two alike.
std::string nameOf(std::size_t i) {
    std::string w = "w";
    do {
        w += static_cast<char>('a' + i % 26);
        i /= 26;
    } while (i != 0);
    return w;
}

// Two different words with the same bytes key, found by drawing names:
// among some 10^5 names two share 32 bits by the birthday bound.
std::pair<std::string, std::string> bytesKeyCollision() {
    std::unordered_map<std::uint32_t, std::string> seen;
    for (std::size_t i = 0;; ++i) {
        std::string w = nameOf(i);
        const auto [at, added] = seen.emplace(bytesKey(w), w);
        if (!added) {
            return {at->second, w};
        }
    }
}

WordList listOf(std::size_t count, const Pattern& pattern) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += pattern(i);
        bytes += '\n';
    }
    WordList words;
    words.assign(std::move(bytes));
    return words;
}

std::vector<std::int32_t> hashesOf(const WordList& words, const ListKey& key) {
    std::vector<std::int32_t> hashes;
    for (const std::string_view w : words) {
        hashes.push_back(key(w));
    }
    return hashes;
}

struct Reference {
    std::size_t count = 0;
    std::int64_t sharedKeys = 0;
    std::vector<bool> first;
};

Reference referenceOf(const WordList& words, std::span<const std::int32_t> hashes) {
    Reference r;
    std::set<std::string_view> seen;
    std::map<std::int32_t, std::size_t> wordsOfKey;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool isNew = seen.insert(words[i]).second;
        r.first.push_back(isNew);
        if (isNew) {
            ++wordsOfKey[hashes[i]];
        }
    }
    r.count = seen.size();
    for (const auto& [key, distinct] : wordsOfKey) {
        r.sharedKeys += distinct > 1 ? 1 : 0;
    }
    return r;
}

std::int32_t goodKey(std::string_view w) {
    return hashFunctionFor(8)(w); // Murmur
}
std::int32_t byteSum(std::string_view w) {
    std::uint32_t sum = 0;
    for (const char c : w) {
        sum += static_cast<unsigned char>(c);
    }
    return static_cast<std::int32_t>(sum);
}
std::int32_t oneKey(std::string_view) {
    return 7;
}

} // namespace

Q_DECLARE_METATYPE(Pattern)
Q_DECLARE_METATYPE(ListKey)

class TestDistinctWords : public QObject {
    Q_OBJECT

private slots:
    void matchesAPlainCount_data();
    void matchesAPlainCount();
    void workPerWordStaysFlat_data();
    void workPerWordStaysFlat();
    void widenedPhasesFindTheSame_data();
    void widenedPhasesFindTheSame();
};

void TestDistinctWords::matchesAPlainCount_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<ListKey>("key");
    // Records sorted at once: small ones send a short list down the paths of
    // a long one (0: the default, the whole list at these sizes).
    QTest::addColumn<int>("mostAtOnce");

    const Pattern distinct = [](std::size_t i) { return nameOf(i); };
    const Pattern same = [](std::size_t) { return std::string("abcdefgh"); };
    const Pattern twoInTurn = [](std::size_t i) { return std::string(i % 2 ? "odd" : "even"); };
    // One word at every third place, distinct ones between: the shared key
    // sits among others in its digits, and is split out down to itself.
    const Pattern oneAmongOthers = [](std::size_t i) {
        return i % 3 == 1 ? std::string("often") : nameOf(i);
    };
    // Every word 40 times over, scattered: many keys repeated, none heavy.
    const Pattern scattered = [](std::size_t i) { return nameOf((i * 7919) % 250); };
    // Permutations of few letters: a byte sum gives them long runs of one key.
    const Pattern anagrams = [](std::size_t i) {
        std::string w = "abcdefg";
        for (std::size_t k = 0, j = i; k + 1 < w.size(); ++k, j /= 3) {
            std::swap(w[k], w[k + j % 3 % (w.size() - k)]);
        }
        return w;
    };
    // Two words that share both keys: told apart by their bytes alone, the
    // second's first place being late among many of the first.
    const Pattern bothKeysShared = [pair = bytesKeyCollision()](std::size_t i) {
        return i % 5 == 3 ? pair.second : pair.first;
    };

    const ListKey good = goodKey;
    const ListKey sum = byteSum;
    const ListKey constant = oneKey;
    QTest::newRow("distinct words") << 5000 << distinct << good << 0;
    QTest::newRow("distinct words, small parts") << 5000 << distinct << good << 300;
    QTest::newRow("one word") << 5000 << same << good << 0;
    QTest::newRow("one word, more than a part") << 5000 << same << good << 300;
    QTest::newRow("two words in turn, more than a part") << 5000 << twoInTurn << good << 300;
    QTest::newRow("one word among others, more than a part")
        << 6000 << oneAmongOthers << good << 300;
    QTest::newRow("scattered repeats, small parts") << 10000 << scattered << good << 300;
    QTest::newRow("anagrams under a byte sum") << 5000 << anagrams << sum << 0;
    QTest::newRow("anagrams under a byte sum, more than a part") << 5000 << anagrams << sum << 300;
    QTest::newRow("one key for distinct words, more than a part")
        << 5000 << distinct << constant << 300;
    QTest::newRow("one key for repeated words, more than a part")
        << 10000 << scattered << constant << 300;
    QTest::newRow("both keys shared, in one part") << 5000 << bothKeysShared << constant << 0;
    QTest::newRow("both keys shared, more than a part")
        << 5000 << bothKeysShared << constant << 300;
}

void TestDistinctWords::matchesAPlainCount() {
    QFETCH(int, count);
    QFETCH(Pattern, pattern);
    QFETCH(ListKey, key);
    QFETCH(int, mostAtOnce);
    const WordList words = listOf(static_cast<std::size_t>(count), pattern);
    const std::vector<std::int32_t> hashes = hashesOf(words, key);
    const Reference expected = referenceOf(words, hashes);

    const DistinctWords got =
        findDistinctWords(words, hashes, true, static_cast<std::size_t>(mostAtOnce));
    QCOMPARE(got.count, expected.count);
    QCOMPARE(got.sharedKeys, expected.sharedKeys);
    // Each first occurrence, not another place of the same word.
    for (std::size_t i = 0; i < words.size(); ++i) {
        QVERIFY2(got.isFirst(i) == expected.first[i], qPrintable(QString::number(i)));
    }
    // Under its own key the search finds the same words.
    const DistinctWords own = findDistinctWords(words);
    QCOMPARE(own.count, expected.count);
    for (std::size_t i = 0; i < words.size(); ++i) {
        QVERIFY2(own.isFirst(i) == expected.first[i], qPrintable(QString::number(i)));
    }
}

void TestDistinctWords::workPerWordStaysFlat_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<int>("mostAtOnce");
    QTest::addColumn<int>("distinct");

    const Pattern same = [](std::size_t) { return std::string("abcdefgh"); };
    const Pattern twoInTurn = [](std::size_t i) { return std::string(i % 2 ? "odd" : "even"); };
    const Pattern longRuns = [](std::size_t i) { return nameOf(i / 1000); };
    // A search that looked along a run from each of its blocks would do
    // work growing with the run's length in blocks: at 2^19 words, 32 blocks
    // of 2^14, some sixteen times the words.
    for (const int count : {1 << 15, 1 << 19}) {
        const QByteArray size = QByteArray::number(count);
        QTest::newRow("one word, " + size) << count << same << 0 << 1;
        QTest::newRow("one word in one part, " + size) << count << same << count << 1;
        QTest::newRow("two words in turn, in one part, " + size)
            << count << twoInTurn << count << 2;
        QTest::newRow("runs of 1000, in one part, " + size)
            << count << longRuns << count << (count + 999) / 1000;
    }
}

// Keys and words compared, per word: a few, the same at 2^15 words as at 2^19.
void TestDistinctWords::workPerWordStaysFlat() {
    QFETCH(int, count);
    QFETCH(Pattern, pattern);
    QFETCH(int, mostAtOnce);
    QFETCH(int, distinct);
    const WordList words = listOf(static_cast<std::size_t>(count), pattern);
    const std::vector<std::int32_t> hashes = hashesOf(words, goodKey);
    const DistinctWords got =
        findDistinctWords(words, hashes, false, static_cast<std::size_t>(mostAtOnce));
    QCOMPARE(got.count, static_cast<std::size_t>(distinct));
    QVERIFY2(
        got.comparisons <= 5 * static_cast<std::int64_t>(count),
        qPrintable(QStringLiteral("%1 comparisons for %2 words").arg(got.comparisons).arg(count)));
}

// Once the timed loop beside them is over, the search's phases and those of
// the shared hash values run on every core, and lists that the narrow phases
// sort on one core are sorted on all of them: the same words, the same first
// places and the same shared values, whichever way they ran. The lists are
// long enough that a part of the search and a quarter of the shared values
// hold more than the 65,536 records always sorted on one core. The likely
// mistakes: a widened phase that is never run (no words), or a parallel sort
// whose order differs from the serial one's (other first places).
void TestDistinctWords::widenedPhasesFindTheSame_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Pattern>("pattern");
    QTest::newRow("distinct words") << 600000 << Pattern([](std::size_t i) { return nameOf(i); });
    QTest::newRow("repeated words")
        << 600000 << Pattern([](std::size_t i) { return nameOf((i * 7919) % 350000); });
}

void TestDistinctWords::widenedPhasesFindTheSame() {
    QFETCH(int, count);
    QFETCH(Pattern, pattern);
    const WordList words = listOf(static_cast<std::size_t>(count), pattern);
    Widening everyCore;
    everyCore.widen();
    const DistinctWords narrow = findDistinctWords(words);
    const DistinctWords wide = findDistinctWords(words, &everyCore);
    QVERIFY(narrow.count > 300000);
    QCOMPARE(wide.count, narrow.count);
    QCOMPARE(wide.comparisons, narrow.comparisons);
    QVERIFY(wide.firstBits == narrow.firstBits);
    const HashFn murmur = hashFunctionFor(8);
    QCOMPARE(sharedByDistinctWords(words, wide, murmur, &everyCore),
             sharedByDistinctWords(words, narrow, murmur));
}

QTEST_GUILESS_MAIN(TestDistinctWords)
#include "tst_distinct_words.moc"
