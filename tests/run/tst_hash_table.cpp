// Hash table generation: one hash and one duration per word, in word order,
// and the progress values the bar is driven with.

#include "run/hash_table.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>

using hashdemo::WordList;

namespace {

WordList wordsOf(const std::string& text) {
    WordList list;
    list.assign(text);
    return list;
}

// `count` distinct words, one per line.
WordList numberedWords(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += 'w';
        text += std::to_string(i);
        text += '\n';
    }
    return wordsOf(text);
}

} // namespace

class TestHashTable : public QObject {
    Q_OBJECT

private slots:
    void emptyListLeavesEverythingAsItWas();
    void progress_data();
    void progress();
    void hashesAreTheGenerators_data();
    void hashesAreTheGenerators();
    void secondRunRebuildsTheSameHashes();
};

void TestHashTable::emptyListLeavesEverythingAsItWas() {
    const WordList empty = wordsOf("\n\n");
    QVERIFY(empty.empty());

    mxc_hashGene gen;
    std::vector<std::int32_t> hashes{11, -5, 7};
    std::vector<float> times{0.5f, 2.0f, 1.0f};
    int calls = 0;
    hashdemo::generateHashes(empty, gen, hashes, times, [&calls](std::int32_t) { ++calls; });

    QCOMPARE(hashes, (std::vector<std::int32_t>{11, -5, 7}));
    QCOMPARE(times, (std::vector<float>{0.5f, 2.0f, 1.0f}));
    QCOMPARE(calls, 0);
}

void TestHashTable::progress_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("head"); // the first values, the initial 0 included
    QTest::addColumn<QList<int>>("tail"); // the last values

    QTest::newRow("one word: the divisor is 0") << 1 << QList<int>{0, 0} << QList<int>{0};
    QTest::newRow("two words") << 2 << QList<int>{0, 0, 100} << QList<int>{100};
    QTest::newRow("three words") << 3 << QList<int>{0, 0, 50, 100} << QList<int>{100};
    QTest::newRow("201 words") << 201 << QList<int>{0, 0, 0, 1, 1, 2, 2}
                               << QList<int>{98, 99, 99, 100};
    // Divided by the last index 999, not the count: word 10 already shows 1
    // and the last word reaches 100.
    QTest::newRow("1000 words") << 1000 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
                                << QList<int>{99, 100};
}

void TestHashTable::progress() {
    QFETCH(int, count);
    QFETCH(QList<int>, head);
    QFETCH(QList<int>, tail);

    const WordList words = numberedWords(count);
    mxc_hashGene gen;
    std::vector<std::int32_t> hashes;
    std::vector<float> times;
    QList<int> values;
    hashdemo::generateHashes(words, gen, hashes, times,
                             [&values](std::int32_t value) { values.append(value); });

    QCOMPARE(values.size(), count + 1);
    QCOMPARE(values.first(head.size()), head);
    QCOMPARE(values.last(tail.size()), tail);
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(hashes.size(), static_cast<std::size_t>(count));
    QCOMPARE(times.size(), static_cast<std::size_t>(count));
}

void TestHashTable::hashesAreTheGenerators_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("1 Additive") << 1;
    QTest::newRow("2 Rotating") << 2;
    QTest::newRow("3 One-at-a-Time") << 3;
    QTest::newRow("4 Bernstein") << 4;
    QTest::newRow("5 SDBM") << 5;
    QTest::newRow("6 Shift-add-XOR") << 6;
    QTest::newRow("7 Fowler-Noll-Vo") << 7;
    QTest::newRow("8 Murmur") << 8;
    QTest::newRow("10 built-in") << 10;
    QTest::newRow("-1 built-in") << -1;
}

void TestHashTable::hashesAreTheGenerators() {
    QFETCH(int, code);

    // Words whose bytes a careless copy would lose: CR, blanks, NUL, high
    // bytes, a long word, a duplicate. The long word (1 MiB) takes a thousand
    // times longer to hash than any other, so its duration is the largest by
    // far: a duration stored beside the next word's hash would show.
    constexpr std::size_t kLong = 5;
    const std::string text = std::string("alpha\nbeta\r\n \n") + std::string("a\0b", 3) +
                             "\n\xFF\x80\n" + std::string(1 << 20, 'z') + "\nalpha\n";
    const WordList words = wordsOf(text);
    QCOMPARE(words.size(), 7u);

    mxc_hashGene gen;
    gen.setType(code);
    // The previous run's lists are replaced, not appended to.
    std::vector<std::int32_t> hashes(3, 42);
    std::vector<float> times(9, -1.0f);
    hashdemo::generateHashes(words, gen, hashes, times);

    mxc_hashGene reference;
    reference.setType(code);
    QCOMPARE(hashes.size(), words.size());
    QCOMPARE(times.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        QCOMPARE(hashes[i], reference.hash(words[i]));
        QVERIFY2(std::isfinite(times[i]) && times[i] >= 0.0f, qPrintable(QString::number(i)));
    }
    QCOMPARE(hashes[6], hashes[0]);
    QCOMPARE(std::size_t(std::max_element(times.begin(), times.end()) - times.begin()), kLong);
}

void TestHashTable::secondRunRebuildsTheSameHashes() {
    const WordList words = numberedWords(500);
    mxc_hashGene gen;
    gen.setType(7);

    std::vector<std::int32_t> first;
    std::vector<float> firstTimes;
    hashdemo::generateHashes(words, gen, first, firstTimes);

    std::vector<std::int32_t> second = first;
    std::vector<float> secondTimes = firstTimes;
    hashdemo::generateHashes(words, gen, second, secondTimes);

    QCOMPARE(second, first);
    QCOMPARE(secondTimes.size(), words.size());
}

QTEST_GUILESS_MAIN(TestHashTable)
#include "tst_hash_table.moc"
