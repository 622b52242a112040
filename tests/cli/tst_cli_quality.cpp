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
#include "cli/quality_output.h"
#include "hash/hash_functions.h"
#include "quality/analyses.h"
#include "tests/support/batch_in_process.h"
#include "tests/support/collision_groups.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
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

// The literal is cut between the escape and the "a" because a hexadecimal escape takes in as many
// hex digits as follow, and "a" is one: "\x1ba" would be a single character out of range. Keep the
// break when editing the list.
const QByteArray kPairs("ab\nzz\na\x1b\n\xff\x01\n\xc3\xa9\nba\n{y\n\x1b"
                        "a\n\x01\xff\n\xa9\xc3\n");

using test::BatchRun;
using test::runInProcess;

// Sets compare without regard to order, and an extra name fails as much as an absent one. The
// checks with keys() therefore pin the complete list of names in an object.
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

// Tells whether the output can go to a terminal as text: no control character but the line feed,
// so tabs are refused too, and valid UTF-8 throughout.
bool isCleanUtf8Text(const QByteArray& bytes) {
    for (const char c : bytes) {
        // Plain char may be signed, and the bytes of "é" would then be negative and count as
        // control characters below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n') || u == 0x7f) {
            return false;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns an object that does its work when it is converted to a string. Without this
    // assignment no byte would have been decoded and hasError() would have nothing to report.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

const std::set<QString> kProbingKeys = {"side",
                                        "load_target",
                                        "bits",
                                        "load",
                                        "successful",
                                        "expected_successful",
                                        "ratio_successful",
                                        "unsuccessful",
                                        "expected_unsuccessful",
                                        "ratio_unsuccessful",
                                        "longest",
                                        "words",
                                        "longest_run"};
const std::set<QString> kCurveKeys = {"load",     "words",     "hit_low",      "hit_high",
                                      "miss_low", "miss_high", "expected_hit", "expected_miss"};
const std::set<QString> kChainingKeys = {"side",    "bits",  "successful",    "expected_successful",
                                         "longest", "empty", "expected_empty"};
const std::set<QString> kRealKeys = {"table",
                                     "insert_ns",
                                     "hit_ns",
                                     "miss_ns",
                                     "reference_insert_ns",
                                     "reference_hit_ns",
                                     "reference_miss_ns",
                                     "rounds",
                                     "reference_rounds",
                                     "insert_spread_percent",
                                     "hit_spread_percent",
                                     "miss_spread_percent",
                                     "reference_insert_spread_percent",
                                     "reference_hit_spread_percent",
                                     "reference_miss_spread_percent"};

// 24 words "t00" to "t23": enough for linear probing, 2^6 slots at target
// 0.5 and 2^5 at 0.75 and 0.875 (24/32 is exactly 0.75). Under Additive
// every hash is below 2^9, so that the high bits send all 24 words to slot
// 0: 1 + 2 + ... + 24 probes, 12.5 a hit, 24 the longest, on each high row,
// while the low bits spread them. A row of one side under the other's name,
// or a target beside another target's width, shows.
QByteArray tableWords() {
    QByteArray bytes;
    for (int i = 0; i < 24; ++i) {
        // The number is padded to two digits, so the words are three bytes long. "t00" hashes to 3
        // + 116 + 48 + 48 = 215 and "t19" to 225, the largest; the 24 words share 11 values, 215
        // to 225.
        bytes += QStringLiteral("t%1\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    }
    return bytes;
}

// The first `count` of the 700 words, as largeGroups() lists them.
QStringList firstOfTheSeven(int count) {
    // The list starts with two words of other groups, which mid() skips before it takes the 700.
    // Both large-group tests compare with this order, so it has to stay the order of the file.
    QStringList words = QString::fromLatin1(hashdemo::test::largeGroups()).split('\n').mid(2, 700);
    return words.mid(0, count);
}

} // namespace

// initTestCase() writes four word files, and the tests run the tool on them inside this process.
// Most checks read one output format; tableCsvAndComparison() and csvAgreesWithJson() compare
// formats with each other, so that a figure taken from the wrong place shows.
class TestCliQuality : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void jsonNames();
    void jsonGroupsAreEscaped();
    void jsonOfOneWord();
    void textSections();
    void tableJson();
    void tableText();
    void tableCsvAndComparison();
    void largeGroupsText();
    void largeGroupsJson();
    void zeroByteKeysStaySmall();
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
    // The first element names std::pair so that the list's element type can be deduced; the plain
    // braces after it take on that type. A new file can be added as another pair of braces.
    for (const auto& [name, bytes] : {std::pair{"pairs.txt", kPairs},
                                      {"one.txt", QByteArray("only\n")},
                                      {"table.txt", tableWords()},
                                      {"large.txt", hashdemo::test::largeGroups()}}) {
        // The file is closed, and its buffer written out, when the object leaves the loop body.
        // The tests open the files later, so nothing is still pending by then.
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
                             "consecutive", "table", "bic"}));
    QCOMPARE(q["distinct_words"].toInt(), 10);

    const QJsonObject c = q["collisions"].toObject();
    QCOMPARE(keys(c), names({"observed", "expected", "p", "log2_p", "verdict", "groups",
                             "group_sizes", "groups_total", "detectable"}));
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

    // Ten words: too few for a linear-probing table, a chaining table of 16
    // buckets per side, and the real tables.
    const QJsonObject h = q["table"].toObject();
    QCOMPARE(keys(h), names({"probing", "chaining", "curve", "curve_bits", "real", "verdict"}));
    QCOMPARE(h["probing"].toArray().size(), 0);
    QCOMPARE(h["curve"].toArray().size(), 0);
    QCOMPARE(h["chaining"].toArray().size(), 2);
    QCOMPARE(keys(h["chaining"].toArray().at(0).toObject()), kChainingKeys);
    QCOMPARE(h["real"].toArray().size(), 2);
    QCOMPARE(keys(h["real"].toArray().at(0).toObject()), kRealKeys);
    QCOMPARE(h["verdict"].toString(), "pass");

    // The avalanche test's ten words, and the worst input bit's matrix of
    // pairs, 32 output bits by 32.
    const QJsonObject bic = q["bic"].toObject();
    QCOMPARE(keys(bic), names({"words", "pairs", "exact_pairs", "worst", "mean_abs_correlation",
                               "max_abs_correlation", "log2_p_scaled", "verdict",
                               "worst_input_matrix", "detectable"}));
    QCOMPARE(keys(bic["worst"].toObject()),
             names({"input_bit", "output_bit", "other_bit", "correlation", "test", "p", "log2_p"}));
    QCOMPARE(bic["words"].toInt(), 10);
    QVERIFY(bic["pairs"].toInt() > 0);
    // Ten flips of each input bit: every table has a cell expecting fewer
    // than five, so every pair takes the exact test.
    QCOMPARE(bic["exact_pairs"].toInt(), bic["pairs"].toInt());
    QCOMPARE(bic["worst"].toObject()["test"].toString(), "fisher");
    const QJsonArray matrix = bic["worst_input_matrix"].toArray();
    QCOMPARE(matrix.size(), 32);
    QCOMPARE(matrix.at(0).toArray().size(), 32);
    QCOMPARE(matrix.at(3).toArray().at(5), matrix.at(5).toArray().at(3));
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
    for (const QJsonValue g : groups) {
        QStringList words;
        for (const QJsonValue w : g.toArray()) {
            words << w.toString();
        }
        got << words.join('|');
    }
    // The groups have equal sizes and come in the order of their first words in the file: the
    // hashes run 197, 246, 126, 258, 366, so they are not sorted by value. A byte that cannot be
    // shown becomes a backslash, "x" and two hex digits, while "é" is valid UTF-8 and stays as it
    // is.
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
    // bucket rows and the five "detectable" figures, which one word cannot
    // reach.
    QCOMPARE(QJsonDocument(q).toJson().count("null"), 7);
    // One flip of each input bit: no pair both changes and stays, so none
    // is tested, and the matrix of the worst input bit is empty.
    QCOMPARE(q["bic"].toObject()["pairs"].toInt(-1), 0);
    QCOMPARE(q["bic"].toObject()["worst_input_matrix"].toArray().size(), 0);
    for (const char* test : {"collisions", "widths", "buckets", "avalanche", "bic"}) {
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
          "QUALITY: BUCKET UNIFORMITY", "QUALITY: AVALANCHE", "QUALITY: NEIGHBOURING WORDS",
          "QUALITY: BIT INDEPENDENCE"}) {
        QVERIFY2(text.contains(QLatin1String(heading)), heading);
    }
    QVERIFY(text.contains(
        "Distinct words tested:  10\nColliding words (distinct words less distinct hashes):  5\n"));
    QVERIFY(text.contains("Shared value 1:  \"ab\"  \"ba\"  (2 words)\n"));
    QVERIFY(text.contains("Shared value 3:  \"a\\x1b\"  \"\\x1ba\"  (2 words)\n"));
    QVERIFY(text.contains(
        QString::fromUtf8("Shared value 5:  \"\xc3\xa9\"  \"\\xa9\\xc3\"  (2 words)\n")));
    QVERIFY(!text.contains("Shared value 6"));
    // All five groups are shown: no line says how many there are.
    QVERIFY(!text.contains("Shared values shown"));
    // Every test but the descriptive neighbouring words ends with its verdict.
    QCOMPARE(text.count("\nVerdict:  "), 6);
    QCOMPARE(text.count("\nlog2 p:  "), 3);
}

