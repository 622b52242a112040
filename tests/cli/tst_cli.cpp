// The batch tool: function choice, the ideal-hash expectation, the distinct
// word count, every output format on small fixtures whose hashes are known,
// the exit status of every kind of failure, and that the window and the tool
// show the same texts for the same file and function. That last one builds
// the window, so this test runs with a QApplication (offscreen).
//
// Under "Additive" a word hashes to its length plus its byte sum, so the
// one-byte words 4, 6, 4, 8, 4, 6 and the two-byte word 4 5 hash to
// 5, 7, 5, 9, 5, 7, 11, and the anagrams "ab" and "ba" both to 197.

#include "cli/batch_command.h"
#include "cli/batch_output.h"
#include "cli/batch_run.h"
#include "ui/wind_demo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace hashdemo;
using namespace hashdemo::cli;

namespace {

// The final line feed opens an eighth, empty field, so the file counts 8 fields but 7 words. There
// is no NUL in it, which matters because a QByteArray made from a plain literal stops at the first
// one.
const QByteArray kCollisionBytes("\x04\n\x06\n\x04\n\x08\n\x04\n\x06\n\x04\x05\n");
// No line feed at the end: 3 fields and 3 words. The letters are 97 and 98, so both words hash to
// 2 + 97 + 98 = 197.
const QByteArray kAnagramBytes("ab\nba\nab");
// NUL, bytes above 127, invalid UTF-8, CR: any bytes are words.
const char kBinaryBytes[] = "\0\xff\xfe\r\n\x80 abc\0\n\xc3\x28\n\r\r\n";

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool with the test's own environment and returns what it wrote. Both streams are read
// after the process has ended, so they are complete.
ToolRun runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(HASHDEMO_CLI_PATH), arguments);
    ToolRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return run; // a crash or a hang: exit code -1 fails every check
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// "label:  text" lines of the text format, keyed by label. A label that
// occurs in several blocks keeps its first text.
std::map<QString, QString> textFields(const QByteArray& out) {
    std::map<QString, QString> fields;
    for (const QByteArray& line : out.split('\n')) {
        const int colon = line.indexOf(":  ");
        // The two blanks after the colon are part of the separator, so a single colon inside a
        // text does not split the line. A line without the separator, such as a heading, is
        // skipped.
        if (colon > 0) {
            fields.emplace(QString::fromUtf8(line.left(colon)),
                           QString::fromUtf8(line.mid(colon + 3)));
        }
    }
    return fields;
}

// The window's lists are its own; a run's hashes and times are read here.
class WindowProbe : public wind_demo {
public:
    using wind_demo::wind_demo;
    // These are references to the window's own vectors: read them after the run has finished and
    // while the window still exists.
    const std::vector<std::int32_t>& hashList() const { return pHsh; }
    const std::vector<float>& timeList() const { return pSec; }
};

// The length is a template parameter because the statistics and collision pages have six texts and
// the timing page three.
template <std::size_t N> QStringList qStrings(const std::array<std::string, N>& texts) {
    QStringList list;
    for (const std::string& t : texts) {
        list << QString::fromStdString(t);
    }
    return list;
}

// Reads the texts in the order of the labels, because a QJsonObject keeps its keys sorted and not
// in page order. The fallback "(missing)" tells an absent label from one whose text is empty.
template <std::size_t N>
QStringList jsonTexts(const QJsonObject& page, const std::array<const char*, N>& labels) {
    QStringList list;
    for (const char* label : labels) {
        list << page[QString::fromLatin1(label)].toString(QStringLiteral("(missing)"));
    }
    return list;
}

} // namespace

// The slots share one temporary directory, which initTestCase() fills before any other slot runs.
// After that the files are only read, so the tests do not depend on each other's order.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void chooseFunctions_data();
    void chooseFunctions();
    void chooseAll();
    void expectedSharedValues_data();
    void expectedSharedValues();
    void sharedByDistinctWords_data();
    void sharedByDistinctWords();

    void textIsTheWindowsPages();
    void nonFiniteNumbersInJson_data();
    void nonFiniteNumbersInJson();
    void distinctWords_data();
    void distinctWords();

    void windowTexts_data();
    void windowTexts();
    void csvValues_data();
    void csvValues();
    void hashesListing_data();
    void hashesListing();
    void allFunctions();
    void noWord_data();
    void noWord();
    void exitStatus_data();
    void exitStatus();

    void windowAndToolAgree_data();
    void windowAndToolAgree();

private:
    // Builds a path without looking at the disk, so it also serves for a file that is meant not to
    // exist.
    QString fixture(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // A failed check inside this helper returns from the helper alone, and the caller goes on; Qt
    // Test still records the failure.
    void write(const char* name, const QByteArray& bytes) const;

    QTemporaryDir dir_;
};

void TestCli::write(const char* name, const QByteArray& bytes) const {
    QFile file(fixture(name));
    // Opened without the Text flag, so that no platform translates line ends and the words keep
    // exactly the bytes given.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestCli::initTestCase() {
    QVERIFY(dir_.isValid());
    write("collisions.txt", kCollisionBytes);
    write("anagrams.txt", kAnagramBytes);
    write("blank-lines.txt", "\n\n");
    write("empty.txt", "");
    // The length must be passed because the first byte is a NUL. Subtracting 1 leaves out the NUL
    // that the compiler adds after the literal.
    write("binary.bin", QByteArray(kBinaryBytes, sizeof kBinaryBytes - 1));
    // The comma and the quotes force the CSV writer to quote the name; exitStatus() checks the
    // result.
    write("name,with \"quotes\".txt", "x\n");
    // A directory can be named like a file on the command line but not read as one, which gives a
    // failure of its own kind.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // Squares modulo a prime: every residue twice, so half the words repeat.
    QByteArray many;
    // i and 10007 - i have squares with the same remainder, and the loop runs through the
    // remainders almost twice. The 20000 words therefore hold 5004 different ones. The largest
    // square is 400000000, which fits an int.
    for (int i = 1; i <= 20000; ++i) {
        many += "w" + QByteArray::number((i * i) % 10007, 36) + "\n";
    }
    write("many.txt", many);
}

