// The batch tool's --quality output: words shown escaped, the JSON names scripts
// rely on, the text sections, the CSV columns, the comparison's verdict
// columns, and that nothing changes without the option.
//
// The fixture holds ten words in five pairs of anagrams under Additive (a
// word hashes to its length plus its byte sum), listed so that each pair's
// first word comes before any second word:
//   "ab"/"ba" 197, "zz"/"{y" 246, "a ESC"/"ESC a" 126,
//   "FF 01"/"01 FF" 258 (neither valid UTF-8), "é"/"A9 C3" 366.

#include "cli/batch_command.h"
#include "hash/hash_functions.h"
#include "tests/support/batch_in_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

using namespace hashdemo;
using namespace hashdemo::cli;

namespace {

const QByteArray kPairs("ab\nzz\na\x1b\n\xff\x01\n\xc3\xa9\nba\n{y\n\x1b"
                        "a\n\x01\xff\n\xa9\xc3\n");

using test::BatchRun;
using test::runInProcess;

std::set<QString> keys(const QJsonObject& o) {
    const QStringList list = o.keys();
    return {list.begin(), list.end()};
}

std::set<QString> names(std::initializer_list<const char*> list) {
    std::set<QString> s;
    for (const char* n : list) {
        s.insert(QString::fromLatin1(n));
    }
    return s;
}

bool isCleanUtf8Text(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n') || u == 0x7f) {
            return false;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

class TestCliQuality : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void jsonNames();
    void jsonGroupsAreEscaped();
    void jsonOfOneWord();
    void textSections();
    void csvColumns_data();
    void csvColumns();
    void comparisonVerdicts();
    void csvAgreesWithJson();
    void nothingWithoutTheOption();
    void helpSaysDeterministic();
    void helpStatesTestsAndRule();
    void progressLine();

private:
    QString fixture(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

void TestCliQuality::initTestCase() {
    QVERIFY(dir_.isValid());
    for (const auto& [name, bytes] : {std::pair{"pairs.txt", kPairs}, {"one.txt", "only\n"}}) {
        QFile file(fixture(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), QByteArray(bytes).size());
    }
}

void TestCliQuality::jsonNames() {
    const BatchRun o =
        runInProcess({"-f", "additive", "--format", "json", "--quality", fixture("pairs.txt")});
    QCOMPARE(o.exitCode, 0);
    const QJsonObject result =
        QJsonDocument::fromJson(o.out).object()["results"].toArray().at(0).toObject();
    const QJsonObject q = result["quality"].toObject();
    QCOMPARE(keys(q), names({"distinct_words", "collisions", "widths", "buckets", "avalanche",
                             "consecutive"}));
    QCOMPARE(q["distinct_words"].toInt(), 10);

    const QJsonObject c = q["collisions"].toObject();
    QCOMPARE(keys(c),
             names({"observed", "expected", "p", "log2_p", "verdict", "groups", "detectable"}));
    QCOMPARE(c["observed"].toInt(), 5);
    QCOMPARE(c["verdict"].toString(), "fail");

    const QJsonObject w = q["widths"].toObject();
    QCOMPARE(keys(w),
             names({"rows", "worst_low", "worst_high", "log2_p_scaled", "verdict", "detectable"}));
    QCOMPARE(w["rows"].toArray().size(), 50);
    const auto widthRow = names({"bits", "side", "observed", "expected", "p", "log2_p"});
    QCOMPARE(keys(w["rows"].toArray().at(0).toObject()), widthRow);
    QCOMPARE(keys(w["worst_low"].toObject()), widthRow);
    QCOMPARE(w["rows"].toArray().at(0).toObject()["side"].toString(), "low");
    QCOMPARE(w["rows"].toArray().at(25).toObject()["side"].toString(), "high");
    QCOMPARE(w["worst_high"].toObject()["side"].toString(), "high");

    // Ten words: 10 / 2 >= 5 for 1 bit only. Low bit: 2 odd sums (197), 8
    // even, chi2 = (3^2 + 3^2) / 5 = 3.6; high bit: all 0, chi2 = 10, whose
    // p = erfc(sqrt(5)) = 0.0015654 is the worst.
    const QJsonObject b = q["buckets"].toObject();
    QCOMPARE(keys(b),
             names({"rows", "worst_low", "worst_high", "log2_p_scaled", "verdict", "detectable"}));
    QCOMPARE(b["rows"].toArray().size(), 2);
    const auto bucketRow = names({"bits", "side", "chi2", "df", "p", "log2_p", "largest"});
    QCOMPARE(keys(b["worst_high"].toObject()), bucketRow);
    QCOMPARE(b["worst_low"].toObject()["chi2"].toDouble(), 3.6);
    QCOMPARE(b["worst_high"].toObject()["chi2"].toDouble(), 10.0);
    QCOMPARE(b["worst_high"].toObject()["largest"].toInt(), 10);
    QVERIFY(std::fabs(b["worst_high"].toObject()["p"].toDouble() / 0.0015654022580025497 - 1) <
            1e-12);
    QCOMPARE(b["verdict"].toString(), "pass");

    const QJsonObject a = q["avalanche"].toObject();
    QCOMPARE(keys(a), names({"words", "worst", "mean_bias", "rms_bias", "output_bits_per_flip",
                             "log2_p_scaled", "verdict", "matrix", "detectable"}));
    QCOMPARE(keys(a["worst"].toObject()),
             names({"input_bit", "output_bit", "bias", "p", "log2_p"}));
    QCOMPARE(a["words"].toInt(), 10);
    // Two-byte words: input bits 0-15, a row of 32 output bits each.
    QCOMPARE(a["matrix"].toArray().size(), 16);
    QCOMPARE(a["matrix"].toArray().at(0).toArray().size(), 32);

    const QJsonObject n = q["consecutive"].toObject();
    QCOMPARE(keys(n), names({"average_input_bits", "average_output_bits", "largest_input",
                             "smallest_input"}));
    QCOMPARE(keys(n["largest_input"].toObject()), names({"input", "output"}));
    QCOMPARE(keys(n["smallest_input"].toObject()), names({"input", "output"}));
}

void TestCliQuality::jsonGroupsAreEscaped() {
    const BatchRun o =
        runInProcess({"-f", "additive", "--format", "json", "--quality", fixture("pairs.txt")});
    const QJsonArray groups = QJsonDocument::fromJson(o.out)
                                  .object()["results"]
                                  .toArray()
                                  .at(0)
                                  .toObject()["quality"]
                                  .toObject()["collisions"]
                                  .toObject()["groups"]
                                  .toArray();
    QStringList got;
    for (const QJsonValue& g : groups) {
        QStringList words;
        for (const QJsonValue& w : g.toArray()) {
            words << w.toString();
        }
        got << words.join('|');
    }
    QCOMPARE(got, (QStringList{"ab|ba", "zz|{y", "a\\x1b|\\x1ba", "\\xff\\x01|\\x01\\xff",
                               QString::fromUtf8("\xc3\xa9|\\xa9\\xc3")}));
}

void TestCliQuality::jsonOfOneWord() {
    const BatchRun o =
        runInProcess({"-f", "murmur", "--format", "json", "--quality", fixture("one.txt")});
    QCOMPARE(o.exitCode, 0);
    const QJsonObject q = QJsonDocument::fromJson(o.out)
                              .object()["results"]
                              .toArray()
                              .at(0)
                              .toObject()["quality"]
                              .toObject();
    // A NaN would be written as null: none may appear but the missing worst
    // bucket rows and the four "detectable" figures, which one word cannot
    // reach.
    QCOMPARE(QJsonDocument(q).toJson().count("null"), 6);
    for (const char* test : {"collisions", "widths", "buckets", "avalanche"}) {
        QCOMPARE(q[test].toObject()["verdict"].toString(), "pass");
    }
    QCOMPARE(q["consecutive"].toObject()["average_input_bits"].toDouble(-1), 0.0);
}

void TestCliQuality::textSections() {
    const BatchRun o = runInProcess({"-f", "additive", "--quality", fixture("pairs.txt")});
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(isCleanUtf8Text(o.out), o.out.constData());
    const QString text = QString::fromUtf8(o.out);
    for (const char* heading :
         {"QUALITY: COLLISIONS AMONG DISTINCT WORDS (32 BITS)", "QUALITY: TRUNCATED HASHES",
          "QUALITY: BUCKET UNIFORMITY", "QUALITY: AVALANCHE", "QUALITY: NEIGHBOURING WORDS"}) {
        QVERIFY2(text.contains(QLatin1String(heading)), heading);
    }
    QVERIFY(text.contains("Distinct words tested:  10\nObserved:  5\n"));
    QVERIFY(text.contains("Shared value 1:  \"ab\"  \"ba\"\n"));
    QVERIFY(text.contains("Shared value 3:  \"a\\x1b\"  \"\\x1ba\"\n"));
    QVERIFY(text.contains(QString::fromUtf8("Shared value 5:  \"\xc3\xa9\"  \"\\xa9\\xc3\"\n")));
    QVERIFY(!text.contains("Shared value 6"));
    // Every test but the descriptive last one ends with its verdict.
    QCOMPARE(text.count("\nVerdict:  "), 4);
    QCOMPARE(text.count("\nlog2 p:  "), 2);
}

void TestCliQuality::csvColumns_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("rows");
    QTest::newRow("one function") << "additive" << 1;
    QTest::newRow("all") << "all" << static_cast<int>(hashFunctions().size());
}

void TestCliQuality::csvColumns() {
    QFETCH(QString, function);
    QFETCH(int, rows);
    const BatchRun o =
        runInProcess({"-f", function, "--format", "csv", "--quality", fixture("pairs.txt")});
    QCOMPARE(o.exitCode, 0);
    QList<QByteArray> lines = o.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 1 + rows);
    const QList<QByteArray> header = lines.front().split(',');
    // The quality columns, then the rank.
    QCOMPARE(header.back(), QByteArray("rank"));
    const QList<QByteArray> quality = header.mid(header.size() - 13, 12);
    QCOMPARE(quality,
             (QList<QByteArray>{"quality_collisions_worst_p", "quality_collisions_worst_log2_p",
                                "quality_collisions_verdict", "quality_widths_worst_p",
                                "quality_widths_worst_log2_p", "quality_widths_verdict",
                                "quality_buckets_worst_p", "quality_buckets_worst_log2_p",
                                "quality_buckets_verdict", "quality_avalanche_worst_p",
                                "quality_avalanche_worst_log2_p", "quality_avalanche_verdict"}));
    for (int r = 1; r <= rows; ++r) {
        const QList<QByteArray> cells = lines[r].split(',');
        QCOMPARE(cells.size(), header.size());
        for (const int verdict : {2, 5, 8, 11}) {
            const QByteArray v = cells[cells.size() - 13 + verdict];
            QVERIFY2(v == "pass" || v == "warn" || v == "fail", v.constData());
        }
        QVERIFY(!lines[r].contains("nan"));
    }
    if (function == QLatin1String("additive")) {
        // Collisions, widths, buckets, avalanche; the worst bucket row's p is
        // erfc(sqrt(5)), log2 -9.3192508536669672.
        const QList<QByteArray> cells = lines[1].split(',').mid(header.size() - 13, 12);
        QCOMPARE(cells[2], QByteArray("fail"));
        QCOMPARE(cells[5], QByteArray("fail"));
        QCOMPARE(cells[8], QByteArray("pass"));
        QCOMPARE(cells[11], QByteArray("pass"));
        QVERIFY(std::fabs(cells[6].toDouble() / 0.0015654022580025497 - 1) < 1e-12);
        QVERIFY(std::fabs(cells[7].toDouble() / -9.3192508536669672 - 1) < 1e-12);
    }
}

void TestCliQuality::comparisonVerdicts() {
    const BatchRun o = runInProcess({"-f", "all", "--quality", fixture("pairs.txt")});
    QCOMPARE(o.exitCode, 0);
    const QString text = QString::fromUtf8(o.out);
    const QStringList table = text.mid(text.indexOf("\nCOMPARISON\n") + 12).split('\n');
    QVERIFY(table.front().endsWith("Collisions  Widths  Buckets  Avalanche"));
    const QStringList additive = table[1].split(' ', Qt::SkipEmptyParts);
    QCOMPARE(additive.front(), "Additive");
    QCOMPARE(additive.mid(additive.size() - 4), (QStringList{"fail", "fail", "pass", "pass"}));
    QCOMPARE(text.count("QUALITY: AVALANCHE"), static_cast<qsizetype>(hashFunctions().size()));
}

// The CSV's worst p and verdict of each test are that test's figures in the
// JSON, for every function: a CSV column reading another test's figure, or
// the worst of one side only, shows here.
void TestCliQuality::csvAgreesWithJson() {
    const BatchRun json =
        runInProcess({"-f", "all", "--format", "json", "--quality", fixture("pairs.txt")});
    const BatchRun csv =
        runInProcess({"-f", "all", "--format", "csv", "--quality", fixture("pairs.txt")});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(csv.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out).object()["results"].toArray();
    QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 1 + results.size());
    const QList<QByteArray> header = lines.front().split(',');
    const auto cell = [&](qsizetype row, const QString& column) {
        const qsizetype at = header.indexOf(column.toLatin1());
        return at < 0 ? QByteArray("missing") : lines[row + 1].split(',').at(at);
    };
    // The worst sub-test of each test, as its JSON gives it.
    const auto rowsWorst = [](const QJsonObject& test) {
        double least = 0;
        for (const char* side : {"worst_low", "worst_high"}) {
            if (test[side].isObject()) {
                least = std::min(least, test[side].toObject()["log2_p"].toDouble());
            }
        }
        return least;
    };
    const std::pair<const char*, std::function<double(const QJsonObject&)>> tests[] = {
        {"collisions", [](const QJsonObject& t) { return t["log2_p"].toDouble(); }},
        {"widths", rowsWorst},
        {"buckets", rowsWorst},
        {"avalanche",
         [](const QJsonObject& t) { return t["worst"].toObject()["log2_p"].toDouble(); }},
    };
    for (qsizetype r = 0; r < results.size(); ++r) {
        const QJsonObject result = results[r].toObject();
        const QJsonObject quality = result["quality"].toObject();
        for (const auto& [key, worst] : tests) {
            const QString stem = QStringLiteral("quality_%1_").arg(QLatin1String(key));
            const QJsonObject test = quality[QLatin1String(key)].toObject();
            const QString where = result["function"].toString() + QLatin1Char(' ') + stem;
            QVERIFY2(cell(r, stem + "verdict") == test["verdict"].toString().toLatin1(),
                     qPrintable(where));
            QVERIFY2(cell(r, stem + "worst_log2_p").toDouble() == worst(test), qPrintable(where));
        }
    }
}