void TestCliQuality::largeGroupsText() {
    const BatchRun o = runInProcess({"-f", "additive", "--quality", fixture("large.txt")});
    QCOMPARE(o.exitCode, 0);
    QStringList twenty;
    for (const QString& w : firstOfTheSeven(20)) {
        twenty << '"' + w + '"';
    }
    const QString text = QString::fromUtf8(o.out);
    // Twenty words, not 21 nor 100, then the full count.
    QVERIFY2(text.contains("Shared value 1:  " + twenty.join("  ") + "  ... (700 words)\n"),
             o.out.constData());
    // The groups are listed by size, the largest first: 700 words, then 3, then the pairs. A group
    // small enough to be shown whole has its count too but no dots.
    QVERIFY(text.contains("Shared value 2:  \"zz\"  \"{y\"  \"y{\"  (3 words)\n"));
    QVERIFY(text.contains("Shared value 3:  \"ab\"  \"ba\"  (2 words)\n"));
    QVERIFY(text.contains("Shared value 10:  \"ai\"  \"ia\"  (2 words)\n"));
    QVERIFY(!text.contains("Shared value 11"));
    QVERIFY(text.contains("Shared values shown:  10 of 13 groups\n"));
}

void TestCliQuality::largeGroupsJson() {
    const BatchRun o =
        runInProcess({"-f", "additive", "--format", "json", "--quality", fixture("large.txt")});
    QCOMPARE(o.exitCode, 0);
    const QJsonObject c = QJsonDocument::fromJson(o.out)
                              .object()["results"]
                              .toArray()
                              .at(0)
                              .toObject()["quality"]
                              .toObject()["collisions"]
                              .toObject();
    const QJsonArray groups = c["groups"].toArray();
    QCOMPARE(groups.size(), 10);
    // The first 100 words of the 700, in list order.
    QStringList first;
    for (const QJsonValue w : groups.at(0).toArray()) {
        first << w.toString();
    }
    // JSON keeps up to 100 words of a group where the text output shows 20; both take them from
    // the front, in list order.
    QCOMPARE(first, firstOfTheSeven(100));
    QCOMPARE(groups.at(1).toArray().size(), 3);
    QCOMPARE(groups.at(2).toArray().at(0).toString(), QStringLiteral("ab"));
    QList<qint64> sizes;
    for (const QJsonValue v : c["group_sizes"].toArray()) {
        sizes << v.toInteger();
    }
    // The sizes are the full ones, 700 and not the 100 words that are kept, so a reader of the
    // JSON can tell that a group was cut.
    QCOMPARE(sizes, (QList<qint64>{700, 3, 2, 2, 2, 2, 2, 2, 2, 2}));
    QCOMPARE(c["groups_total"].toInteger(), 13);
    // A group of n words adds n - 1: 699 for the 700, 2 for the three, and 1 for each of the other
    // 11 of the 13 groups. That makes 712, so the groups that are not listed count as well.
    QCOMPARE(c["observed"].toInteger(), 699 + 2 + 11);
}

