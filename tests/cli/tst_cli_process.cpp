// The batch tool as a process: the window's texts in every format on files
// whose hashes are known, the raw CSV values, the --hashes listing, every
// function at once, files without a word, and the exit status and the one
// error line of every kind of failure. Each command line runs once.
//
// Under "Additive" a word hashes to its length plus its byte sum
// (tests/support/test_support.h): the collision file gives 5, 7, 5, 9, 5, 7,
// 11, and the anagrams "ab" and "ba" both 197.

#include "cli/batch_run.h"
#include "tests/support/tool_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include <unistd.h>

using namespace hashdemo;
using namespace hashdemo::cli;
using hashdemo::test::ToolRun;

namespace {

// "label:  text" lines of the text format, keyed by label. A label that
// occurs in several blocks keeps its first text.
std::map<QString, QString> textFields(const QByteArray& out) {
    // A line counts only when text precedes the separator: indexOf gives -1 for headings and blank
    // lines, and 0 for a line without a label. The split is at the first colon with two spaces, so
    // "Function:  Additive (code 1)" becomes the key "Function" with the text "Additive (code 1)".
    std::map<QString, QString> fields;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype colon = line.indexOf(":  ");
        if (colon > 0) {
            // emplace leaves an existing key alone, which is what keeps the first text; assigning
            // through operator[] would let a later block replace it. The 3 skips the colon and its
            // two spaces.
            fields.emplace(QString::fromUtf8(line.left(colon)),
                           QString::fromUtf8(line.mid(colon + 3)));
        }
    }
    return fields;
}

} // namespace

// Each slot with a _data partner runs once per row of it. initTestCase writes the shared fixture
// files first, and the data functions only build paths and expected values from them. Apart from
// options(), the tests get their process results through the tool member and compare stdout,
// stderr and the exit code.
class TestCliProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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
    void options_data();
    void options();

private:
    // Only builds the path and creates nothing, so it also serves for names that must not exist,
    // such as no-such-file.txt and page.html.
    QString fixture(const char* name) const { return dir_.path(name); }

    test::FixtureDir dir_;
    // Called with an argument list, it hands back the finished run by reference. csvValues asks
    // for the same command line on every row; options() goes past this member and calls
    // test::runTool itself.
    test::ToolRuns tool;
};

// Qt Test calls this before the first test and before any data function. A QVERIFY that fails here
// stops the whole class, so no later test has to check that its fixture exists.
void TestCliProcess::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(dir_.write("collisions.txt", test::kAdditiveCollisions));
    QVERIFY(dir_.write("anagrams.txt", test::kAnagramBytes));
    QVERIFY(dir_.write("blank-lines.txt", "\n\n"));
    QVERIFY(dir_.write("empty.txt", ""));
    QVERIFY(dir_.write("binary.bin", test::kBinaryBytes));
    // A comma and double quotes in the name force the CSV writer to quote the field; exitStatus
    // looks for the quoted form.
    QVERIFY(dir_.write("name,with \"quotes\".txt", "x\n"));
    QVERIFY(dir_.mkdir("folder"));
    // A word file under three names: itself, a hard link, a symbolic link.
    QVERIFY(dir_.write("own.txt", test::kAnagramBytes));
    // The hard link is a second name for the same file, with no path that leads back to own.txt.
    // Comparing or resolving paths cannot show that the two are one file, which is why options()
    // has a row for it beside the symbolic link's.
    QVERIFY(::link(QFile::encodeName(fixture("own.txt")).constData(),
                   QFile::encodeName(fixture("own-hard.txt")).constData()) == 0);
    QVERIFY(QFile::link(fixture("own.txt"), fixture("own-soft.txt")));
}

