/*
 * Checks the totals taken over a list of words and their times: the byte count, the progress
 * values reported on the way, and the three texts made from the result. Each data row gives the
 * words as file text beside hand-made times, so no clock is involved and the figures compare
 * exactly. One test function runs every row through the calculation and then the formatting.
 */
#include "run/timing_test.h"
#include "run/word_list.h"

#include <QTest>

#include <string>
#include <vector>

using namespace hashdemo;

class tst_Timing : public QObject {
    Q_OBJECT

private slots:
    void timeTest_data();
    void timeTest();
};

void tst_Timing::timeTest_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<float>>("times");
    QTest::addColumn<qint64>("bytes");
    // With n pairs of word and time, the k-th value, from 1, is 100 * k / (n - 1): five pairs give
    // 25 up to 125, past 100.
    QTest::addColumn<QList<qint32>>("progress");
    // Total, time per word, time per byte. A zero before the decimal point is dropped: 2.25 over 3
    // bytes is .75.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one word: divisor 0 gives progress 0")
        << QByteArray("abc") << QList<float>{2.25f} << qint64{3} << QList<qint32>{0}
        << QStringList{"2", "2.25", ".75"};
    QTest::newRow("two words: progress 100 then 200")
        << QByteArray("ab\ncd") << QList<float>{1.0f, 3.0f} << qint64{4} << QList<qint32>{100, 200}
        << QStringList{"4", "2.00", "1.00"};
    QTest::newRow("non-ASCII word counts bytes, not characters")
        << QByteArray("\xC3\xA9\xE2\x82\xAC") // "é€": 2 characters, 5 bytes
        << QList<float>{10.0f} << qint64{5} << QList<qint32>{0}
        << QStringList{"10", "10.00", "2.00"};
    // Above 2^24 a float cannot hold odd integers: 16777216 + 1 rounds back to 16777216, four
    // times over.
    QTest::newRow("single-precision running sum drops small times")
        << QByteArray("a\nb\nc\nd\ne") << QList<float>{16777216.0f, 1.0f, 1.0f, 1.0f, 1.0f}
        << qint64{5} << QList<qint32>{25, 50, 75, 100, 125}
        << QStringList{"16777216", "3355443.25", "3355443.25"};
    // The ones add up to 4 first, and 16777220 is representable, so the order of the times changes
    // the total.
    QTest::newRow("small times first are kept")
        << QByteArray("a\nb\nc\nd\ne") << QList<float>{1.0f, 1.0f, 1.0f, 1.0f, 16777216.0f}
        << qint64{5} << QList<qint32>{25, 50, 75, 100, 125}
        << QStringList{"16777220", "3355444.00", "3355444.00"};
    // Only "a" and "bb" count: 3 bytes, and the total 3 is divided by two words.
    QTest::newRow("fewer times than words: the shorter list decides")
        << QByteArray("a\nbb\nccc") << QList<float>{1.0f, 2.0f} << qint64{3}
        << QList<qint32>{100, 200} << QStringList{"3", "1.50", "1.00"};
    QTest::newRow("fewer words than times")
        << QByteArray("abcd") << QList<float>{4.0f, 5.0f} << qint64{4} << QList<qint32>{0}
        << QStringList{"4", "4.00", "1.00"};
    QTest::newRow("averages rounded to two decimals")
        << QByteArray("a\nb\nc") << QList<float>{0.1f, 0.2f, 0.3f} << qint64{3}
        << QList<qint32>{50, 100, 150} << QStringList{"1", ".20", ".20"};
    QTest::newRow("no word at all") << QByteArray() << QList<float>{} << qint64{0}
                                    << QList<qint32>{} << QStringList{"", ".00", ".00"};
    // The unpaired 7 must not reach the total, whose text stays empty for zero.
    QTest::newRow("no word, times left from a run")
        << QByteArray() << QList<float>{7.0f} << qint64{0} << QList<qint32>{}
        << QStringList{"", ".00", ".00"};
}

void tst_Timing::timeTest() {
    QFETCH(QByteArray, file);
    QFETCH(QList<float>, times);
    QFETCH(qint64, bytes);
    QFETCH(QList<qint32>, progress);
    QFETCH(QStringList, expected);

    WordList words;
    words.assign(file.toStdString());
    const std::vector<float> list(times.begin(), times.end());

    QList<qint32> seen;
    const TimeResult r =
        hashdemo::timeTest(words, list, [&](std::int32_t value) { seen << value; });
    QCOMPARE(r.bytes, bytes);
    QCOMPARE(seen, progress);

    QStringList texts;
    for (const std::string& t : timeTexts(r))
        texts << QString::fromStdString(t);
    QCOMPARE(texts, expected);
}

QTEST_GUILESS_MAIN(tst_Timing)
#include "tst_timing.moc"