// For a refused argument the code and name columns are placeholders that chooseFunctions() does
// not look at.
void TestCli::chooseFunctions_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("popup name") << "Additive" << true << 1 << "Additive";
    // Names are matched without regard to case, but the name returned is the one in its usual
    // spelling.
    QTest::newRow("lower case") << "murmur" << true << 8 << "Murmur";
    QTest::newRow("hyphenated, lower case") << "fowler-noll-vo" << true << 7 << "Fowler-Noll-Vo";
    QTest::newRow("upper case") << "SHIFT-ADD-XOR" << true << 6 << "Shift-add-XOR";
    QTest::newRow("built-in by name") << "Orvane" << true << 10 << "Orvane";
    QTest::newRow("code 3") << "3" << true << 3 << "One-at-a-Time";
    QTest::newRow("code 8") << "8" << true << 8 << "Murmur";
    // The code asked for is kept as it is, here 0 and not 10. Only the name and the function
    // become those of the built-in, as for any code outside 1 to 8 in these rows.
    QTest::newRow("code 0 is the built-in") << "0" << true << 0 << "Orvane";
    QTest::newRow("code 9 is the built-in") << "9" << true << 9 << "Orvane";
    QTest::newRow("negative code") << "-5" << true << -5 << "Orvane";
    QTest::newRow("largest code") << "2147483647" << true << 2147483647 << "Orvane";
    // Written as a subtraction because 2147483648 does not fit an int, so a plain minus before it
    // would give a wider type and the column would not match.
    QTest::newRow("smallest code") << "-2147483648" << true << int(-2147483647 - 1) << "Orvane";
    // One more than int32 max must be refused and not wrap around to the smallest code.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0 << "";
    QTest::newRow("unknown name") << "Murmur3" << false << 0 << "";
    // Blanks are not trimmed: a name has to match in full.
    QTest::newRow("name with a blank") << "Murmur " << false << 0 << "";
    QTest::newRow("empty") << "" << false << 0 << "";
    QTest::newRow("not decimal") << "0x10" << false << 0 << "";
}

void TestCli::chooseFunctions() {
    QFETCH(QString, argument);
    QFETCH(bool, valid);
    QFETCH(int, code);
    QFETCH(QString, name);

    // The namespace is spelled out because the slot of the same name hides the function inside
    // this class.
    const auto chosen = cli::chooseFunctions(argument);
    QCOMPARE(chosen.has_value(), valid);
    if (!valid) {
        return;
    }
    QCOMPARE(chosen->size(), std::size_t{1});
    QCOMPARE(chosen->front().code, code);
    QCOMPARE(chosen->front().name, name);
    // Compares the function itself, so a right name with another row's function would fail. For
    // codes such as 0 and -5 this checks that both sides fall back to the same built-in.
    QVERIFY(chosen->front().fn == hashFunctionFor(code));
}

// "all" must give the registry's rows in the registry's order, with the built-in last. The
// comparison table and the hash listing are checked against that same order further down.
void TestCli::chooseAll() {
    for (const QString& argument : {QStringLiteral("all"), QStringLiteral("ALL")}) {
        const auto chosen = cli::chooseFunctions(argument);
        QVERIFY(chosen.has_value());
        const auto table = hashFunctions();
        QCOMPARE(chosen->size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            QCOMPARE((*chosen)[i].code, table[i].code);
            QCOMPARE((*chosen)[i].name, QString::fromLatin1(table[i].name));
        }
        QCOMPARE(chosen->back().code, kBuiltinCode);
    }
}

// For a few words the expectation is about the number of pairs divided by 2^32: four words make 6
// pairs, and 6 / 4294967296 = 1.397e-09.
void TestCli::expectedSharedValues_data() {
    QTest::addColumn<qulonglong>("distinctWords");
    QTest::addColumn<double>("expected");

    // References from the formula in 80-digit decimal arithmetic.
    QTest::newRow("no word") << 0ULL << 0.0;
    QTest::newRow("one word") << 1ULL << 0.0;
    QTest::newRow("two words: 1/N") << 2ULL << 2.3283064365386963e-10;
    QTest::newRow("three words") << 3ULL << 6.9849193085318867e-10;
    QTest::newRow("four words") << 4ULL << 1.3969838614895369e-09;
    QTest::newRow("a thousand") << 1000ULL << 0.00011629888848924721;
    // 65536 words make 2147450880 pairs, which over 2^32 is .49999. The reference is slightly
    // lower because three or more words on one value still count as one shared value.
    QTest::newRow("65536 words") << 65536ULL << 0.49998728460437725;
    QTest::newRow("479823 words") << 479823ULL << 26.800260550445582;
    QTest::newRow("ten million") << 10000000ULL << 11623.476755170794;
    // With as many words as values, the share of values hit at least twice is close to 1 - 2/e =
    // .2642, and that part of 2^32 is the 1.13e9 expected.
    QTest::newRow("2^32 words") << 4294967296ULL << 1134906958.5957985;
}

void TestCli::expectedSharedValues() {
    QFETCH(qulonglong, distinctWords);
    QFETCH(double, expected);
    const double got = cli::expectedSharedValues(distinctWords);
    if (expected == 0.0) {
        QCOMPARE(got, 0.0);
    } else {
        // The tolerance is relative because the references reach from 1e-10 to 1e9. It also
        // catches cancellation: doubles near 2^32 are about 1e-6 apart, so a small result left
        // over from subtracting numbers of that size would be lost altogether.
        QVERIFY2(std::fabs(got - expected) <= 1e-12 * expected,
                 qPrintable(QString::number(got, 'g', 17)));
    }
}

