/*
 * Checks the statistics of a hash list: the data functions supply lists with the texts, progress
 * values or medians expected of them, and each test slot copies its row into a std::vector, calls
 * statTest or sortedCopy and compares. The six texts come in a fixed order: minimum, maximum,
 * mean, median, deviation, coefficient of variation. The sort and median slots carry no written
 * answers but measure themselves against std::sort, so their rows can be large and random. The
 * generators have fixed seeds, so a failing row can be run again with the same values.
 */
#include "analysis/radix_sort.h"
#include "analysis/stat_test.h"
#include "tests/support/test_support.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace hashdemo;
using namespace hashdemo::test;

namespace {

// As a QStringList the texts can go through QCOMPARE, which names the first differing index and
// prints both entries.
QStringList toStringList(const std::array<std::string, 6>& texts) {
    QStringList list;
    for (const std::string& t : texts)
        list << QString::fromStdString(t);
    return list;
}

// Both bounds belong to the range, so (1, 1000) gives 1000 values and (-1000, -2) gives 999. The
// last bound must stay below int32 max, or ++v would overflow before the loop could end.
QList<qint32> shuffledRange(qint32 first, qint32 last) {
    QList<qint32> list;
    for (qint32 v = first; v <= last; ++v)
        list << v;
    // The seed fixes the generator's numbers, but std::shuffle may use them differently in another
    // standard library. Rows built on this list should expect texts that do not depend on one
    // particular order.
    std::mt19937 gen(7);
    std::shuffle(list.begin(), list.end(), gen);
    return list;
}

} // namespace

class tst_Stat : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void progress_data();
    void progress();
    void sortedCopy_data();
    void sortedCopy();
    void median_data();
    void median();
};

// The deviation divides by n, not n - 1: for 1 2 3 10 the squared distances from the mean 4 are 9,
// 4, 1 and 36, so sqrt(50 / 4) = 3.53553, and 3.53553 / 4 gives the coefficient .88388. A zero
// before the decimal point is not written.
void tst_Stat::texts_data() {
    QTest::addColumn<QList<qint32>>("hashes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one value -7") << QList<qint32>{-7}
                                  << QStringList{"-7",    "-7",      "-7.00",
                                                 "-7.00", "+/- .00", "+/- .00"};
    QTest::newRow("1 2 3 10") << QList<qint32>{1, 2, 3, 10}
                              << QStringList{"1",    "10",          "4.00",
                                             "2.50", "+/- 3.53553", "+/- .88388"};
    QTest::newRow("1 2 3 10 in another order")
        << QList<qint32>{10, 3, 1, 2}
        << QStringList{"1", "10", "4.00", "2.50", "+/- 3.53553", "+/- .88388"};
    // The squared distances from the mean -1 are 16, 0 and 16, so the deviation is sqrt(32 / 3) =
    // 3.26599. Divided by -1 it would be negative, yet the text after "+/-" carries no minus.
    QTest::newRow("3 -1 -5: negative coefficient loses its sign")
        << QList<qint32>{3, -1, -5}
        << QStringList{"-5", "3", "-1.00", "-1.00", "+/- 3.26599", "+/- 3.26599"};
    // The sum of the two is 4294967294, which an int32 cannot hold.
    QTest::newRow("two x int32 max: no overflow in mean or median")
        << QList<qint32>{kMax, kMax} << QStringList{"2147483647",    "2147483647", "2147483647.00",
                                                    "2147483647.00", "+/- .00",    "+/- .00"};
    // The sum is -2147483643, a third of which is exactly -715827881. The median is the 0 in the
    // middle and shows as .00.
    QTest::newRow("int32 min as minimum")
        << QList<qint32>{5, kMin, 0}
        << QStringList{"-2147483648",          "5",          "-715827881.00", ".00",
                       "+/- 1012333501.17053", "+/- 1.41421"};
    // The two add up to -1, so mean and median are -.50; halving in integers would give 0. Each
    // value lies 2147483647.5 from the mean, and dividing that by .5 gives the coefficient
    // 4294967295.
    QTest::newRow("int32 min and max: midpoint in double")
        << QList<qint32>{kMax, kMin}
        << QStringList{"-2147483648", "2147483647",        "-.50",
                       "-.50",        "+/- 2147483647.50", "+/- 4294967295.00"};
    QTest::newRow("all equal: deviation .00")
        << QList<qint32>{-3, -3, -3}
        << QStringList{"-3", "-3", "-3.00", "-3.00", "+/- .00", "+/- .00"};
    // The deviation is 1 and the mean 0, so the coefficient is 1 / 0 in floating point, which is
    // infinity and not an error.
    QTest::newRow("zero mean: infinite coefficient")
        << QList<qint32>{-1, 1} << QStringList{"-1", "1", ".00", ".00", "+/- 1.00", "+/- inf"};
    // Here the coefficient is 0 / 0. A minimum or maximum of 0 shows as an empty text, while the
    // mean and median of 0 show as .00.
    QTest::newRow("only zero: undefined coefficient")
        << QList<qint32>{0} << QStringList{"", "", ".00", ".00", "+/- .00", "+/- nan"};
    // Each of the 104 terms is divided by n before it is added: the rounding
    // of the 104 additions shows in the fifth decimal, where the sum divided
    // once by n gives exactly int32 max (and a deviation of .00).
    QTest::newRow("104 x int32 max: the mean term by term")
        << QList<qint32>(104, kMax)
        << QStringList{"2147483647",    "2147483647", "2147483646.99999",
                       "2147483647.00", "+/- .00001", "+/- .00"};
    // The squares of +/-31 add up exactly while they come first, as they do
    // in list order; after the int32 extremes, as in sorted order, they fall
    // below the sum's last bit and the deviation ends in .8137.
    QList<qint32> smallFirst;
    for (int i = 0; i < 20000; ++i)
        smallFirst << 31 << -31;
    // The extremes have to stay at the end, since statTest gets the list as it is built here. The
    // four add up to -2, so the mean is -2 / 40004 = -.00005, and dividing the deviation by so
    // small a mean makes the coefficient huge.
    smallFirst << kMin << kMin << kMax << kMax;
    QTest::newRow("+/-31 20000 times, then the extremes: squares in list order")
        << smallFirst << QStringList{"-2147483648", "2147483647",         "-.00005",
                                     ".00",         "+/- 21473762.81372", "+/- 429518113008.05841"};
    // The middle two of 1000 values are 500 and 501, hence 500.50.
    QTest::newRow("1..1000 shuffled: the middle two of an even count")
        << shuffledRange(1, 1000)
        << QStringList{"1", "1000", "500.50", "500.50", "+/- 288.67499", "+/- .57677"};
    // Of 999 values the 500th in order is the median, and counting up from -1000 that is -501.
    QTest::newRow("-1000..-2 shuffled: odd count, negative median")
        << shuffledRange(-1000, -2)
        << QStringList{"-1000", "-2", "-501.00", "-501.00", "+/- 288.38631", "+/- .57562"};
}

