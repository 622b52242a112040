// The batch tool's own computations: which functions an argument chooses,
// the number of shared hash values an ideal hash would give, and the count
// of distinct words and of hash values that distinct words share.

#include "cli/batch_run.h"
#include "hash/hash_functions.h"
#include "run/distinct_words.h"
#include "tests/support/given_hashes.h"

#include <QtTest>

#include <cmath>

using namespace hashdemo;
using namespace hashdemo::cli;

// The test slots work in pairs: QtTest runs the slot ending in _data first to fill a table, then
// calls the slot of the plain name once per row, where QFETCH reads the columns by name and type.
// The object keeps no state between slots, so they can run alone or in any order. The first two
// pairs and chooseAll call the batch tool's functions directly. The last two use hash lists
// written by hand, so their counts do not depend on how any real function spreads its words.
class TestCliCompute : public QObject {
    Q_OBJECT

private slots:
    void chooseFunctions_data();
    void chooseFunctions();
    void chooseAll();
    void expectedSharedValues_data();
    void expectedSharedValues();
    void sharedByDistinctWords_data();
    void sharedByDistinctWords();
    void distinctWords_data();
    void distinctWords();
};

// Each row gives the argument, whether it is accepted, and the code and name that must come back.
// Refused rows still fill the last two columns, because QtTest wants a value for each column, but
// the test never reads them.
void TestCliCompute::chooseFunctions_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    // The names come back in the registry's spelling, whatever case the argument had.
    QTest::newRow("popup name") << "Additive" << true << 1 << "Additive";
    QTest::newRow("lower case") << "murmur" << true << 8 << "Murmur";
    QTest::newRow("hyphenated, lower case") << "fowler-noll-vo" << true << 7 << "Fowler-Noll-Vo";
    QTest::newRow("upper case") << "SHIFT-ADD-XOR" << true << 6 << "Shift-add-XOR";
    QTest::newRow("built-in by name") << "Orvane" << true << 10 << "Orvane";
    QTest::newRow("code 3") << "3" << true << 3 << "One-at-a-Time";
    QTest::newRow("code 8") << "8" << true << 8 << "Murmur";
    // A number outside the own codes selects the built-in but is returned as given: 0 stays 0 and
    // -5 stays -5, while the name Orvane gives 10.
    QTest::newRow("code 0 is the built-in") << "0" << true << 0 << "Orvane";
    // Built from the constant, so the row stays at the edge when the range of own codes grows.
    QTest::newRow("one past the last own code is the built-in")
        << QString::number(kLastOwnCode + 1) << true << kLastOwnCode + 1 << "Orvane";
    QTest::newRow("negative code") << "-5" << true << -5 << "Orvane";
    QTest::newRow("largest code") << "2147483647" << true << 2147483647 << "Orvane";
    // Written as a subtraction because 2147483648 does not fit an int: its negation would have a
    // wider type than the column.
    QTest::newRow("smallest code") << "-2147483648" << true << int(-2147483647 - 1) << "Orvane";
    // This and the row for 2147483647 mark the upper limit: one more is refused, not wrapped round
    // to a negative code.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0 << "";
    QTest::newRow("unknown name") << "Murmur4" << false << 0 << "";
    // Blanks are not trimmed, so a name with one at its end is unknown.
    QTest::newRow("name with a blank") << "Murmur " << false << 0 << "";
    QTest::newRow("empty") << "" << false << 0 << "";
    QTest::newRow("not decimal") << "0x10" << false << 0 << "";
}

void TestCliCompute::chooseFunctions() {
    QFETCH(QString, argument);
    QFETCH(bool, valid);
    QFETCH(int, code);
    QFETCH(QString, name);

    // The qualifier is needed: inside the class the bare name would find the test slot and not the
    // function under test.
    const auto chosen = cli::chooseFunctions(argument);
    // QCOMPARE leaves the slot when it fails, so a wrongly empty result is never dereferenced
    // below.
    QCOMPARE(chosen.has_value(), valid);
    if (!valid) {
        return;
    }
    QCOMPARE(chosen->size(), std::size_t{1});
    QCOMPARE(chosen->front().code, code);
    QCOMPARE(chosen->front().name, name);
    // Compares the function pointer as well, since a right name and code could still be paired
    // with the wrong function.
    QVERIFY(chosen->front().fn == hashFunctionFor(code));
}