// Two counts that are easily confused: "colliding" is the number of hash values that occur more
// than once in the list, repeats of one word included, while "shared" is the number of values
// reached by at least two different words.
void TestCli::sharedByDistinctWords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes");
    QTest::addColumn<int>("colliding");
    QTest::addColumn<int>("shared");

    // The hashes are given, not computed, so that every case is plain.
    QTest::newRow("duplicates only share nothing")
        << QByteArray("a\na\na") << QList<int>{5, 5, 5} << 1 << 0;
    QTest::newRow("two distinct words, one value")
        << QByteArray("a\nb") << QList<int>{3, 3} << 1 << 1;
    // Value 1 comes from a, b and a again. The repeat of a adds nothing, but a and b differ, so
    // the value is shared.
    QTest::newRow("a duplicate and a real collision")
        << QByteArray("a\nb\na\nc") << QList<int>{1, 1, 1, 2} << 1 << 1;
    // Three words on one value count once: what is counted is values, not words or pairs.
    QTest::newRow("three distinct words on one value")
        << QByteArray("a\nb\nc\nd") << QList<int>{1, 1, 1, 2} << 1 << 1;
    // Value 2 is reached by c, d and d, so it is shared despite the repeat, and so is value 1 by a
    // and b.
    QTest::newRow("two shared values")
        << QByteArray("a\nb\nc\nd\nd") << QList<int>{1, 1, 2, 2, 2} << 2 << 2;
    // Value 8 belongs to y alone and only collides; value 7 belongs to x and z and is shared. This
    // row sets the two counts apart.
    QTest::newRow("repeated word beside a shared value")
        << QByteArray("x\ny\ny\nz") << QList<int>{7, 8, 8, 7} << 2 << 1;
    QTest::newRow("all different") << QByteArray("a\nb\nc") << QList<int>{1, 2, 3} << 0 << 0;
}

void TestCli::sharedByDistinctWords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(int, colliding);
    QFETCH(int, shared);

    WordList words;
    // The result counts the fields between line feeds, empty ones included, while the list itself
    // holds the words.
    const std::int64_t fields = words.assign(bytes.toStdString());
    HashLists lists;
    for (const int h : hashes) {
        lists.hashes.push_back(h);
        // The time list gets one entry for each hash, so that the two lists stay the same length.
        lists.times.push_back(0.0f);
    }
    const FileSummary file = summarise(QStringLiteral("f"), fields, words, lists.hashes);
    // The function chosen here only supplies a code and a name; the hashes are the row's own and
    // need not be what that function would give.
    const FunctionResults r = analyse(cli::chooseFunctions("1")->front(), words, file, lists);
    QCOMPARE(r.coll.colliding, colliding);
    QCOMPARE(r.sharedByDistinct, std::int64_t{shared});
}

// The text format in full, with the call times given so that the Timing
// page is known too: 2 microseconds per call, 7 words, 8 bytes.
void TestCli::textIsTheWindowsPages() {
    WordList words;
    const std::int64_t fields = words.assign(kCollisionBytes.toStdString());
    // The seven times add up to 14 microseconds: 14 / 7 = 2.00 per word, 14 / 8 = 1.75 per byte,
    // and 2.00 microseconds are the 2000.0 nanoseconds in the last block.
    const HashLists lists{{5, 7, 5, 9, 5, 7, 11}, std::vector<float>(7, 2.0f)};
    const FileSummary file =
        summarise(QStringLiteral("collisions.txt"), fields, words, lists.hashes);
    FunctionResults r = analyse(cli::chooseFunctions("additive")->front(), words, file, lists);
    // Set by hand, so that the last line of the text is a known value too.
    r.throughputMBs = 250.0;

    // The hashes add up to 49, so the mean is 7, and the squared distances add up to 32, so the
    // deviation is sqrt(32 / 7). The values 9 and 11 occur once and are unique; 5 and 7 repeat and
    // collide. Each repeat is the same word again, which leaves no value shared by distinct words.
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
    // Compared as one QString, so blank lines, headings and the order of the blocks are checked
    // along with the values.
    QCOMPARE(QString::fromStdString(fileText(file) + functionText(r)),
             QString::fromStdString(expected));
}

void TestCli::nonFiniteNumbersInJson_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes");
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<bool>("ratioIsNull");

    // A mean of zero makes the coefficient of variation 0/0 or x/0; with a
    // single distinct word there is no expectation to compare with.
    QTest::newRow("one word hashing to 0") << QByteArray("a") << QList<int>{0} << "+/- nan" << true;
    // Two distinct words do have an expectation, although a tiny one. Nothing is shared, so the
    // ratio is 0 and a real number, unlike in the row above.
    QTest::newRow("-1 and 1") << QByteArray("a\nb") << QList<int>{-1, 1} << "+/- inf" << false;
}

// JSON has no such numbers: the raw values are null, the texts stay as the
// window shows them.
void TestCli::nonFiniteNumbersInJson() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(QString, coefficient);
    QFETCH(bool, ratioIsNull);

    WordList words;
    const std::int64_t fields = words.assign(bytes.toStdString());
    HashLists lists;
    for (const int h : hashes) {
        lists.hashes.push_back(h);
        lists.times.push_back(1.0f);
    }
    const FileSummary file = summarise(QStringLiteral("f"), fields, words, lists.hashes);
    const std::vector<FunctionResults> results{
        analyse(cli::chooseFunctions("1")->front(), words, file, lists)};

    QJsonParseError error{};
    // The parser refuses a bare nan or inf, so a number written that way would show up as a parse
    // error here.
    const QJsonDocument doc = QJsonDocument::fromJson(jsonDocument(file, results), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject r = doc.object()["results"].toArray().at(0).toObject();
    QCOMPARE(r["statistics"].toObject()["Coefficient of Variation"].toString(), coefficient);
    QVERIFY(r["values"].toObject()["coefficient_of_variation"].isNull());
    // The ratio is null when the expectation is zero, as there is then nothing to divide by.
    QCOMPARE(r["collisions_between_distinct_words"].toObject()["ratio"].isNull(), ratioIsNull);
    // The expectation itself stays a number even when it is 0.
    QVERIFY(r["collisions_between_distinct_words"].toObject()["expected"].isDouble());
}