// Both formats are held to the same expected lists, so a figure that differs between text and JSON
// fails one of the rows. The statistics and collision texts must stand in the order of kStatLabels
// and kCollLabels, since windowTexts pairs them by index.
void TestCliProcess::windowTexts_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QStringList>("fileFacts"); // fields, words, bytes, distinct words
    QTest::addColumn<QStringList>("statistics");
    QTest::addColumn<QStringList>("collisions");
    QTest::addColumn<int>("shared");

    // Eight fields but seven words: an empty field is counted as a field and not as a word. Four
    // distinct words give the four distinct values 5, 7, 9 and 11, so every repeated hash comes
    // from a repeated word and the shared count in these rows is 0.
    const QStringList collisionFacts{"8", "7", "8", "4"};
    // The seven hashes add up to 49, so the mean is 7. Their squared distances from it, 4, 0, 4,
    // 4, 4, 0 and 16, add up to 32, and sqrt(32/7) is 2.13809; divided by the mean that is .30544,
    // written without a leading zero.
    const QStringList collisionStats{"5", "11", "7.00", "7.00", "+/- 2.13809", "+/- .30544"};
    // Values 9 and 11 occur once and are the two unique ones; 5 and 7 repeat and are the two
    // colliding ones. The least frequent entry is 7 @ 2 and not 9 @ 1, because only colliding
    // values compete for it. Chi-squared agrees with the sum of (count - 1) squared: 2*2 + 1*1 =
    // 5.
    const QStringList collisionColl{"2", "2", "5 @ 3", "7 @ 2", "1 per 2 words", "5"};
    const QStringList anagramFacts{"3", "3", "6", "2"};
    const QStringList anagramStats{"197", "197", "197.00", "197.00", "+/- .00", "+/- .00"};
    // One value, 197, holds all three words, so nothing is unique and the most and least frequent
    // entries are the same. The chi-squared is (3 - 1) squared, 4. The file has two distinct words
    // under that value, hence the shared count of 1 in these rows.
    const QStringList anagramColl{"0", "1", "197 @ 3", "197 @ 3", "1 per 1 words", "4"};

    // The empty function name makes windowTexts leave out -f, so this row also fixes Additive as
    // the default. The other rows choose it by code, by upper-case name and by lower-case name.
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

void TestCliProcess::windowTexts() {
    QFETCH(QString, format);
    QFETCH(QString, file);
    QFETCH(QString, function);
    QFETCH(QStringList, fileFacts);
    QFETCH(QStringList, statistics);
    QFETCH(QStringList, collisions);
    QFETCH(int, shared);

    QStringList arguments{"--format", format, dir_.path(file)};
    if (!function.isEmpty()) {
        arguments << "-f" << function;
    }
    const ToolRun& run = tool(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    // Both branches fill this one map, so the label checks at the end serve text and JSON alike.
    // Reading a missing label with operator[] yields an empty string, which then fails its
    // comparison.
    std::map<QString, QString> texts; // label -> text, as the window shows it
    QStringList facts;
    QString name;
    int code = 0;
    if (format == "text") {
        texts = textFields(run.out);
        // The tool is given a full path but must report the bare file name.
        QCOMPARE(texts["File name"], file);
        const QString count = texts["Number of words read"];
        // This check also guards the next step: chopped(6) takes off " words", turning "8 words"
        // into "8", and needs at least six characters to be there.
        QVERIFY(count.endsWith(" words"));
        facts << count.chopped(6) << texts["Words"] << texts["Bytes in words"]
              << texts["Distinct words"];
        const QString header = texts["Function"];
        // From "Additive (code 1)" the part before the first space is the name; what follows
        // "(code " is "1)", and dropping its last character leaves the number.
        name = header.section(' ', 0, 0);
        code = header.section("(code ", 1).chopped(1).toInt();
        QCOMPARE(texts["Hash values shared by distinct words"].toInt(), shared);
        // The headings come in the window's page order.
        const qsizetype stat = run.out.indexOf("\nSTATISTICS TEST RESULTS\n");
        const qsizetype coll = run.out.indexOf("\nCOLLISION TEST RESULTS\n");
        const qsizetype time = run.out.indexOf("\nTIMING TEST RESULTS\n");
        // A missing heading gives -1. The first condition rejects that for the statistics, and the
        // rising order rejects it for the other two, so no separate test for presence is needed.
        QVERIFY(stat > 0 && stat < coll && coll < time);
    } else {
        QJsonParseError error{};
        const QJsonObject doc = QJsonDocument::fromJson(run.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc["file"].toString(), file);
        for (const char* key : {"fields", "words", "bytes", "distinct_words"}) {
            // The default of -1 tells a missing or non-numeric key from a real count, which is
            // never negative.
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
                // The page objects carry the formatted texts, so a bare number here is an error;
                // the raw numbers are looked up under "values" below.
                QVERIFY(it.value().isString());
                texts[it.key()] = it.value().toString();
            }
        }
        // The default of -1 matters because 0 is the right answer for the collision example;
        // toInt() alone would also return 0 if the key were absent.
        QCOMPARE(r["collisions_between_distinct_words"].toObject()["observed"].toInt(-1), shared);
        QVERIFY(r["throughput_mb_s"].toDouble() > 0);
        QCOMPARE(r["values"].toObject()["timed_words"].toInt(), fileFacts[1].toInt());
    }

    QCOMPARE(facts, fileFacts);
    QCOMPARE(name, QString("Additive"));
    QCOMPARE(code, 1);
    for (std::size_t i = 0; i < kStatLabels.size(); ++i) {
        QCOMPARE(texts[kStatLabels[i]], statistics[int(i)]);
    }
    for (std::size_t i = 0; i < kCollLabels.size(); ++i) {
        QCOMPARE(texts[kCollLabels[i]], collisions[int(i)]);
    }
    // Measured times are not known answers, but every Timing field is there.
    for (const char* label : kTimeLabels) {
        // count is used because operator[] would insert the label and so hide that it was missing.
        QVERIFY2(texts.count(label) == 1, label);
    }
}