// The group must give the registry's own rows in the registry's order, in either case of the word.
void TestCliCompute::chooseAll() {
    for (const QString& argument : {QStringLiteral("all"), QStringLiteral("ALL")}) {
        const auto chosen = cli::chooseFunctions(argument);
        QVERIFY(chosen.has_value());
        const auto table = hashFunctions();
        // Equal sizes are established first, so that the loop can index both lists with one
        // counter.
        QCOMPARE(chosen->size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            QCOMPARE((*chosen)[i].code, table[i].code);
            QCOMPARE((*chosen)[i].name, QString::fromLatin1(table[i].name));
        }
        // The built-in closes the list, under its own code and not one that merely selects it.
        QCOMPARE(chosen->back().code, kBuiltinCode);
    }
}

void TestCliCompute::expectedSharedValues_data() {
    QTest::addColumn<qulonglong>("distinctWords");
    QTest::addColumn<double>("expected");

    // References from the formula in 80-digit decimal arithmetic.
    QTest::newRow("no word") << 0ULL << 0.0;
    QTest::newRow("one word") << 1ULL << 0.0;
    // Two words meet with probability 1/N, here with N = 2^32, so the expected count is
    // 1/4294967296, about 2.33e-10.
    QTest::newRow("two words: 1/N") << 2ULL << 2.3283064365386963e-10;
    // Three words form three pairs, but 3/N counts a triple meeting too often; the exact value is
    // 3/N - 2/N^2. The two differ by about 1.6e-10 of the value, which the test's tolerance of
    // 1e-12 can tell apart.
    QTest::newRow("three words") << 3ULL << 6.9849193085318867e-10;
    QTest::newRow("four words") << 4ULL << 1.3969838614895369e-09;
    QTest::newRow("a thousand") << 1000ULL << 0.00011629888848924721;
    // Counting pairs alone would give 65536 * 65535 / 2 / 2^32 = 0.4999924, so this row also needs
    // the full formula.
    QTest::newRow("65536 words") << 65536ULL << 0.49998728460437725;
    QTest::newRow("479823 words") << 479823ULL << 26.800260550445582;
    QTest::newRow("ten million") << 10000000ULL << 11623.476755170794;
    // With as many words as hash values, a share of about 1 - 2/e = 0.2642 of the values is hit at
    // least twice. The count needs the 64-bit column.
    QTest::newRow("2^32 words") << 4294967296ULL << 1134906958.5957985;
}

void TestCliCompute::expectedSharedValues() {
    QFETCH(qulonglong, distinctWords);
    QFETCH(double, expected);
    const double got = cli::expectedSharedValues(distinctWords);
    // QCOMPARE on doubles is relative, so against zero it accepts nothing but zero: no rounding
    // residue may remain for zero or one word.
    if (expected == 0.0) {
        QCOMPARE(got, 0.0);
    } else {
        // The tolerance is relative because the references run from about 1e-10 to 1e9, where no
        // fixed margin would suit both ends. A NaN fails the comparison too. The 17 digits printed
        // identify a double exactly.
        QVERIFY2(std::fabs(got - expected) <= 1e-12 * expected,
                 qPrintable(QString::number(got, 'g', 17)));
    }
}

// The colliding column counts hash values held by more than one entry of the list, repeats
// included. The shared column counts only the values on which at least two different words meet,
// so it can't exceed the first.
void TestCliCompute::sharedByDistinctWords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes");
    QTest::addColumn<int>("colliding");
    QTest::addColumn<int>("shared");

    // The hashes are given, not computed, so that every case is plain.
    QTest::newRow("duplicates only share nothing")
        << QByteArray("a\na\na") << QList<int>{5, 5, 5} << 1 << 0;
    QTest::newRow("two distinct words, one value")
        << QByteArray("a\nb") << QList<int>{3, 3} << 1 << 1;
    QTest::newRow("a duplicate and a real collision")
        << QByteArray("a\nb\na\nc") << QList<int>{1, 1, 1, 2} << 1 << 1;
    // Values are counted, not words or pairs: three words on the value 1 still add one to each
    // column.
    QTest::newRow("three distinct words on one value")
        << QByteArray("a\nb\nc\nd") << QList<int>{1, 1, 1, 2} << 1 << 1;
    QTest::newRow("two shared values")
        << QByteArray("a\nb\nc\nd\nd") << QList<int>{1, 1, 2, 2, 2} << 2 << 2;
    // Value 7 is held by x and z, value 8 by y twice. Both collide, but only 7 is shared by
    // different words, hence 2 and 1.
    QTest::newRow("repeated word beside a shared value")
        << QByteArray("x\ny\ny\nz") << QList<int>{7, 8, 8, 7} << 2 << 1;
    QTest::newRow("all different") << QByteArray("a\nb\nc") << QList<int>{1, 2, 3} << 0 << 0;
}