void TestCliQuality::nothingWithoutTheOption() {
    for (const char* format : {"text", "json", "csv"}) {
        const BatchRun o = runInProcess({"-f", "all", "--format", format, fixture("pairs.txt")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY2(!o.out.contains("QUALITY") && !o.out.contains("quality") &&
                     !o.out.contains("Avalanche"),
                 format);
    }
}

void TestCliQuality::helpSaysDeterministic() {
    const BatchRun o = runInProcess({"--help"});
    QCOMPARE(o.exitCode, 0);
    const QString help = QString::fromUtf8(o.out).simplified();
    QVERIFY(help.contains("--quality"));
    QVERIFY(help.contains("deterministic"));
    QVERIFY(!help.contains("--seed"));
}

// The option's text names every test and the verdict's rule in terms of p,
// the same thresholds the verdicts use.
void TestCliQuality::helpStatesTestsAndRule() {
    const BatchRun o = runInProcess({"--help"});
    QCOMPARE(o.exitCode, 0);
    const QString help = QString::fromUtf8(o.out).simplified();
    QVERIFY2(help.contains("every format: collisions on 32 bits and on truncated widths, bucket "
                           "uniformity, avalanche and neighbouring words, each with p, log2 p "
                           "and a verdict (pass, warn at p <= 2^-16, fail at p <= 2^-20)."),
             qPrintable(help));
}

void TestCliQuality::progressLine() {
    const test::StatusRun run =
        test::runForStatusLines({"-f", "murmur", "--quality", fixture("pairs.txt")});
    QCOMPARE(run.exitCode, 0);
    const QStringList& lines = run.lines;
    // The quality phase shows its percentages, rising, and ends at 100; the
    // line is cleared before the output.
    QStringList percents;
    for (const QString& line : lines) {
        if (line.startsWith("hashdemo-cli: Murmur, quality ")) {
            percents << line.section(' ', -1);
        }
    }
    QVERIFY2(percents.size() >= 2, qPrintable(lines.join(" | ")));
    QCOMPARE(percents.back(), "100%");
    QVERIFY(lines.contains("hashdemo-cli: finding distinct words"));
    QCOMPARE(lines.back(), QString());
}

QTEST_GUILESS_MAIN(TestCliQuality)
#include "tst_cli_quality.moc"