void TestCliQuality::zeroByteKeysStaySmall() {
    // Keys of 1 to 16,384 zero bytes all hash to 0 under SDBM: one group of
    // 16,384 words, 134 MB of them. The collisions' JSON keeps 100 of them
    // and the count.
    std::vector<std::string> keys;
    for (std::size_t n = 1; n <= 16384; ++n) {
        keys.emplace_back(n, '\0');
    }
    // The views point into the strings of `keys`, so they are made after the last key was added.
    // Growing the vector later would move the strings and leave the views dangling.
    const std::vector<std::string_view> distinct(keys.begin(), keys.end());
    std::vector<std::uint32_t> hashes;
    hashes.reserve(distinct.size());
    for (const std::string_view k : distinct) {
        hashes.push_back(static_cast<std::uint32_t>(hashSdbm(k)));
    }
    // sharedGroups() takes the hashes twice: in the order of the words, so that a word can be
    // matched with its hash, and as a sorted copy. Sorting `hashes` itself would break the match.
    std::vector<std::uint32_t> sorted = hashes;
    std::sort(sorted.begin(), sorted.end());
    // The result is filled by hand, and just the fields that this check reads. The other tests are
    // not run on the 134 MB of keys.
    quality::QualityResult q;
    q.distinctWords = distinct.size();
    const quality::detail::SharedGroups groups =
        quality::detail::sharedGroups(distinct, hashes, sorted);
    q.collisions.groups = groups.kept;
    q.collisions.groupsTotal = groups.total;
    const QByteArray json = QJsonDocument(qualityJson(q)).toJson();
    // The kept words have 1 to 100 bytes, 5,050 in all, and a zero byte takes five characters in
    // JSON because its backslash is doubled. That is about 25,000 characters, well within the
    // limit; writing all the words out would pass it many times over.
    QVERIFY2(json.size() < qsizetype{1000} * 1000, QByteArray::number(json.size()).constData());
    const QJsonObject c = QJsonDocument::fromJson(json).object()["collisions"].toObject();
    QCOMPARE(c["group_sizes"].toArray(), (QJsonArray{16384}));
    QCOMPARE(c["groups_total"].toInteger(), 1);
    const QJsonArray words = c["groups"].toArray().at(0).toArray();
    QCOMPARE(words.size(), 100);
    QCOMPARE(words.at(99).toString(), QString("\\x00").repeated(100));
}