void tst_Stat::texts() {
    QFETCH(QList<qint32>, hashes);
    QFETCH(QStringList, expected);

    // The list goes in unsorted, and the six texts are compared as one list, so a right value in
    // the wrong place fails as well.
    const std::vector<std::int32_t> list = toVector(hashes);
    QCOMPARE(toStringList(statTexts(statTest(list))), expected);
}

// statTest reports twice for every value, and report k shows 100 * k / (2 * (n - 1)), truncated.
// Five values give the divisor 8, so the first report is 12 (from 12.5) and the tenth is 125: the
// values may pass 100.
void tst_Stat::progress_data() {
    QTest::addColumn<QList<qint32>>("hashes");
    QTest::addColumn<QList<qint32>>("expected");

    QTest::newRow("one value: divisor 0 gives 0") << QList<qint32>{-7} << QList<qint32>{0, 0};
    QTest::newRow("two values") << QList<qint32>{1, 2} << QList<qint32>{50, 100, 150, 200};
    QTest::newRow("three values") << QList<qint32>{4, 5, 6}
                                  << QList<qint32>{25, 50, 75, 100, 125, 150};
    QTest::newRow("five values: truncated")
        << QList<qint32>{1, 2, 3, 4, 5} << QList<qint32>{12, 25, 37, 50, 62, 75, 87, 100, 112, 125};
}

void tst_Stat::progress() {
    QFETCH(QList<qint32>, hashes);
    QFETCH(QList<qint32>, expected);

    QList<qint32> seen;
    const std::vector<std::int32_t> list = toVector(hashes);
    // Collecting every value checks the number and the order of the reports, not just the last
    // one.
    statTest(list, [&](std::int32_t value) { seen << value; });
    QCOMPARE(seen, expected);
}