// Each row names one column and its exact raw text, so a failure points to the column. Numbers
// appear here without the window's rounding or wording: the mean is 7 and not 7.00, and the
// collision rate is 2 and not "1 per 2 words".
void TestCliProcess::csvValues_data() {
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
    // Close to the number of word pairs over the number of 32-bit values: four distinct words make
    // 6 pairs, and 6 / 4294967296 is about 1.39698e-09.
    QTest::newRow("expected for four words") << "expected_shared"
                                             << "1.396983861489537e-09";
    QTest::newRow("ratio") << "shared_ratio"
                           << "0";
}

void TestCliProcess::csvValues() {
    QFETCH(QString, column);
    QFETCH(QString, value);

    const ToolRun& run = tool({"-f", "Additive", "--format", "csv", fixture("collisions.txt")});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 3); // header, one row, the final line feed
    QCOMPARE(lines[2], QByteArray());
    const QList<QByteArray> header = lines[0].split(',');
    // Splitting at every comma works because no field of this file's row contains one. The
    // equal-size check below would catch a stray comma, and it also keeps row[at] within range.
    const QList<QByteArray> row = lines[1].split(',');
    QCOMPARE(row.size(), header.size());
    // Columns are found by header name, so the test does not depend on their order.
    const qsizetype at = header.indexOf(column.toLatin1());
    QVERIFY2(at >= 0, qPrintable(column));
    QCOMPARE(QString::fromLatin1(row[at]), value);
}

void TestCliProcess::hashesListing_data() {
    QTest::addColumn<QStringList>("arguments");
    // The list's length is the number of blocks expected. A single function still has one entry,
    // an empty one, which stands for a block without a header line.
    QTest::addColumn<QStringList>("headers"); // one per function block, empty for one function

    QTest::newRow("one function") << QStringList{"-f", "Additive", "--hashes"} << QStringList{""};
    QTest::newRow("built-in by code") << QStringList{"--hashes", "-f", "0"} << QStringList{""};
    QStringList all;
    // The expected headers come from the registry itself, so a new function is covered without a
    // change here, and the blocks must follow registry order.
    for (const HashFunctionInfo& row : hashFunctions()) {
        all << QString("# %1 (code %2)").arg(row.name).arg(row.code);
    }
    QTest::newRow("all functions") << QStringList{"--hashes", "--function=all"} << all;
}

void TestCliProcess::hashesListing() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, headers);

    // The << appends the path to the fetched list itself, so later arguments.contains calls see it
    // too. They match whole items, so a "0" inside the path does not count.
    const ToolRun& run = tool(arguments << fixture("collisions.txt"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    WordList words;
    words.assign(test::kAdditiveCollisions.toStdString());
    QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends with a line feed
    // Seven words make blocks of 7 lines for one function, or 8 with the header line for several.
    // Block b therefore starts at line b * perBlock, and the size check below keeps the indexing
    // in range.
    const qsizetype perBlock = qsizetype(words.size()) + (headers.size() > 1 ? 1 : 0);
    QCOMPARE(lines.size(), perBlock * headers.size());

    for (qsizetype b = 0; b < headers.size(); ++b) {
        qsizetype at = b * perBlock;
        // The single-function rows use code 0 or Additive's code 1; with several blocks the code
        // is taken from the registry entry at the same index as the header.
        std::int32_t code = arguments.contains("0") ? 0 : 1;
        if (headers.size() > 1) {
            QCOMPARE(QString::fromLatin1(lines[at++]), headers[b]);
            code = hashFunctions()[std::size_t(b)].code;
        }
        // The line index moves along with the word index: cells are the word's position from 0,
        // its hash and its time. The hash is recomputed in this process, so functions without a
        // hand-worked answer are checked as well.
        for (std::size_t i = 0; i < words.size(); ++i, ++at) {
            const QList<QByteArray> cells = lines[at].split('\t');
            QCOMPARE(cells.size(), 3);
            QCOMPARE(cells[0].toULongLong(), qulonglong(i));
            QCOMPARE(cells[1].toInt(), hashFunctionFor(code)(words[i]));
            bool isNumber = false;
            const double micros = cells[2].toDouble(&isNumber);
            QVERIFY(isNumber && std::isfinite(micros) && micros >= 0);
            // Times must be in plain decimal form, without an exponent.
            QVERIFY2(!cells[2].contains('e'), cells[2].constData());
        }
    }
    // The loop above compares the tool with the same hash functions linked into the test, so a
    // change in Additive would alter both sides. These literal values would still catch it.
    if (headers.size() == 1 && !arguments.contains("0")) {
        QByteArray additive;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            additive += lines[i].split('\t')[1] + ' ';
        }
        QCOMPARE(additive, QByteArray("5 7 5 9 5 7 11 "));
    }
}