void TestCli::distinctWords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("hashes"); // equal words get equal hashes, as under any function
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QList<int>>("firstOccurrences"); // empty when no word repeats

    QByteArray cycle;
    QList<int> zeros;
    // The words w0 to w19 twice over, all with hash 0. The hash is then no help, and the words
    // have to be told apart by their bytes alone.
    for (int i = 0; i < 40; ++i) {
        cycle += "w" + QByteArray::number(i % 20) + "\n";
        zeros << 0;
    }
    QList<int> firstTwenty;
    // The first twenty entries are the first occurrences; entries 20 to 39 repeat them.
    for (int i = 0; i < 20; ++i) {
        firstTwenty << i;
    }

    QTest::newRow("no word") << QByteArray() << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("all different")
        << QByteArray("a\nb\nc") << QList<int>{1, 2, 3} << 3 << QList<int>{};
    // The words a, b and c first appear at positions 0, 1 and 4; positions count from 0 in list
    // order.
    QTest::newRow("repeats, each its own hash")
        << QByteArray("a\nb\na\nb\nc") << QList<int>{1, 2, 1, 2, 3} << 3 << QList<int>{0, 1, 4};
    QTest::newRow("one hash for different words")
        << QByteArray("a\nb\na\nc") << QList<int>{9, 9, 9, 9} << 3 << QList<int>{0, 1, 3};
    // All four share one hash, and "a" is a prefix of "ab" as "ab" is of "abc". Equality must
    // therefore take the length into account, not just the bytes up to the shorter end.
    QTest::newRow("a word, its prefix, a longer one")
        << QByteArray("ab\na\nab\nabc") << QList<int>{1, 1, 1, 1} << 3 << QList<int>{0, 1, 3};
    // In hash order the word a (-7, position 1) would come before b (2, position 0). The positions
    // must come back ascending all the same.
    QTest::newRow("first occurrences in list order, not hash order")
        << QByteArray("b\na\nb\na") << QList<int>{2, -7, 2, -7} << 2 << QList<int>{0, 1};
    QTest::newRow("opposite signs of one hash are different values")
        << QByteArray("x\ny") << QList<int>{5, -5} << 2 << QList<int>{};
    QTest::newRow("40 words on one hash, 20 distinct") << cycle << zeros << 20 << firstTwenty;
}

void TestCli::distinctWords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, hashes);
    QFETCH(int, distinct);
    QFETCH(QList<int>, firstOccurrences);

    WordList words;
    const std::int64_t fields = words.assign(bytes.toStdString());
    // Guards the row itself: the hashes belong to the words by position, so there must be as many
    // of one as of the other.
    QCOMPARE(qsizetype(words.size()), hashes.size());
    const std::vector<std::int32_t> list(hashes.begin(), hashes.end());
    const FileSummary file = summarise(QStringLiteral("f"), fields, words, list);
    QCOMPARE(file.words, words.size());
    QCOMPARE(file.distinctWords, std::size_t(distinct));
    // Without any repeat the list stays empty, which means that every word is its own first
    // occurrence. Code that reads it has to treat that case apart from a list of no words.
    QCOMPARE(file.firstOccurrences,
             std::vector<std::size_t>(firstOccurrences.begin(), firstOccurrences.end()));
}

void TestCli::windowTexts_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QStringList>("fileFacts"); // fields, words, bytes, distinct words
    QTest::addColumn<QStringList>("statistics");
    QTest::addColumn<QStringList>("collisions");
    QTest::addColumn<int>("shared");

    // Six words of one byte and one of two bytes make the 8 bytes; the last of the 8 fields is the
    // empty one after the final line feed.
    const QStringList collisionFacts{"8", "7", "8", "4"};
    const QStringList collisionStats{"5", "11", "7.00", "7.00", "+/- 2.13809", "+/- .30544"};
    const QStringList collisionColl{"2", "2", "5 @ 3", "7 @ 2", "1 per 2 words", "5"};
    const QStringList anagramFacts{"3", "3", "6", "2"};
    const QStringList anagramStats{"197", "197", "197.00", "197.00", "+/- .00", "+/- .00"};
    // All three words hash to 197, so no value is unique and one collides. With a single colliding
    // value, the most and the least frequent are the same.
    const QStringList anagramColl{"0", "1", "197 @ 3", "197 @ 3", "1 per 1 words", "4"};

    // An empty function column leaves out -f altogether, and the checks still expect Additive with
    // code 1: that is the tool's default.
    QTest::newRow("text, collision example, default function")
        << "text"
        << "collisions.txt"
        << "" << collisionFacts << collisionStats << collisionColl << 0;
    QTest::newRow("json, collision example, code 1")
        << "json"
        << "collisions.txt"
        << "1" << collisionFacts << collisionStats << collisionColl << 0;
    QTest::newRow("text, anagrams, upper-case name")
        << "text"
        << "anagrams.txt"
        << "ADDITIVE" << anagramFacts << anagramStats << anagramColl << 1;
    QTest::newRow("json, anagrams")
        << "json"
        << "anagrams.txt"
        << "additive" << anagramFacts << anagramStats << anagramColl << 1;
}

