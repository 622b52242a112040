// The engine's run over one word list: each function's results paired with
// that function, in order, equal to the base run's pieces taken one by one;
// the distinct words found once for the file; the report's figures kept from
// the run; the events and phases in the order the tool's outputs rely on; and
// the word list released only when asked and when nothing reads it after.

#include "engine/engine.h"

#include <QtTest>

#include <map>
#include <string>

using namespace hashdemo;
using namespace hashdemo::engine;

namespace {

// Under Additive a word hashes to its length plus its byte sum: "ab" and
// "ba" share 197 as distinct words, "cd" repeated gives 201 to one word
// only. The collision test counts both values, the comparison with an ideal
// hash only the first.
const std::string kAnagrams = "ab\nba\nab\ncd\ncd\n";

std::vector<FunctionChoice> functions(const char* argument) {
    return *chooseFunctions(QString::fromLatin1(argument));
}

WordList wordsOf(const std::string& bytes, std::int64_t* fields = nullptr) {
    WordList words;
    const std::int64_t n = words.assign(bytes);
    if (fields != nullptr) {
        *fields = n;
    }
    return words;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void eachFunctionAsAlone_data();
    void eachFunctionAsAlone();
    void sharedByDistinctWordsOnly();
    void collisionVerdictAsTheQualityTests_data();
    void collisionVerdictAsTheQualityTests();
    void fileSummary();
    void emptyList();
    void eventsInOrder();
    void phasesInOrder_data();
    void phasesInOrder();
    void wordsReleased_data();
    void wordsReleased();
    void reportFigures();
    void qualityOnTheFilesDistinctWords_data();
    void qualityOnTheFilesDistinctWords();
};

void TestEngine::eachFunctionAsAlone_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("one function") << "murmur";
    // A wrong pairing of hashes to functions, or results out of order, shows
    // with several functions only.
    QTest::newRow("all nine") << "all";
}

void TestEngine::eachFunctionAsAlone() {
    QFETCH(QString, argument);
    const auto chosen = *chooseFunctions(argument);
    std::int64_t fields = 0;
    WordList words = wordsOf(kAnagrams + "hello\nworld\nhello\n", &fields);
    const RunResult run = runFunctions(QStringLiteral("f"), fields, words, chosen);
    QCOMPARE(run.functions.size(), chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const FunctionResults& r = run.functions[k];
        QCOMPARE(r.function.code, chosen[k].code);
        const HashLists lists = hashWords(words, chosen[k].code);
        const FileSummary file = summarise(QStringLiteral("f"), fields, words, lists.hashes);
        const FunctionResults alone = analyse(chosen[k], words, file, lists);
        QCOMPARE(r.statTexts, alone.statTexts);
        QCOMPARE(r.collTexts, alone.collTexts);
        QCOMPARE(r.coll.colliding, alone.coll.colliding);
        QCOMPARE(r.sharedByDistinct, alone.sharedByDistinct);
        QCOMPARE(r.expectedShared, alone.expectedShared);
        QCOMPARE(r.time.words, alone.time.words);
        QVERIFY(r.throughputMBs > 0);
        QVERIFY(!r.quality.has_value());
        QVERIFY(!r.figures.has_value());
    }
}

void TestEngine::sharedByDistinctWordsOnly() {
    WordList words = wordsOf(kAnagrams);
    const RunResult run = runFunctions(QStringLiteral("f"), 6, words, functions("additive"));
    QCOMPARE(run.functions.front().coll.colliding, 2);
    QCOMPARE(run.functions.front().sharedByDistinct, std::int64_t{1});
}

// A run without the quality tests judges its own count of collisions by the
// collisions test's code: the same count, expected, p and verdict as
// --quality's. Mistakes: the values shared (1 for three anagrams) in place
// of the words less the distinct values (2), or a repeated word counted.
void TestEngine::collisionVerdictAsTheQualityTests_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<qint64>("collided");
    QTest::addColumn<int>("verdict");
    QTest::newRow("additive: anagrams and a repeat") << "additive"
                                                     << "ab\nba\nabc\nacb\nbca\nx\nab\n"
                                                     << qint64(3) << int(quality::Verdict::Fail);
    QTest::newRow("additive: no word repeats") << "additive"
                                               << "ab\nba\ncd\n"
                                               << qint64(1) << int(quality::Verdict::Fail);
    QTest::newRow("murmur: none") << "murmur"
                                  << "ab\nba\nabc\nacb\nbca\nx\nab\n"
                                  << qint64(0) << int(quality::Verdict::Pass);
}

