// The batch tool's output formats on results whose figures are known: the
// text format in full, and JSON's numbers that have no JSON form.
//
// Under "Additive" the collision file hashes to 5, 7, 5, 9, 5, 7, 11
// (tests/support/test_support.h).

#include "cli/batch_output.h"
#include "cli/batch_run.h"
#include "tests/support/given_hashes.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <vector>

using namespace hashdemo;
using namespace hashdemo::cli;

class TestCliOutput : public QObject {
    Q_OBJECT

private slots:
    void textIsTheWindowsPages();
    void nonFiniteNumbersInJson_data();
    void nonFiniteNumbersInJson();
};

// The text format in full, with the call times given so that the Timing
// page is known too: 2 microseconds per call, 7 words, 8 bytes.
void TestCliOutput::textIsTheWindowsPages() {
    WordList words;
    const std::int64_t fields = words.assign(test::kAdditiveCollisions.toStdString());
    const HashLists lists{{5, 7, 5, 9, 5, 7, 11}, std::vector<float>(7, 2.0f)};
    const FileSummary file =
        summarise(QStringLiteral("collisions.txt"), fields, words, lists.hashes);
    FunctionResults r = analyse(cli::chooseFunctions("additive")->front(), words, file, lists);
    r.throughputMBs = 250.0;

    const std::string expected = "File name:  collisions.txt\n"
                                 "Number of words read:  8 words\n"
                                 "Words:  7\n"
                                 "Bytes in words:  8\n"
                                 "Distinct words:  4\n"
                                 "\n"
                                 "Function:  Additive (code 1)\n"
                                 "\n"
                                 "STATISTICS TEST RESULTS\n"
                                 "Minimum hash:  5\n"
                                 "Maximum hash:  11\n"
                                 "Mean:  7.00\n"
                                 "Median:  7.00\n"
                                 "Mean standard Deviation:  +/- 2.13809\n"
                                 "Coefficient of Variation:  +/- .30544\n"
                                 "\n"
                                 "COLLISION TEST RESULTS\n"
                                 "Number of unique hashes:  2\n"
                                 "Number of colliding hashes:  2\n"
                                 "Most frequent collisions:  5 @ 3\n"
                                 "Least frequent collisions:  7 @ 2\n"
                                 "Collision rate:  1 per 2 words\n"
                                 "Pearson Chi-squared:  5\n"
                                 "\n"
                                 "TIMING TEST RESULTS\n"
                                 "Total processing time (microseconds):  14\n"
                                 "Average time per word (microseconds):  2.00\n"
                                 "Average time per byte (microseconds):  1.75\n"
                                 "\n"
                                 "COLLISIONS BETWEEN DISTINCT WORDS\n"
                                 "Hash values shared by distinct words:  0\n"
                                 "Expected of an ideal 32-bit hash:  1.39698e-09\n"
                                 "Observed / expected:  0.00\n"
                                 "\n"
                                 "SPEED\n"
                                 "Mean time per word (nanoseconds):  2000.0\n"
                                 "Throughput (MB/s):  250.0\n";
    QCOMPARE(QString::fromStdString(fileText(file) + functionText(r)),
             QString::fromStdString(expected));
}

void TestCliOutput::nonFiniteNumbersInJson_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes");
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<bool>("ratioIsNull");

    // A mean of zero makes the coefficient of variation 0/0 or x/0; with a
    // single distinct word there is no expectation to compare with.
    QTest::newRow("one word hashing to 0") << QByteArray("a") << QList<int>{0} << "+/- nan" << true;
    QTest::newRow("-1 and 1") << QByteArray("a\nb") << QList<int>{-1, 1} << "+/- inf" << false;
}

// JSON has no such numbers: the raw values are null, the texts stay as the
// window shows them.
void TestCliOutput::nonFiniteNumbersInJson() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(QString, coefficient);
    QFETCH(bool, ratioIsNull);

    const test::GivenHashes given(bytes, hashes, 1.0f);
    const std::vector<FunctionResults> results{given.analyse()};

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(jsonDocument(given.file, results), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject r = doc.object()["results"].toArray().at(0).toObject();
    QCOMPARE(r["statistics"].toObject()["Coefficient of Variation"].toString(), coefficient);
    QVERIFY(r["values"].toObject()["coefficient_of_variation"].isNull());
    QCOMPARE(r["collisions_between_distinct_words"].toObject()["ratio"].isNull(), ratioIsNull);
    QVERIFY(r["collisions_between_distinct_words"].toObject()["expected"].isDouble());
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_cli_output.moc"