// Reads either format into the same map from label to text and the same list of facts, so that the
// comparisons at the end hold for both.
void TestCli::windowTexts() {
    QFETCH(QString, format);
    QFETCH(QString, file);
    QFETCH(QString, function);
    QFETCH(QStringList, fileFacts);
    QFETCH(QStringList, statistics);
    QFETCH(QStringList, collisions);
    QFETCH(int, shared);

    QStringList arguments{"--format", format, dir_.filePath(file)};
    if (!function.isEmpty()) {
        // The option follows the file name here, so the tool must accept options on either side of
        // it.
        arguments << "-f" << function;
    }
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    std::map<QString, QString> texts; // label -> text, as the window shows it
    QStringList facts;
    QString name;
    int code = 0;
    if (format == "text") {
        texts = textFields(run.out);
        QCOMPARE(texts["File name"], file);
        const QString count = texts["Number of words read"];
        QVERIFY(count.endsWith(" words"));
        // " words" is six characters long; what remains is the count alone, to be compared like
        // the other three facts.
        facts << count.chopped(6) << texts["Words"] << texts["Bytes in words"]
              << texts["Distinct words"];
        const QString header = texts["Function"];
        // The header reads "Additive (code 1)". The name is the part before the first blank, which
        // works because the name contains none; the code is what follows "(code ", less the
        // closing bracket.
        name = header.section(' ', 0, 0);
        code = header.section("(code ", 1).chopped(1).toInt();
        QCOMPARE(texts["Hash values shared by distinct words"].toInt(), shared);
        // The headings come in the window's page order.
        const int stat = run.out.indexOf("\nSTATISTICS TEST RESULTS\n");
        const int coll = run.out.indexOf("\nCOLLISION TEST RESULTS\n");
        const int time = run.out.indexOf("\nTIMING TEST RESULTS\n");
        // Each heading is searched with a line feed on both sides, so it must be a line of its
        // own. A missing one gives -1 and breaks the chain of comparisons.
        QVERIFY(stat > 0 && stat < coll && coll < time);
    } else {
        QJsonParseError error{};
        const QJsonObject doc = QJsonDocument::fromJson(run.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc["file"].toString(), file);
        for (const char* key : {"fields", "words", "bytes", "distinct_words"}) {
            // A missing key becomes -1, which no expected count equals.
            facts << QString::number(doc[key].toInteger(-1));
        }
        const QJsonArray results = doc["results"].toArray();
        QCOMPARE(results.size(), 1);
        const QJsonObject r = results.at(0).toObject();
        name = r["function"].toString();
        code = r["code"].toInt();
        for (const char* page : {"statistics", "collisions", "timing"}) {
            const QJsonObject fields = r[page].toObject();
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                // The page values must be JSON strings: as a number, "7.00" would come back as 7
                // and no longer be the window's text.
                QVERIFY(it.value().isString());
                texts[it.key()] = it.value().toString();
            }
        }
        // The default -1 matters because 0 is a valid answer: an absent entry must not pass for
        // "none shared".
        QCOMPARE(r["collisions_between_distinct_words"].toObject()["observed"].toInt(-1), shared);
        QVERIFY(r["throughput_mb_s"].toDouble() > 0);
        QCOMPARE(r["values"].toObject()["timed_words"].toInt(), fileFacts[1].toInt());
    }

    QCOMPARE(facts, fileFacts);
    QCOMPARE(name, QString("Additive"));
    QCOMPARE(code, 1);
    for (std::size_t i = 0; i < kStatLabels.size(); ++i) {
        // The labels and the expected texts are paired by position. A label missing from the
        // output reads as an empty text, which differs from every text expected here.
        QCOMPARE(texts[kStatLabels[i]], statistics[int(i)]);
    }
    for (std::size_t i = 0; i < kCollLabels.size(); ++i) {
        QCOMPARE(texts[kCollLabels[i]], collisions[int(i)]);
    }
    // Measured times are not known answers, but every Timing field is there.
    for (const char* label : kTimeLabels) {
        // Looks the label up with count(), because operator[] would insert a missing one and hide
        // its absence.
        QVERIFY2(texts.count(label) == 1, label);
    }
}

// The CSV holds raw numbers where the pages hold formatted texts: the mean is 7 and not 7.00, and
// the deviation has all its digits.
void TestCli::csvValues_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");

    // The collision example under Additive, as raw numbers.
    QTest::newRow("file") << "file"
                          << "collisions.txt";
    QTest::newRow("function") << "function"
                              << "Additive";
    QTest::newRow("code") << "code"
                          << "1";
    QTest::newRow("words") << "words"
                           << "7";
    QTest::newRow("bytes") << "bytes"
                           << "8";
    QTest::newRow("distinct words") << "distinct_words"
                                    << "4";
    QTest::newRow("minimum") << "minimum_hash"
                             << "5";
    QTest::newRow("maximum") << "maximum_hash"
                             << "11";
    QTest::newRow("mean") << "mean"
                          << "7";
    QTest::newRow("median") << "median"
                            << "7";
    QTest::newRow("deviation, sqrt(32/7)") << "standard_deviation"
                                           << "2.138089935299395";
    // The four different values are 5, 7, 9 and 11, the two unique and the two colliding ones
    // together.
    QTest::newRow("distinct hashes") << "distinct_hashes"
                                     << "4";
    QTest::newRow("unique") << "unique_hashes"
                            << "2";
    QTest::newRow("colliding") << "colliding_hashes"
                               << "2";
    QTest::newRow("most frequent hash") << "most_frequent_hash"
                                        << "5";
    QTest::newRow("most frequent count") << "most_frequent_count"
                                         << "3";
    // The least frequent value is sought among those that repeat. 9 and 11 occur once and are left
    // out, so it is 7, which occurs twice.
    QTest::newRow("least frequent hash") << "least_frequent_hash"
                                         << "7";
    QTest::newRow("least frequent count") << "least_frequent_count"
                                          << "2";
    QTest::newRow("collision rate") << "collision_rate"
                                    << "2";
    QTest::newRow("chi-squared") << "chi_squared"
                                 << "5";
    QTest::newRow("timed words") << "timed_words"
                                 << "7";
    QTest::newRow("timed bytes") << "timed_bytes"
                                 << "8";
    QTest::newRow("shared by distinct words") << "shared_by_distinct_words"
                                              << "0";
    QTest::newRow("expected for four words") << "expected_shared"
                                             << "1.396983861489537e-09";
    // None observed against an expectation above zero gives 0, not an empty cell.
    QTest::newRow("ratio") << "shared_ratio"
                           << "0";
}