void TestCliQuality::tableJson() {
    const BatchRun o =
        runInProcess({"-f", "additive", "--format", "json", "--quality", fixture("table.txt")});
    QCOMPARE(o.exitCode, 0);
    const QJsonObject h = QJsonDocument::fromJson(o.out)
                              .object()["results"]
                              .toArray()
                              .at(0)
                              .toObject()["quality"]
                              .toObject()["table"]
                              .toObject();
    QCOMPARE(keys(h), names({"probing", "chaining", "curve", "curve_bits", "real", "verdict"}));
    const QJsonArray probing = h["probing"].toArray();
    QCOMPARE(probing.size(), 6);
    // 24 words: 16 of them fill 32 slots to 0.5, all 24 fill them to 0.75,
    // and 14 fill 16 slots to 0.875.
    const double targets[] = {0.5, 0.75, 0.875};
    const int bits[] = {5, 5, 4};
    const int words[] = {16, 24, 14};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject row = probing.at(i).toObject();
        const QString where = QString::number(i);
        QCOMPARE(keys(row), kProbingKeys);
        QCOMPARE(row["side"].toString(), i < 3 ? "low" : "high");
        QCOMPARE(row["load_target"].toDouble(), targets[i % 3]);
        QCOMPARE(row["bits"].toInt(), bits[i % 3]);
        QCOMPARE(row["words"].toInt(), words[i % 3]);
        QCOMPARE(row["load"].toDouble(), targets[i % 3]);
        const int n = words[i % 3];
        if (i >= 3) {
            // Every word in one slot: word j takes j probes.
            QCOMPARE(row["successful"].toDouble(), (n + 1) / 2.0);
            QCOMPARE(row["longest"].toInt(), n);
            QCOMPARE(row["longest_run"].toInt(), n);
        } else {
            QVERIFY2(row["successful"].toDouble() < (n + 1) / 2.0, qPrintable(where));
        }
        const double a = row["load"].toDouble();
        QCOMPARE(row["expected_successful"].toDouble(), (1 + 1 / (1 - a)) / 2);
        QCOMPARE(row["ratio_successful"].toDouble(),
                 row["successful"].toDouble() / row["expected_successful"].toDouble());
    }
    const QJsonArray chaining = h["chaining"].toArray();
    QCOMPARE(chaining.size(), 2);
    QCOMPARE(chaining.at(0).toObject()["side"].toString(), "low");
    QCOMPARE(chaining.at(1).toObject()["side"].toString(), "high");
    QCOMPARE(chaining.at(1).toObject()["bits"].toInt(), 5);
    QCOMPARE(chaining.at(1).toObject()["longest"].toInt(), 24);
    // The high side's 12.5 probes a hit are ten times an ideal hash's.
    QCOMPARE(h["verdict"].toString(), "fail");

    // The curve: 24 words fill 16 slots to 0.95 at most (15.2 words), so
    // its loads are n / 16 for n = ceil(16 j / 20), each n once.
    QCOMPARE(h["curve_bits"].toInt(), 4);
    const QJsonArray curve = h["curve"].toArray();
    QVERIFY(curve.size() > 1);
    double previous = 0;
    for (const QJsonValue v : curve) {
        const QJsonObject p = v.toObject();
        QCOMPARE(keys(p), kCurveKeys);
        const double n = p["words"].toDouble();
        QCOMPARE(p["load"].toDouble(), n / 16);
        QVERIFY(p["load"].toDouble() > previous);
        previous = p["load"].toDouble();
        QCOMPARE(p["hit_high"].toDouble(), (n + 1) / 2);
    }
    // 0.95 of 16 slots rounds up to all 16, a table without a free slot:
    // the curve ends at 15 words.
    QCOMPARE(curve.last().toObject()["words"].toInt(), 15);

    // The real tables: both, in order, every figure a positive time; all 24
    // words, so no "words".
    const QJsonArray real = h["real"].toArray();
    QCOMPARE(real.size(), 2);
    QCOMPARE(real.at(0).toObject()["table"].toString(), "absl::flat_hash_set");
    QCOMPARE(real.at(1).toObject()["table"].toString(), "std::unordered_set");
    for (const QJsonValue v : real) {
        const QJsonObject row = v.toObject();
        QCOMPARE(keys(row), kRealKeys);
        for (const QString& key : kRealKeys) {
            if (key.contains(QLatin1String("spread"))) {
                QVERIFY2(row[key].toDouble() >= 0, qPrintable(key));
            } else if (key != QLatin1String("table")) {
                QVERIFY2(row[key].toDouble() > 0, qPrintable(key));
            }
        }
    }
}