void TestCliCompute::sharedByDistinctWords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(int, colliding);
    QFETCH(int, shared);

    // Runs the analysis on the given list, so both counts come from one result and can be compared
    // with each other.
    const FunctionResults r = test::GivenHashes(bytes, hashes, 0.0f).analyse();
    QCOMPARE(r.coll.colliding, colliding);
    QCOMPARE(r.sharedByDistinct, std::int64_t{shared});
}

void TestCliCompute::distinctWords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes"); // equal words get equal hashes, as under any function
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QList<int>>("firstOccurrences"); // empty when no word repeats

    // Builds w0 to w19 twice over, all with hash 0. Only the words' bytes can tell the 20 apart,
    // and their first occurrences are the indexes 0 to 19.
    QByteArray cycle;
    QList<int> zeros;
    for (int i = 0; i < 40; ++i) {
        cycle += "w" + QByteArray::number(i % 20) + "\n";
        zeros << 0;
    }
    QList<int> firstTwenty;
    for (int i = 0; i < 20; ++i) {
        firstTwenty << i;
    }

    QTest::newRow("no word") << QByteArray() << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("all different")
        << QByteArray("a\nb\nc") << QList<int>{1, 2, 3} << 3 << QList<int>{};
    // Indexes 2 and 3 repeat a and b, so the first occurrences are 0, 1 and 4.
    QTest::newRow("repeats, each its own hash")
        << QByteArray("a\nb\na\nb\nc") << QList<int>{1, 2, 1, 2, 3} << 3 << QList<int>{0, 1, 4};
    QTest::newRow("one hash for different words")
        << QByteArray("a\nb\na\nc") << QList<int>{9, 9, 9, 9} << 3 << QList<int>{0, 1, 3};
    // With one hash for all, comparing only the common length would take a, ab and abc for the
    // same word; the length has to count as well.
    QTest::newRow("a word, its prefix, a longer one")
        << QByteArray("ab\na\nab\nabc") << QList<int>{1, 1, 1, 1} << 3 << QList<int>{0, 1, 3};
    QTest::newRow("first occurrences in list order, not hash order")
        << QByteArray("b\na\nb\na") << QList<int>{2, -7, 2, -7} << 2 << QList<int>{0, 1};
    QTest::newRow("opposite signs of one hash are different values")
        << QByteArray("x\ny") << QList<int>{5, -5} << 2 << QList<int>{};
    QTest::newRow("40 words on one hash, 20 distinct") << cycle << zeros << 20 << firstTwenty;
}

void TestCliCompute::distinctWords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(int, distinct);
    QFETCH(QList<int>, firstOccurrences);

    WordList words;
    const std::int64_t fields = words.assign(bytes.toStdString());
    // Guards the hand-written rows: each word needs its hash at the same index, or the counts
    // below would mean nothing.
    QCOMPARE(qsizetype(words.size()), hashes.size());
    const std::vector<std::int32_t> list(hashes.begin(), hashes.end());
    const FileSummary file = summarise(QStringLiteral("f"), fields, words, list);
    QCOMPARE(file.words, words.size());
    QCOMPARE(file.distinctWords, std::size_t(distinct));
    // No first occurrence listed: no word repeats, and then the collision
    // test's colliding values are those that distinct words share.
    QCOMPARE(file.noWordRepeats(), firstOccurrences.isEmpty());
    if (!firstOccurrences.isEmpty()) {
        // Asked only where a word repeats. The loop reads the marks by index, so the result
        // ascends and can be compared directly with the row's list.
        const DistinctWords found = findDistinctWords(words, list, true);
        QList<int> firsts;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (found.isFirst(i)) {
                firsts << int(i);
            }
        }
        QCOMPARE(firsts, firstOccurrences);
    }
}

// Makes a main without a GUI application, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliCompute)
#include "tst_cli_compute.moc"