void TestCli::csvValues() {
    QFETCH(QString, column);
    QFETCH(QString, value);

    const ToolRun run = runTool({"--format", "csv", fixture("collisions.txt")});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 3); // header, one row, the final line feed
    QCOMPARE(lines[2], QByteArray());
    // Splitting at every comma is enough for this file, since none of its cells contains one. The
    // fixture with a comma in its name would need a real CSV reader.
    const QList<QByteArray> header = lines[0].split(',');
    const QList<QByteArray> row = lines[1].split(',');
    QCOMPARE(row.size(), header.size());
    // The cell is found by its column name, so the order of the columns may change without
    // breaking these rows.
    const qsizetype at = header.indexOf(column.toLatin1());
    QVERIFY2(at >= 0, qPrintable(column));
    QCOMPARE(QString::fromLatin1(row[at]), value);
}

void TestCli::hashesListing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("headers"); // one per function block, empty for one function

    // A list with one empty header stands for a single block that has no heading line.
    QTest::newRow("one function") << QStringList{"--hashes"} << QStringList{""};
    QTest::newRow("built-in by code") << QStringList{"--hashes", "-f", "0"} << QStringList{""};
    QStringList all;
    // Taken from the registry, so a function added there is expected in the listing without a
    // change here.
    for (const HashFunctionInfo& row : hashFunctions()) {
        all << QString("# %1 (code %2)").arg(row.name).arg(row.code);
    }
    QTest::newRow("all functions") << QStringList{"--hashes", "--function=all"} << all;
}

void TestCli::hashesListing() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, headers);

    // The file path is appended to the fetched list itself. The later contains("0") compares whole
    // entries, so a 0 somewhere inside the path does not count.
    const ToolRun run = runTool(arguments << fixture("collisions.txt"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    WordList words;
    words.assign(kCollisionBytes.toStdString());
    QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends with a line feed
    // A block has one line for each word, plus a heading when there are several blocks: 7 lines
    // for one function, 8 for each of many.
    const qsizetype perBlock = qsizetype(words.size()) + (headers.size() > 1 ? 1 : 0);
    QCOMPARE(lines.size(), perBlock * headers.size());

    for (qsizetype b = 0; b < headers.size(); ++b) {
        qsizetype at = b * perBlock;
        std::int32_t code = arguments.contains("0") ? 0 : 1;
        if (headers.size() > 1) {
            // Reading the heading also moves on to the block's first word line.
            QCOMPARE(QString::fromLatin1(lines[at++]), headers[b]);
            code = hashFunctions()[std::size_t(b)].code;
        }
        for (std::size_t i = 0; i < words.size(); ++i, ++at) {
            const QList<QByteArray> cells = lines[at].split('\t');
            QCOMPARE(cells.size(), 3);
            QCOMPARE(cells[0].toULongLong(), qulonglong(i));
            // The cells are the word's index, its hash and its time in microseconds. The hash must
            // equal what the function gives when called directly on the same word.
            QCOMPARE(cells[1].toInt(), hashFunctionFor(code)(words[i]));
            bool isNumber = false;
            const double micros = cells[2].toDouble(&isNumber);
            QVERIFY(isNumber && std::isfinite(micros) && micros >= 0);
            // Times must be written out in plain decimals; a very short one must not turn into a
            // form like 1e-05.
            QVERIFY2(!cells[2].contains('e'), cells[2].constData());
        }
    }
    // The loop above checks the tool against the library's own function, and a fault in that
    // function would pass. These fixed hashes are worked out by hand: length plus byte sum, such
    // as 2 + 4 + 5 = 11 for the last word.
    if (headers.size() == 1 && !arguments.contains("0")) {
        QByteArray additive;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            additive += lines[i].split('\t')[1] + ' ';
        }
        QCOMPARE(additive, QByteArray("5 7 5 9 5 7 11 "));
    }
}