void TestEngine::collisionVerdictAsTheQualityTests() {
    QFETCH(QString, function);
    QFETCH(QString, bytes);
    QFETCH(qint64, collided);
    QFETCH(int, verdict);
    std::int64_t fields = 0;
    WordList words = wordsOf(bytes.toStdString(), &fields);
    RunOptions options;
    options.quality = true;
    const std::vector<FunctionChoice> chosen = functions(function.toLatin1().constData());
    const RunResult run = runFunctions(QStringLiteral("f"), fields, words, chosen, options);
    const FunctionResults& r = run.functions.front();
    const quality::CollisionQuality& bare = r.distinctCollisions;
    const quality::CollisionQuality& full = r.quality->collisions;
    QCOMPARE(qint64(bare.observed), collided);
    QCOMPARE(qint64(full.observed), collided);
    QCOMPARE(bare.expected, full.expected);
    QCOMPARE(bare.log2p, full.log2p);
    QCOMPARE(int(bare.verdict), verdict);
    QCOMPARE(bare.verdict, full.verdict);
    // The base run's pieces taken one by one agree.
    const HashLists lists = hashWords(words, chosen.front());
    const FunctionResults alone = analyse(chosen.front(), words, run.file, lists);
    QCOMPARE(qint64(alone.distinctCollisions.observed), collided);
}

void TestEngine::fileSummary() {
    std::int64_t fields = 0;
    // An empty line is a field but no word.
    WordList words = wordsOf("ab\n\nba\nab\n", &fields);
    const RunResult run = runFunctions(QStringLiteral("name"), fields, words, functions("all"));
    QCOMPARE(run.file.name, QStringLiteral("name"));
    QCOMPARE(run.file.fields, fields);
    QCOMPARE(run.file.words, std::size_t{3});
    QCOMPARE(run.file.bytes, std::int64_t{6});
    QCOMPARE(run.file.distinctWords, std::size_t{2});
    QVERIFY(!run.file.noWordRepeats());
}

void TestEngine::emptyList() {
    WordList words = wordsOf("\n\n");
    int fileEvents = 0;
    RunEvents events;
    events.fileReady = [&](const FileSummary& file) {
        ++fileEvents;
        QCOMPARE(file.fields, std::int64_t{2});
    };
    RunOptions options;
    options.quality = true;
    const RunResult run =
        runFunctions(QStringLiteral("f"), 2, words, functions("all"), options, {}, events);
    QVERIFY(run.functions.empty());
    QCOMPARE(fileEvents, 1);
    QCOMPARE(run.file.words, std::size_t{0});
}

void TestEngine::eventsInOrder() {
    WordList words = wordsOf(kAnagrams);
    QStringList seen;
    RunEvents events;
    events.fileReady = [&](const FileSummary& file) {
        // The file's figures are complete when it is announced.
        QCOMPARE(file.distinctWords, std::size_t{3});
        seen << QStringLiteral("file");
    };
    events.functionDone = [&](const FunctionResults& r) { seen << r.function.name; };
    runFunctions(QStringLiteral("f"), 6, words, functions("all"), {}, {}, events);
    QStringList expected{QStringLiteral("file")};
    for (const HashFunctionInfo& row : hashFunctions()) {
        expected << QString::fromLatin1(row.name);
    }
    QCOMPARE(seen, expected);
}

void TestEngine::phasesInOrder_data() {
    QTest::addColumn<bool>("quality");
    QTest::newRow("base run") << false;
    QTest::newRow("with quality") << true;
}

void TestEngine::phasesInOrder() {
    QFETCH(bool, quality);
    WordList words = wordsOf(kAnagrams);
    QStringList seen;
    RunProgress progress;
    progress.setFunction = [&](const QString& name) { seen << "function " + name; };
    progress.begin = [&](const char* phase) { seen << phase; };
    progress.steps = [&](const char* phase) {
        seen << phase;
        return Progress{};
    };
    progress.percent = progress.steps;
    RunOptions options;
    options.quality = quality;
    runFunctions(QStringLiteral("f"), 6, words, functions("murmur"), options, progress);
    QStringList expected;
    if (quality) {
        expected << "finding distinct words";
    }
    expected << "function Murmur"
             << "hashing"
             << "distinct words and throughput"
             << "timing"
             // Every function's speed, once the last one's timed loop is over.
             << "speed rounds"
             << "statistics and collisions";
    if (quality) {
        // The real tables read the clock: after every other phase.
        expected << "quality"
                 << "hash tables";
    }
    QCOMPARE(seen, expected);
}