void tst_Stat::sortedCopy_data() {
    QTest::addColumn<QList<qint32>>("values");

    std::mt19937 gen(2024);
    auto any = [&] { return static_cast<qint32>(gen()); };

    QList<qint32> extremes = drawnList(100000, any);
    // Random draws would hardly ever hit the int32 limits, so 50 of each are added, with 0, -1 and
    // 1 as frequent duplicates. The shuffle below spreads them through the list.
    for (int i = 0; i < 50; ++i)
        extremes << kMin << kMax << 0 << -1 << 1;
    std::shuffle(extremes.begin(), extremes.end(), gen);
    QTest::newRow("random with extremes and duplicates") << extremes;

    QTest::newRow("below the small-list size") << drawnList(100, any);
    QTest::newRow("at the small-list size") << drawnList(256, any);
    // This row and the next two vary bits 0 to 10, 22 to 31 and 11 to 21 in turn. Together they
    // cover all 32 bits, and in each row the other two digits are the same for every value.
    QTest::newRow("low digit only (two digits shared)")
        << drawnList(5000, [&] { return static_cast<qint32>(gen() % 2048); });
    QTest::newRow("top digit only (two digits shared)")
        << drawnList(5000, [&] { return static_cast<qint32>(gen() & 0xFFC00000u); });
    QTest::newRow("middle digit only")
        << drawnList(5000, [&] { return static_cast<qint32>(gen() & 0x003FF800u); });
    // Values from -1000 to 1000: the negative ones have their high bits set and the others have
    // them clear, so the sign must be ordered correctly.
    QTest::newRow("small values around zero")
        << drawnList(5000, [&] { return static_cast<qint32>(gen() % 2001) - 1000; });
    QTest::newRow("all equal") << QList<qint32>(3000, -5);
    QTest::newRow("all negative") << drawnList(
        3000, [&] { return static_cast<qint32>(gen() | 0x80000000u); });

    QList<qint32> descending;
    // The products run from 2000006000 down to -1999005997, which still fits an int32. A larger
    // start or factor could overflow.
    for (qint32 v = 2000; v > -2000; --v)
        descending << v * 1000003;
    QTest::newRow("descending") << descending;
    QTest::newRow("empty") << QList<qint32>{};
}

void tst_Stat::sortedCopy() {
    QFETCH(QList<qint32>, values);

    const std::vector<std::int32_t> input = toVector(values);
    std::vector<std::int32_t> expected = input;
    std::sort(expected.begin(), expected.end());

    // The qualifier is needed: inside the class the plain name means the test slot, which hides
    // the function.
    const std::vector<std::int32_t> sorted = hashdemo::sortedCopy(input);
    // QVERIFY instead of QCOMPARE, as the whole lists are compared and their contents would be no
    // help in a message.
    QVERIFY(sorted == expected);
    QVERIFY(input == toVector(values)); // the input is left as it was
}

// The median against a full sort. The test counts values by the top 16 bits
// of their key and then by the low 16 within the parts holding the middle
// ranks: the rows put the middle two in one part, in two neighbouring parts,
// on both sides of the sign, in a part holding nearly everything, and among
// many equal values.
void tst_Stat::median_data() {
    QTest::addColumn<QList<qint32>>("values");

    std::mt19937 gen(31);
    auto any = [&] { return static_cast<qint32>(gen()); };

    QTest::newRow("random, odd count") << drawnList(10001, any);
    QTest::newRow("random, even count") << drawnList(10000, any);
    // Sorted, the middle two are 65535 and 65536, whose top 16 bits are 0 and 1; the median is
    // 65535.5.
    QTest::newRow("middle two in neighbouring parts") << QList<qint32>{65536, 3, 65535, 70000};
    QTest::newRow("middle two on both sides of the sign") << QList<qint32>{0, -70000, -1, 5};
    // The middle two are 0x7FFEFFFF and 0x7FFF0000, one apart but with different top halves, and
    // their sum is too large for an int32.
    QTest::newRow("middle two at 0x7FFF0000 and below")
        << QList<qint32>{0x7FFF0000, 0x7FFEFFFF, kMax, kMin};
    // Every value is below 65536, so the top 16 bits are 0 throughout and only the low half tells
    // them apart.
    QTest::newRow("low 16 bits only, even count")
        << drawnList(20000, [&] { return static_cast<qint32>(gen() % 65536); });
    QTest::newRow("few values, many repeats")
        << drawnList(9999, [&] { return static_cast<qint32>(gen() % 7) * 40000 - 120000; });
    QTest::newRow("two values") << QList<qint32>{kMax, kMin};
    // The low 16 bits of -65536 are all zero, the first place within its part.
    QTest::newRow("one value") << QList<qint32>{-65536};
}

void tst_Stat::median() {
    QFETCH(QList<qint32>, values);

    std::vector<std::int32_t> sorted = toVector(values);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // The halves are added as doubles because two int32 values may overflow. The rows must not be
    // empty: with n = 0 the index n / 2 - 1 would wrap around.
    const double expected =
        n % 2 == 1
            ? sorted[n / 2]
            : (static_cast<double>(sorted[n / 2 - 1]) + static_cast<double>(sorted[n / 2])) / 2;
    // QCOMPARE allows doubles a relative difference of about 1e-12. Near 2^31 that is far less
    // than .5, so a median off by half a step still fails.
    QCOMPARE(statTest(toVector(values)).median, expected);
}

QTEST_GUILESS_MAIN(tst_Stat)
#include "tst_stat.moc"