void TestCli::allFunctions() {
    const auto table = hashFunctions();

    const ToolRun text = runTool({"-f", "all", fixture("collisions.txt")});
    QCOMPARE(text.exitCode, 0);
    QStringList blocks;
    QStringList tableRows;
    // Set once the COMPARISON heading has been seen; from there on every line that is not blank
    // belongs to the table, so nothing may follow it.
    bool inTable = false;
    for (const QByteArray& line : text.out.split('\n')) {
        if (line.startsWith("Function:  ")) {
            // "Function:  " is 11 characters long, and the rest is the name with its code.
            blocks << QString::fromLatin1(line.mid(11));
        } else if (line == "COMPARISON") {
            inTable = true;
        } else if (inTable && !line.isEmpty()) {
            tableRows << QString::fromLatin1(line);
        }
    }
    QStringList expectedBlocks;
    for (const HashFunctionInfo& row : table) {
        expectedBlocks << QString("%1 (code %2)").arg(row.name).arg(row.code);
    }
    QCOMPARE(blocks, expectedBlocks);

    // A header and one row per function, in registry order.
    QCOMPARE(tableRows.size(), int(table.size()) + 1);
    QCOMPARE(
        tableRows[0].simplified(),
        QString("Function Unique Colliding Observed Expected Ratio Most Chi-squared ns/word MB/s"));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // simplified() reduces the padding between columns to single blanks, so the widths are
        // free to change. The count of ten holds as long as no function name contains a blank; the
        // names use hyphens.
        const QStringList cells = tableRows[int(i) + 1].simplified().split(' ');
        QCOMPARE(cells.size(), 10);
        QCOMPARE(cells[0], QString::fromLatin1(table[i].name));
    }
    // Additive: 2 unique, 2 colliding, none shared by distinct words, the
    // most frequent value 3 times, chi-squared 5.
    const QStringList additive = tableRows[1].simplified().split(' ');
    // Cell 4, the expectation, and the last two, which are measured speeds, are not compared with
    // fixed values.
    QCOMPARE(additive.mid(1, 3), (QStringList{"2", "2", "0"}));
    QCOMPARE(additive[5], QString("0.00"));
    QCOMPARE(additive.mid(6, 2), (QStringList{"3", "5"}));

    const ToolRun json = runTool({"-f", "all", "--format", "json", fixture("collisions.txt")});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out).object()["results"].toArray();
    QCOMPARE(results.size(), int(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        QCOMPARE(results.at(int(i)).toObject()["code"].toInt(), table[i].code);
    }

    const ToolRun csv = runTool({"-f", "all", "--format", "csv", fixture("collisions.txt")});
    QCOMPARE(csv.exitCode, 0);
    // One line feed for the header and one for each function's row.
    QCOMPARE(csv.out.count('\n'), qsizetype(table.size()) + 1);
}

void TestCli::noWord_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");

    QTest::newRow("blank lines, text") << "blank-lines.txt"
                                       << "text";
    QTest::newRow("blank lines, json") << "blank-lines.txt"
                                       << "json";
    QTest::newRow("blank lines, csv") << "blank-lines.txt"
                                      << "csv";
    QTest::newRow("empty file, text") << "empty.txt"
                                      << "text";
    QTest::newRow("empty file, json") << "empty.txt"
                                      << "json";
}

// The window runs no test on an empty word list; the tool reports the file
// and nothing else, and that is no failure.
void TestCli::noWord() {
    // The test asks for all functions, the case in which a comparison table would otherwise
    // appear, so its absence really says something.
    QFETCH(QString, file);
    QFETCH(QString, format);

    const ToolRun run = runTool({"--format", format, "-f", "all", dir_.filePath(file)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    if (format == "text") {
        const auto fields = textFields(run.out);
        // at() throws when the label is missing, where operator[] would give an empty text.
        QCOMPARE(fields.at("Words"), QString("0"));
        QVERIFY(run.out.contains("No word to hash"));
        QVERIFY(!run.out.contains("STATISTICS"));
        QVERIFY(!run.out.contains("COMPARISON"));
    } else if (format == "json") {
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(doc["words"].toInt(-1), 0);
        QCOMPARE(doc["results"].toArray().size(), 0);
        // A file of no byte has no field or one empty field, as the loader counts.
        const int fields = doc["fields"].toInt(-1);
        // Two line feeds separate three empty fields, none of which is a word.
        if (file == "blank-lines.txt") {
            QCOMPARE(fields, 3);
        } else {
            QVERIFY(fields == 0 || fields == 1);
        }
    } else {
        // The header is written even without rows, so that a program reading the file still finds
        // its columns.
        QCOMPARE(run.out.count('\n'), 1); // the header alone
    }
}

// Three results are told apart: 0 for success, a file without words included, 1 for a file that
// cannot be read, and 2 for a command line that is wrong.
void TestCli::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("errorHas"); // pieces of the one stderr line

    const QString missing = fixture("no-such-file.txt");
    const QString folder = fixture("folder");
    const QString words = fixture("collisions.txt");

    QTest::newRow("success") << QStringList{words} << 0 << QStringList{};
    QTest::newRow("any bytes") << QStringList{"-f", "all", fixture("binary.bin")} << 0
                               << QStringList{};
    QTest::newRow("commas and quotes in the name, csv")
        << QStringList{"--format", "csv", fixture("name,with \"quotes\".txt")} << 0
        << QStringList{};
    QTest::newRow("help") << QStringList{"--help"} << 0 << QStringList{};
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringList{};
    // The reason is compared with the system's own text for the error, so the test does not depend
    // on its wording or language.
    QTest::newRow("missing file") << QStringList{missing} << 1
                                  << QStringList{"cannot read", missing,
                                                 QString::fromLocal8Bit(std::strerror(ENOENT))};
    // Even with a valid option before it, a directory has to be reported with its own reason and
    // must not count as an empty file.
    QTest::newRow("directory") << QStringList{"-f", "all", folder} << 1
                               << QStringList{"cannot read", folder,
                                              QString::fromLocal8Bit(std::strerror(EISDIR))};
    QTest::newRow("unknown function")
        << QStringList{"-f", "sha256", words} << 2 << QStringList{"unknown function", "sha256"};
    QTest::newRow("unknown format")
        << QStringList{"--format", "xml", words} << 2 << QStringList{"unknown format", "xml"};
    QTest::newRow("bad option") << QStringList{"--bogus", words} << 2 << QStringList{"bogus"};
    // The option is the last argument and its value is absent, which is a usage error and does not
    // fall back to the default function.
    QTest::newRow("function without its value")
        << QStringList{"--function"} << 2 << QStringList{"function"};
    QTest::newRow("no file") << QStringList{} << 2 << QStringList{"no word file"};
    QTest::newRow("no file, options only")
        << QStringList{"-f", "murmur"} << 2 << QStringList{"no word file"};
    QTest::newRow("two files") << QStringList{words, words} << 2 << QStringList{"one word file"};
}

void TestCli::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, errorHas);

    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, status);
    if (status == 0) {
        QCOMPARE(run.err, QByteArray()); // not a terminal: no progress line either
        QVERIFY(!run.out.isEmpty());
        if (arguments.contains("--version")) {
            QCOMPARE(run.out, QByteArray("hashdemo-cli " HASHDEMO_VERSION "\n"));
        }
        if (arguments.contains("--help")) {
            for (const char* option : {"--function", "--format", "--hashes", "FILE"}) {
                QVERIFY2(run.out.contains(option), option);
            }
        }
        if (arguments.contains("csv")) {
            // The name is enclosed in quotes and each quote inside it is doubled, as CSV readers
            // expect. The line feed in front makes sure the name begins the row.
            QVERIFY(run.out.contains("\n\"name,with \"\"quotes\"\".txt\",Additive,1,"));
        }
        return;
    }
    // On failure nothing goes to standard output, so a program that reads it never gets half a
    // result.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("hashdemo-cli: "), run.err.constData());
    // One line feed, and at the end: the error is a single line, without a usage text after it.
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    const QString line = QString::fromLocal8Bit(run.err);
    for (const QString& piece : errorHas) {
        QVERIFY2(line.contains(piece), qPrintable(line + " lacks " + piece));
    }
}