void TestEngine::wordsReleased_data() {
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("quality");
    QTest::addColumn<bool>("released");
    QTest::newRow("kept unless asked") << false << false << false;
    QTest::newRow("released when asked") << true << false << true;
    // The quality tests read the distinct words in the list itself.
    QTest::newRow("kept for the quality tests") << true << true << false;
}

void TestEngine::wordsReleased() {
    QFETCH(bool, release);
    QFETCH(bool, quality);
    QFETCH(bool, released);
    WordList words = wordsOf(kAnagrams);
    RunOptions options;
    options.releaseWords = release;
    options.quality = quality;
    // Released after the last function only: the second one needs them.
    const RunResult run = runFunctions(QStringLiteral("f"), 6, words, functions("all"), options);
    QCOMPARE(words.empty(), released);
    // The last function's figures are those of the whole list all the same.
    QCOMPARE(run.functions.back().time.words, run.functions.front().time.words);
    QCOMPARE(run.functions.back().time.bytes, run.functions.front().time.bytes);
    QCOMPARE(run.file.words, std::size_t{5});
}

void TestEngine::reportFigures() {
    WordList words = wordsOf(kAnagrams + "e\n");
    RunOptions options;
    options.quality = true;
    options.reportFigures = true;
    const RunResult run =
        runFunctions(QStringLiteral("f"), 7, words, functions("additive"), options);
    const FunctionResults& r = run.functions.front();
    QVERIFY(r.figures.has_value());
    const ReportFigures& figures = *r.figures;
    // Every word once in the histogram, distinct or not.
    std::int64_t binned = 0;
    for (const std::int64_t b : figures.bins.counts) {
        binned += b;
    }
    QCOMPARE(binned, std::int64_t{6});
    QCOMPARE(figures.hashed, std::size_t{6});
    // "ab" and "ba" under Additive: 2 + 97 + 98.
    QCOMPARE(figures.groupValues, std::vector<std::int32_t>{197});
    QCOMPARE(r.quality->collisions.groups.size(), std::size_t{1});
    // Lengths 1 and 2, ascending, with their word counts.
    QCOMPARE(figures.lengths.size(), std::size_t{2});
    QCOMPARE(figures.lengths[0].length, std::size_t{1});
    QCOMPARE(figures.lengths[0].words, std::size_t{1});
    QCOMPARE(figures.lengths[1].words, std::size_t{5});
    // The bucket loads of both sides count the distinct words' hashes (4),
    // not every word's, in the chaining table's 2^2 buckets (4 / 4 = 1).
    QCOMPARE(figures.tableBucketBits, 2);
    for (const auto* loads : {&figures.lowTableLoads, &figures.highTableLoads}) {
        std::int64_t buckets = 0;
        std::int64_t values = 0;
        for (std::size_t j = 0; j < loads->size(); ++j) {
            buckets += (*loads)[j];
            values += static_cast<std::int64_t>(j) * (*loads)[j];
        }
        QCOMPARE(buckets, std::int64_t{4});
        QCOMPARE(values, std::int64_t{4});
    }
}

// The engine hands the quality tests the distinct words by index, or the
// list itself when no word repeats. The likely mistakes: a repeat read in
// place of a later distinct word, the whole list taken when some repeat,
// words out of list order.
void TestEngine::qualityOnTheFilesDistinctWords_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("distinctWords");
    QTest::newRow("repeated words") << QByteArray::fromStdString(kAnagrams) << 3;
    QTest::newRow("last word a repeat") << QByteArray("ab\nba\ncd\nab\n") << 3;
    QTest::newRow("no word repeats") << QByteArray("zz\nab\nba\ncd\n") << 4;
    QTest::newRow("one word") << QByteArray("ab\n") << 1;
}

void TestEngine::qualityOnTheFilesDistinctWords() {
    QFETCH(QByteArray, file);
    QFETCH(int, distinctWords);
    WordList words = wordsOf(file.toStdString());
    RunOptions options;
    options.quality = true;
    const RunResult run = runFunctions(QStringLiteral("f"), 6, words, functions("all"), options);
    const std::vector<std::string_view> distinct = quality::distinctWords(words);
    for (const FunctionResults& r : run.functions) {
        QVERIFY(r.quality.has_value());
        QCOMPARE(r.quality->distinctWords, std::size_t(distinctWords));
        QVERIFY(*r.quality == quality::analyseQuality(distinct, r.function.fn));
    }
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