void TestCliProcess::allFunctions() {
    const auto table = hashFunctions();

    const ToolRun& text = tool({"-f", "all", fixture("collisions.txt")});
    QCOMPARE(text.exitCode, 0);
    QStringList blocks;
    QStringList tableRows;
    bool inTable = false;
    // One pass gathers both parts of the output: the text after each "Function:  ", which is 11
    // characters long, and the lines under the COMPARISON heading. The table's own header starts
    // with "Function" but has no colon, so it is not taken for a block.
    for (const QByteArray& line : text.out.split('\n')) {
        if (line.startsWith("Function:  ")) {
            blocks << QString::fromLatin1(line.mid(11));
        } else if (line == "COMPARISON") {
            inTable = true;
        } else if (inTable && line.isEmpty()) {
            inTable = false; // the table ends at its first blank line
        } else if (inTable) {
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
    QCOMPARE(tableRows[0].simplified(),
             QString("Function Unique Colliding Shared Ideal Ratio Most Chi-squared ns/word MB/s "
                     "Spread%"));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QStringList cells = tableRows[int(i) + 1].simplified().split(' ');
        // simplified() reduces the column padding to single spaces, so splitting gives 11 cells
        // only while function names and cell texts contain no space.
        QCOMPARE(cells.size(), 11);
        QCOMPARE(cells[0], QString::fromLatin1(table[i].name));
    }
    // Additive: 2 unique, 2 colliding, none shared by distinct words, the
    // most frequent value 3 times, chi-squared 5.
    const QStringList additive = tableRows[1].simplified().split(' ');
    QCOMPARE(additive.mid(1, 3), (QStringList{"2", "2", "0"}));
    // Cell 5 is the ratio. Cell 4, the ideal count, is passed over, as are the measured speeds
    // after chi-squared.
    QCOMPARE(additive[5], QString("0.00"));
    QCOMPARE(additive.mid(6, 2), (QStringList{"3", "5"}));

    const ToolRun& json = tool({"-f", "all", "--format", "json", fixture("collisions.txt")});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out).object()["results"].toArray();
    QCOMPARE(results.size(), int(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        QCOMPARE(results.at(int(i)).toObject()["code"].toInt(), table[i].code);
    }

    const ToolRun& csv = tool({"-f", "all", "--format", "csv", fixture("collisions.txt")});
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(csv.out.count('\n'), qsizetype(table.size()) + 1);
}

void TestCliProcess::noWord_data() {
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
void TestCliProcess::noWord() {
    QFETCH(QString, file);
    QFETCH(QString, format);

    // All functions are requested so that the missing comparison means something: with words in
    // the file, this command line would print one.
    const ToolRun& run = tool({"--format", format, "-f", "all", dir_.path(file)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    if (format == "text") {
        const auto fields = textFields(run.out);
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
        if (file == "blank-lines.txt") {
            // Two line feeds separate three empty fields: one before, one between and one after
            // them. None of them is a word.
            QCOMPARE(fields, 3);
        } else {
            QVERIFY(fields == 0 || fields == 1);
        }
    } else {
        QCOMPARE(run.out.count('\n'), 1); // the header alone
    }
}

// Three outcomes are told apart: 0 for success, 1 for a word file that cannot be read, and 2 for a
// command line that is refused.
void TestCliProcess::exitStatus_data() {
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
    // The system's own reason must be part of the message. It is taken from strerror here instead
    // of being spelled out, because its wording depends on the platform.
    QTest::newRow("missing file") << QStringList{missing} << 1
                                  << QStringList{"cannot read", missing,
                                                 QString::fromLocal8Bit(std::strerror(ENOENT))};
    QTest::newRow("directory") << QStringList{"-f", "all", folder} << 1
                               << QStringList{"cannot read", folder,
                                              QString::fromLocal8Bit(std::strerror(EISDIR))};
    QTest::newRow("unknown function")
        << QStringList{"-f", "sha256", words} << 2 << QStringList{"unknown function", "sha256"};
    QTest::newRow("unknown format")
        << QStringList{"--format", "xml", words} << 2 << QStringList{"unknown format", "xml"};
    QTest::newRow("bad option") << QStringList{"--bogus", words} << 2 << QStringList{"bogus"};
    QTest::newRow("function without its value")
        << QStringList{"--function"} << 2 << QStringList{"function"};
    QTest::newRow("no file") << QStringList{} << 2 << QStringList{"no word file"};
    // The function is a valid one, so the error must be about the missing file.
    QTest::newRow("no file, options only")
        << QStringList{"-f", "murmur"} << 2 << QStringList{"no word file"};
    QTest::newRow("two files") << QStringList{words, words} << 2 << QStringList{"one word file"};
}

void TestCliProcess::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, errorHas);

    const ToolRun& run = tool(arguments);
    QCOMPARE(run.exitCode, status);
    if (status == 0) {
        QCOMPARE(run.err, QByteArray()); // not a terminal: no progress line either
        QVERIFY(!run.out.isEmpty());
        if (arguments.contains("--version")) {
            // The whole output is compared: HASHDEMO_VERSION is a string literal that the compiler
            // joins to its neighbours.
            QCOMPARE(run.out, QByteArray("hashdemo-cli " HASHDEMO_VERSION "\n"));
        }
        if (arguments.contains("--help")) {
            for (const char* option : {"--function", "--format", "--hashes", "FILE"}) {
                QVERIFY2(run.out.contains(option), option);
            }
        }
        if (arguments.contains("csv")) {
            // The one row with "csv" uses the file with quotes in its name. The field is enclosed
            // in quotes and each inner quote is doubled; the leading line feed shows that it
            // starts the data row. Additive,1 follows because no function was chosen.
            QVERIFY(run.out.contains("\n\"name,with \"\"quotes\"\".txt\",Additive,1,"));
        }
        return;
    }
    // A failed run leaves stdout empty, so a reader of a pipe never gets partial results. All of
    // the message is on stderr, as one line with the tool's name in front.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("hashdemo-cli: "), run.err.constData());
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    const QString line = QString::fromLocal8Bit(run.err);
    for (const QString& piece : errorHas) {
        QVERIFY2(line.contains(piece), qPrintable(line + " lacks " + piece));
    }
}

// Pieces are compared with output whose runs of white space are reduced to one space, so they are
// written with single spaces: "Function: Murmur" here is "Function:  Murmur" in the tool's text.
void TestCliProcess::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("has"); // pieces of stdout on success, of the stderr line if not

    const QString words = fixture("anagrams.txt");
    const QString own = fixture("own.txt");
    const QString page = fixture("page.html");
    const auto code = [&](const char* value) { return QStringList{"-f", value, words}; };
    // Type codes: decimal, an optional leading '-', leading zeros allowed,
    // signed 32 bits; nothing else.
    QTest::newRow("code 8") << code("8") << 0 << QStringList{"Function: Murmur (code 8)"};
    QTest::newRow("code 08, leading zero")
        << code("08") << 0 << QStringList{"Function: Murmur (code 8)"};
    // The sign and the leading zero are both accepted, and the code is reported back as -8. Only
    // the code is compared, not a function name.
    QTest::newRow("code -08") << code("-08") << 0 << QStringList{"(code -8)"};
    QTest::newRow("largest code") << code("2147483647") << 0 << QStringList{"(code 2147483647)"};
    QTest::newRow("smallest code") << code("-2147483648") << 0 << QStringList{"(code -2147483648)"};
    QTest::newRow("code with a space before")
        << code(" 8") << 2 << QStringList{"unknown function \" 8\""};
    QTest::newRow("code with a space after")
        << code("8 ") << 2 << QStringList{"unknown function \"8 \""};
    QTest::newRow("code with a plus") << code("+8") << 2 << QStringList{"unknown function \"+8\""};
    QTest::newRow("lone minus") << code("-") << 2 << QStringList{"unknown function \"-\""};
    // The accepted range ends at 2147483647 and -2147483648, tested above. One step beyond either
    // end must be refused with its own message, not wrapped to another code or called an unknown
    // function.
    QTest::newRow("code one past 32 bits")
        << code("2147483648") << 2 << QStringList{"type code 2147483648", "signed 32 bits"};
    QTest::newRow("code one below 32 bits")
        << code("-2147483649") << 2 << QStringList{"type code -2147483649", "signed 32 bits"};
    QTest::newRow("code 99999999999")
        << code("99999999999") << 2 << QStringList{"type code 99999999999", "signed 32 bits"};
    QTest::newRow("empty function") << code("") << 2 << QStringList{"an empty item"};
    QTest::newRow("the last -f counts")
        << QStringList{"-f", "sdbm", "-f", "murmur", words} << 0 << QStringList{"(code 8)"};
    // Both names are valid, so only the reported code shows which one was used: 8 is Murmur's. The
    // next row does the same for --format by looking for the CSV header.
    QTest::newRow("the last --format counts")
        << QStringList{"--format", "json", "--format", "csv", words} << 0
        << QStringList{"file,function,code,words"};
    QTest::newRow("help: codes and repeated options")
        << QStringList{"--help"} << 0
        << QStringList{"signed 32 bits", "no + and no spaces", "leading zeros allowed",
                       "last value", "OUT (- for standard output)"};
    // The report.
    QTest::newRow("report with --format")
        << QStringList{"--report", page, "--format", "json", words} << 2
        << QStringList{"--report excludes --format"};
    QTest::newRow("report with --quality") << QStringList{"--report", page, "--quality", words} << 2
                                           << QStringList{"--report excludes --quality"};
    QTest::newRow("report to an empty path")
        << QStringList{"--report", "", words} << 2 << QStringList{"the report's path is empty"};
    // The option takes the word file as its page path, which leaves no word file. The message has
    // to explain the order of the two, as "no word file given" alone would puzzle someone who did
    // name one.
    QTest::newRow("report without its output")
        << QStringList{"--report", words} << 2
        << QStringList{"no word file given",
                       "--report takes the page's path and then the word file"};
    // Writing the page here would destroy the input. This row and the next three name the same
    // file in different ways: twice by one path, through a hard link, and through a symbolic link
    // on either side.
    QTest::newRow("report over its word file")
        << QStringList{"--report", own, own} << 2 << QStringList{"is the word file", "replaced"};
    QTest::newRow("report over a hard link of it")
        << QStringList{"--report", fixture("own-hard.txt"), own} << 2
        << QStringList{"is the word file"};
    QTest::newRow("report over a symbolic link to it")
        << QStringList{"--report", fixture("own-soft.txt"), own} << 2
        << QStringList{"is the word file"};
    QTest::newRow("report from a symbolic link over the file")
        << QStringList{"--report", own, fixture("own-soft.txt")} << 2
        << QStringList{"is the word file"};
    QTest::newRow("report to standard output")
        << QStringList{"--report", "-", "-f", "murmur", words} << 0
        << QStringList{"<!DOCTYPE html>", "Murmur (code 8)"};
}

void TestCliProcess::options() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, has);

    const ToolRun run = test::runTool(arguments);
    QCOMPARE(run.exitCode, status);
    // The report's graphical application may add a line of its own.
    QByteArrayList lines = run.err.split('\n');
    // Only empty pieces and lines that start with "QStandardPaths" are dropped; anything else on
    // stderr still counts below.
    lines.removeIf(
        [](const QByteArray& l) { return l.isEmpty() || l.startsWith("QStandardPaths"); });
    // The help's lines joined, as they wrap.
    const QString text = QString::fromUtf8(status == 0 ? run.out : run.err).simplified();
    for (const QString& piece : has) {
        QVERIFY2(text.contains(piece), qPrintable(text));
    }
    if (status == 0) {
        QCOMPARE(lines, QByteArrayList{});
        return;
    }
    QCOMPARE(run.out, QByteArray());
    // Exactly one line must be left; the check also makes lines[0] valid.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].startsWith("hashdemo-cli: "));
    // A refused report writes nothing: the word file keeps its words.
    QFile own(fixture("own.txt"));
    // Reading own.txt covers the link rows too, since a write through either link would change
    // this same content.
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), test::kAnagramBytes);
    // The rows that name page.html are all refused ones, so the file must be absent whichever rows
    // ran before.
    QVERIFY(!QFile::exists(fixture("page.html")));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliProcess)
#include "tst_cli_process.moc"