void TestCliQuality::tableText() {
    const BatchRun o = runInProcess({"-f", "additive", "--quality", fixture("table.txt")});
    QCOMPARE(o.exitCode, 0);
    const QString text = QString::fromUtf8(o.out);
    const qsizetype at = text.indexOf("\nQUALITY: HASH TABLES\n");
    QVERIFY(at >= 0);
    const QStringList lines = text.mid(at + 1).split('\n');
    // Probing: low at the three targets, then high; chaining: low, high.
    QStringList firsts;
    QStringList targets;
    int real = 0;
    for (const QString& line : lines) {
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        if (cells.isEmpty()) {
            continue;
        }
        if (cells.front() == "low" || cells.front() == "high") {
            firsts << cells.front();
            targets << cells[1];
        }
        real += cells.front() == "absl::flat_hash_set" || cells.front() == "std::unordered_set";
    }
    QCOMPARE(firsts, (QStringList{"low", "low", "low", "high", "high", "high", "low", "high"}));
    QCOMPARE(targets.mid(0, 6), (QStringList{"0.5", "0.75", "0.875", "0.5", "0.75", "0.875"}));
    QCOMPARE(real, 2);
    QVERIFY(text.contains("\nVerdict:  fail\n"));
    // The high rows: 12.5 probes a hit, 24 the longest and the longest run.
    QVERIFY2(lines.filter(QRegularExpression("^high +0\\.75 +5 +24 +0\\.7500 +12\\.500 .* 24 +24$"))
                     .size() == 1,
             qPrintable(lines.join('\n')));
}

