// The batch tool's output formats on results whose figures are known: the
// text format in full, JSON's numbers that have no JSON form, no negative
// zero in any format, and the layout of the comparison of all functions.
//
// Under "Additive" the collision file hashes to 5, 7, 5, 9, 5, 7, 11
// (tests/support/test_support.h).

#include "cli/batch_output.h"
#include "cli/batch_run.h"
#include "tests/support/batch_in_process.h"
#include "tests/support/given_hashes.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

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
    void noNegativeZero_data();
    void noNegativeZero();
    void negativeZeroFigures_data();
    void negativeZeroFigures();
    void comparisonFirstWithin120Columns_data();
    void comparisonFirstWithin120Columns();

private:
    // 2000 URL paths "/user/N/profile": neighbouring words alike, so that
    // every quality row and the ideal hash agree closely and some log2 p
    // rounds to zero from below.
    QString pathsFile();
    QTemporaryDir dir_;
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
    r.throughputMedianMBs = 240.0;
    r.throughputSpread = 3.5;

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
                                 "Shared values of an ideal 32-bit hash:  1.39698e-09\n"
                                 "Shared values / ideal:  0.00\n"
                                 "\n"
                                 "SPEED\n"
                                 "Mean time per word, each call timed, clock reads included "
                                 "(ns):  2000.0\n"
                                 "Throughput, median of 5 batch rounds, no clock read per word "
                                 "(MB/s):  240.0\n"
                                 "Throughput spread, slowest to fastest round (% of the "
                                 "median):  3.5\n"
                                 "Throughput, best of 5 batch rounds (MB/s):  250.0\n"
                                 "(--speed times keys of one length, less its timing loop's own "
                                 "cost.)\n";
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

QString TestCliOutput::pathsFile() {
    QString path = dir_.filePath(QStringLiteral("paths.txt"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            for (int i = 0; i < 2000; ++i) {
                file.write(QStringLiteral("/user/%1/profile\n").arg(i).toUtf8());
            }
        }
    }
    return path;
}

void TestCliOutput::noNegativeZero_data() {
    QTest::addColumn<QString>("format");
    // The text's quality rows read "-0.00" where a log2 p is a hair below
    // zero; JSON and CSV write the raw values.
    QTest::newRow("text") << "text";
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

// "-0", "-0.0", "-0.00" standing alone, not the start of "-0.01" or "-0.5".
void TestCliOutput::noNegativeZero() {
    QFETCH(QString, format);
    QVERIFY(dir_.isValid());
    const test::BatchRun run = test::runInProcess({"--quality", "--format", format, pathsFile()});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    const QRegularExpression negativeZero(QStringLiteral("(^|[^\\w.])-0(\\.0*)?(?![\\d.])"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = negativeZero.match(out);
    QVERIFY2(!m.hasMatch(),
             qPrintable(out.mid(std::max<qsizetype>(0, m.capturedStart() - 60), 120)));
}

void TestCliOutput::negativeZeroFigures_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-0 in JSON") << QString::fromUtf8(QJsonDocument(QJsonArray{jsonNumber(-0.0)})
                                                         .toJson(QJsonDocument::Compact))
                                << "[0]";
}

void TestCliOutput::negativeZeroFigures() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

void TestCliOutput::comparisonFirstWithin120Columns_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("all") << QStringList{"-f", "all"} << QStringList{"COMPARISON"};
    QTest::newRow("all with the quality tests")
        << QStringList{"-f", "all", "--quality"} << QStringList{"COMPARISON", "QUALITY COMPARISON"};
}

// The answer before the details: the comparison comes before the first
// function's section, the quality table has the neighbouring words' column,
// and no line of a table is wider than 120 columns (nine names and every
// verdict column on one line would be).
void TestCliOutput::comparisonFirstWithin120Columns() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, tables);
    QVERIFY(dir_.isValid());
    const test::BatchRun run = test::runInProcess(arguments << pathsFile());
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    const qsizetype firstFunction = out.indexOf(QStringLiteral("\nFunction:  "));
    QVERIFY(firstFunction > 0);
    for (const QString& heading : tables) {
        const qsizetype at = out.indexOf(QLatin1Char('\n') + heading + QLatin1Char('\n'));
        QVERIFY2(at >= 0 && at < firstFunction, qPrintable(heading));
        const QStringList lines = out.mid(at + heading.size() + 2).split(QLatin1Char('\n'));
        QVERIFY(lines.front().startsWith(QStringLiteral("Function ")));
        qsizetype rows = 0;
        for (const QString& line : lines) {
            if (line.isEmpty()) {
                break;
            }
            QVERIFY2(line.size() <= 120, qPrintable(line));
            ++rows;
        }
        QCOMPARE(rows, 1 + static_cast<qsizetype>(hashFunctions().size()));
        if (heading == QStringLiteral("QUALITY COMPARISON")) {
            QVERIFY(lines.front().endsWith(QStringLiteral("Out bits")));
        }
    }
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_cli_output.moc"