void TestCli::windowAndToolAgree_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");

    QTest::newRow("collision example, Additive") << "collisions.txt" << 1;
    QTest::newRow("anagrams, Murmur") << "anagrams.txt" << 8;
    QTest::newRow("any bytes, Orvane") << "binary.bin" << 10;
    QTest::newRow("20000 words, Fowler-Noll-Vo") << "many.txt" << 7;
    QTest::newRow("20000 words, One-at-a-Time") << "many.txt" << 3;
}

// The window runs as a user runs it (choose the function, load, wait for
// "Run Test", click); the tool loads and hashes the same file on its own.
// Statistics and collisions must match text for text. Times are measured
// anew by each, so the tool's Timing texts are checked on the window's own
// time list: the same numbers must give the same texts.
void TestCli::windowAndToolAgree() {
    QFETCH(QString, file);
    QFETCH(int, code);
    const QString path = dir_.filePath(file);

    int beeps = 0;
    QStringList messages;
    wind_demo::Seams seams;
    // The file dialog would wait for a user, so the path is handed over directly. The lambdas
    // refer to locals declared before the window, which are therefore still there when it is
    // destroyed.
    seams.chooseFile = [&](QWidget*) { return path; };
    seams.beep = [&] { ++beeps; };
    seams.showMessage = [&](QWidget*, const QString& text) { messages << text; };
    // Does nothing, so the window cannot end the application that this test runs in.
    seams.requestQuit = [](int) {};
    WindowProbe window(seams);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* popup = window.find<QComboBox>("pop_hash");
    // The entry is found by its code, not by its place in the list. The variant is made as an
    // int32 on purpose, and -1 means there is no such entry.
    const int row = popup->findData(QVariant::fromValue<std::int32_t>(code));
    QVERIFY(row >= 0);
    popup->setCurrentIndex(row);
    window.find<QPushButton>("btn_file")->click();
    auto* run = window.find<QPushButton>("btn_demo");
    // The button is not expected to be ready when the click on the file button returns. This macro
    // keeps the event loop running while it waits, which a plain sleep would not.
    QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 5000);
    run->click();
    // The comparison follows the click at once: the run must be over when click() returns, and
    // must have beeped exactly once.
    QCOMPARE(beeps, 1);
    QCOMPARE(messages, QStringList());

    // The fields of one page share a name and differ by their index, which follows the order of
    // the page's texts.
    const auto shown = [&](const char* name, int count) {
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            texts << window.find<QLabel>(name, i)->text();
        }
        return texts;
    };
    const QStringList windowStat = shown("fld_stat", 6);
    const QStringList windowColl = shown("fld_coll", 6);
    const QStringList windowTime = shown("fld_time", 3);

    WordList words;
    const LoadResult loaded = loadWordFile(path, words);
    QVERIFY(loaded.ok);
    // Kept as a copy, because the list that front() refers to ends with this statement.
    const FunctionChoice function = cli::chooseFunctions(QString::number(code))->front();
    const HashLists own = hashWords(words, code);
    const FileSummary summary =
        summarise(QFileInfo(path).fileName(), loaded.fields, words, own.hashes);
    // If the hashes differ, no comparison below can mean anything, so they are checked first, word
    // by word.
    QVERIFY(own.hashes == window.hashList());

    const FunctionResults tool = analyse(function, words, summary, own);
    QCOMPARE(qStrings(tool.statTexts), windowStat);
    QCOMPARE(qStrings(tool.collTexts), windowColl);
    // The window's times go through the tool's code, which leaves the formatting as the only thing
    // that could differ.
    const FunctionResults onWindowTimes =
        analyse(function, words, summary, HashLists{window.hashList(), window.timeList()});
    QCOMPARE(qStrings(onWindowTimes.timeTexts), windowTime);

    // The file report: the window's label, line for line.
    const QStringList report = QString::fromStdString(fileText(summary)).split('\n');
    const QStringList label =
        window.find<QLabel>("lbl_demo", layout::kFileInfoLabel)->text().split('\n');
    // The first two lines are the file name and the number of words read. The lines after those in
    // the report are not compared with the window.
    QCOMPARE(report.mid(0, 2), label.mid(0, 2));

    // And the executable itself.
    const ToolRun process = runTool({"--format", "json", "-f", QString::number(code), path});
    QCOMPARE(process.exitCode, 0);
    const QJsonObject result =
        QJsonDocument::fromJson(process.out).object()["results"].toArray().at(0).toObject();
    // The timing page is left out here, since this process measured times of its own.
    QCOMPARE(jsonTexts(result["statistics"].toObject(), kStatLabels), windowStat);
    QCOMPARE(jsonTexts(result["collisions"].toObject(), kCollLabels), windowColl);
    QCOMPARE(result["function"].toString(), popup->currentText());
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