void TestCliQuality::tableCsvAndComparison() {
    const BatchRun json =
        runInProcess({"-f", "all", "--format", "json", "--quality", fixture("table.txt")});
    const BatchRun csv =
        runInProcess({"-f", "all", "--format", "csv", "--quality", fixture("table.txt")});
    const BatchRun text = runInProcess({"-f", "all", "--quality", fixture("table.txt")});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(text.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out).object()["results"].toArray();
    QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 1 + results.size());
    const QList<QByteArray> header = lines.front().split(',');
    const qsizetype verdictAt = header.indexOf("quality_table_verdict");
    const qsizetype ratioAt = header.indexOf("quality_table_ratio_low_0_75");
    // Before bit independence's three and the rank, the last column.
    QCOMPARE(verdictAt, header.size() - 6);
    QCOMPARE(ratioAt, header.size() - 5);
    const QString comparison = QString::fromUtf8(text.out).section("\nQUALITY COMPARISON\n", 1);
    const QStringList table = comparison.split('\n');
    // The neighbouring words' output bits close the table.
    QVERIFY2(table.front().simplified().endsWith("Avalanche Tables Probes/ideal BIC Out bits"),
             qPrintable(table.front()));
    for (qsizetype r = 0; r < results.size(); ++r) {
        const QJsonObject result = results[r].toObject();
        const QJsonObject h = result["quality"].toObject()["table"].toObject();
        // The low side's row at 0.75, the second of the six.
        const QJsonObject low = h["probing"].toArray().at(1).toObject();
        QCOMPARE(low["side"].toString(), "low");
        QCOMPARE(low["load_target"].toDouble(), 0.75);
        const QList<QByteArray> cells = lines[r + 1].split(',');
        const QString where = result["function"].toString();
        QVERIFY2(cells[verdictAt] == h["verdict"].toString().toLatin1(), qPrintable(where));
        QVERIFY2(cells[ratioAt].toDouble() == low["ratio_successful"].toDouble(),
                 qPrintable(where));
        // The comparison shows the worse side at 0.75, the one the verdict
        // reads, and names it: the high side's row is the fifth.
        const QJsonObject high = h["probing"].toArray().at(4).toObject();
        QCOMPARE(high["side"].toString(), "high");
        QCOMPARE(high["load_target"].toDouble(), 0.75);
        const bool highWorse =
            high["ratio_successful"].toDouble() > low["ratio_successful"].toDouble();
        const QJsonObject worse = highWorse ? high : low;
        const QStringList row = table[r + 1].split(' ', Qt::SkipEmptyParts);
        QCOMPARE(row.front(), where);
        QCOMPARE(row[row.size() - 5], h["verdict"].toString());
        QCOMPARE(row[row.size() - 4],
                 QString::number(worse["ratio_successful"].toDouble(), 'f', 2));
        QCOMPARE(row[row.size() - 3], highWorse ? "high" : "low");
        const QJsonObject bic = result["quality"].toObject()["bic"].toObject();
        QCOMPARE(row[row.size() - 2], bic["verdict"].toString());
    }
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
    const QList<QByteArray> quality = header.mid(header.size() - 18, 17);
    QCOMPARE(quality,
             (QList<QByteArray>{"quality_collisions_worst_p", "quality_collisions_worst_log2_p",
                                "quality_collisions_verdict", "quality_widths_worst_p",
                                "quality_widths_worst_log2_p", "quality_widths_verdict",
                                "quality_buckets_worst_p", "quality_buckets_worst_log2_p",
                                "quality_buckets_verdict", "quality_avalanche_worst_p",
                                "quality_avalanche_worst_log2_p", "quality_avalanche_verdict",
                                "quality_table_verdict", "quality_table_ratio_low_0_75",
                                "quality_bic_worst_p", "quality_bic_worst_log2_p",
                                "quality_bic_verdict"}));
    for (int r = 1; r <= rows; ++r) {
        QList<QByteArray> cells = lines[r].split(',');
        QCOMPARE(cells.size(), header.size());
        for (const int verdict : {2, 5, 8, 11, 12, 16}) {
            const QByteArray v = cells[cells.size() - 18 + verdict];
            QVERIFY2(v == "pass" || v == "warn" || v == "fail", v.constData());
        }
        // Ten words are too few for a linear-probing table: no ratio, and
        // nowhere else a figure that is not a number.
        cells.removeLast(); // the rank
        // The ratio, before bit independence's three.
        QCOMPARE(cells.takeAt(cells.size() - 4), QByteArray("nan"));
        QVERIFY(!cells.join(',').contains("nan"));
    }
    if (function == QLatin1String("additive")) {
        // Collisions, widths, buckets, avalanche; the worst bucket row's p is
        // erfc(sqrt(5)), log2 -9.3192508536669672.
        const QList<QByteArray> cells = lines[1].split(',').mid(header.size() - 18, 17);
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
    // 20 is the length of the heading with both of its line feeds, so the table starts at its
    // header line. Row 1 is the registry's first function, Additive.
    const QStringList table = text.mid(text.indexOf("\nQUALITY COMPARISON\n") + 20).split('\n');
    QVERIFY(table.front().contains("Collisions  Widths  Buckets  Avalanche"));
    const QStringList additive = table[1].split(' ', Qt::SkipEmptyParts);
    QCOMPARE(additive.front(), "Additive");
    QCOMPARE(additive.mid(1, 4), (QStringList{"fail", "fail", "pass", "pass"}));
    // One avalanche section per function: the comparison is added to the sections and does not
    // replace them.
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
    // Rows count from 0 without the header. An unknown column gives "missing", which equals no
    // verdict, so a renamed column fails with the test's name and not with an index out of range.
    const auto cell = [&](qsizetype row, const QString& column) {
        const qsizetype at = header.indexOf(column.toLatin1());
        return at < 0 ? QByteArray("missing") : lines[row + 1].split(',').at(at);
    };
    // The worst sub-test of each test, as its JSON gives it.
    const auto rowsWorst = [](const QJsonObject& test) {
        // The log2 of a probability is at most 0, and 0 means p = 1, so it is the right start for
        // a search of the least. A side without a worst row is null and is passed over.
        double least = 0;
        for (const char* side : {"worst_low", "worst_high"}) {
            if (test[side].isObject()) {
                least = std::min(least, test[side].toObject()["log2_p"].toDouble());
            }
        }
        return least;
    };
    // Collisions have one p, widths and buckets take the worse of two sides, and avalanche keeps
    // its p in the "worst" object. The keys also form the CSV names: "widths" gives
    // "quality_widths_verdict".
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
        // The ranking's sentence points to the option, and only that.
        QByteArray out = o.out;
        out.replace("add --quality for every test", "");
        QVERIFY2(!out.contains("QUALITY") && !out.contains("quality") && !out.contains("Avalanche"),
                 format);
    }
}

void TestCliQuality::helpSaysDeterministic() {
    const BatchRun o = runInProcess({"--help"});
    QCOMPARE(o.exitCode, 0);
    const QString help = QString::fromUtf8(o.out).simplified();
    QVERIFY(help.contains("--quality"));
    QVERIFY(help.contains("deterministic"));
    // A seed is the user's choice, stated with the rule that makes a key of it.
    QVERIFY(help.contains("--seed <S>"));
    QVERIFY(help.contains("SplitMix64 from state S"));
}

// The option's text names every test and the verdict's rule in terms of p,
// the same thresholds the verdicts use.
void TestCliQuality::helpStatesTestsAndRule() {
    const BatchRun o = runInProcess({"--help"});
    QCOMPARE(o.exitCode, 0);
    const QString help = QString::fromUtf8(o.out).simplified();
    QVERIFY2(help.contains("every format: collisions on 32 bits and on truncated widths, bucket "
                           "uniformity, avalanche, neighbouring words, the cost of lookups in "
                           "hash tables and bit independence. The tests of a p give p, log2 p and "
                           "a verdict (pass, warn at scaled p <= 2^-16, fail at scaled p <= "
                           "2^-20)."),
             qPrintable(help));
    // The sample bit independence flips, and where its exact test takes
    // over, in the figures the test uses.
    QVERIFY2(help.contains("the first 16 bytes of the distinct words up to 100000, else of "
                           "100000 evenly spaced ones"),
             qPrintable(help));
    QVERIFY2(help.contains("where a cell of the pair's 2x2 table expects fewer than 5 flips"),
             qPrintable(help));
    // The tables' verdict, in the thresholds tableCostVerdict() applies.
    QVERIFY2(help.contains("tables at loads 0.5, 0.75 and 0.875 (the largest table of 2^k slots "
                           "the distinct words fill to at least the load, holding the first "
                           "ceil(load * 2^k) distinct words in file order"),
             qPrintable(help));
    QVERIFY2(help.contains("Their verdict is a cost, not a significance: fail when the probes per "
                           "hit at load 0.75 are at least 2 times an ideal hash's on either side, "
                           "warn at 1.25 times."),
             qPrintable(help));
    QVERIFY2(help.contains("every figure but the real tables' times is deterministic"),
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
    // At least two percentages must have been shown, so that a single jump to the end does not
    // pass for progress. On failure the message lists the lines that were seen.
    QVERIFY2(percents.size() >= 2, qPrintable(lines.join(" | ")));
    QCOMPARE(percents.back(), "100%");
    QVERIFY(lines.contains("hashdemo-cli: finding distinct words"));
    // An empty last line means that the status line was wiped and no progress text is left in
    // front of the results.
    QCOMPARE(lines.back(), QString());
}

// No test here needs a window or a display, so the main function creates just a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliQuality)
#include "tst_cli_quality.moc"
