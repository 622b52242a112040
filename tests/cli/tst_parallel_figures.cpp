// The batch tool's work on several cores: the distinct words and the hash
// values distinct words share come out exactly as a plain count over a set
// gives them, and the tool prints the very same figures on one thread as on
// many (everything but the measured times and throughput).

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "cli/batch_command.h"
#include "cli/batch_run.h"
#include "hash/hash_functions.h"
#include "run/distinct_words.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <set>
#include <string>

using namespace hashdemo;
using namespace hashdemo::cli;

namespace {

// Words of 1 to `longest` letters from the first `letters` of the alphabet,
// the same on every run: few letters give many repeats, and under Additive
// (a sum of bytes) runs of thousands of words on one hash value.
QByteArray generatedWords(int count, int letters, int longest) {
    QByteArray bytes;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int i = 0; i < count; ++i) {
        const int length = 1 + static_cast<int>(next() % static_cast<std::uint32_t>(longest));
        for (int c = 0; c < length; ++c) {
            bytes.append(static_cast<char>('a' + next() % static_cast<std::uint32_t>(letters)));
        }
        // Now and then an empty line, which holds no word.
        bytes.append(next() % 50 == 0 ? "\n\n" : "\n");
    }
    return bytes;
}

// The plain count: a set of the words, and for each hash value the set of
// distinct words that have it.
struct Expected {
    qsizetype distinct = 0;
    qsizetype shared = 0;
};
Expected countBySets(const QByteArray& bytes, std::int32_t code) {
    const HashFn fn = hashFunctionFor(code);
    std::set<std::string> words;
    std::map<std::int32_t, std::set<std::string>> byHash;
    for (const QByteArray& w : bytes.split('\n')) {
        if (!w.isEmpty()) {
            const std::string s = w.toStdString();
            words.insert(s);
            byHash[fn(s)].insert(s);
        }
    }
    Expected e;
    e.distinct = static_cast<qsizetype>(words.size());
    for (const auto& [hash, group] : byHash) {
        e.shared += group.size() > 1 ? 1 : 0;
    }
    return e;
}

// The tool's JSON without what is measured rather than computed.
QJsonObject computedFigures(const QByteArray& json) {
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonArray results;
    for (const QJsonValue v : root["results"].toArray()) {
        QJsonObject r = v.toObject();
        r.remove("timing");
        r.remove("throughput_mb_s");
        r.remove("throughput_median_mb_s");
        r.remove("throughput_spread_percent");
        QJsonObject values = r["values"].toObject();
        for (const char* key : {"total_microseconds", "microseconds_per_word",
                                "microseconds_per_byte", "mean_ns_per_word"}) {
            values.remove(key);
        }
        r["values"] = values;
        results.append(r);
    }
    root["results"] = results;
    root.remove("ranking");      // its order within a tier follows the clock
    root.remove("speed_rounds"); // the rounds' count and time too
    return root;
}

} // namespace

class TestParallelFigures : public QObject {
    Q_OBJECT

private slots:
    void distinctWordsAsASetCountsThem_data();
    void distinctWordsAsASetCountsThem();
    void sameFiguresOnAnyNumberOfThreads_data();
    void sameFiguresOnAnyNumberOfThreads();
};

void TestParallelFigures::distinctWordsAsASetCountsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("threads");

    // Anagrams share every Additive value: "ab"/"ba" and all 24 orders of
    // "abcd" (a run longer than the pairwise comparison takes), each twice.
    QByteArray orders;
    QByteArray letters("abcd");
    std::sort(letters.begin(), letters.end());
    do {
        orders += letters + "\n" + letters + "\n";
    } while (std::next_permutation(letters.begin(), letters.end()));

    QTest::newRow("anagrams, Additive") << QByteArray("ab\nba\nab") << 1 << 4;
    QTest::newRow("24 orders twice, Additive") << orders << 1 << 4;
    QTest::newRow("24 orders twice, Murmur") << orders << 8 << 4;
    QTest::newRow("a word, its prefix, a longer one") << QByteArray("ab\na\nab\nabc") << 1 << 4;
    QTest::newRow("empty lines only") << QByteArray("\n\n\n") << 8 << 4;
    // Past one block of words (16 Ki) and over every part of the grouping.
    QTest::newRow("50000 words, 3 letters, Additive, 1 thread")
        << generatedWords(50000, 3, 7) << 1 << 1;
    QTest::newRow("50000 words, 3 letters, Additive, 8 threads")
        << generatedWords(50000, 3, 7) << 1 << 8;
    QTest::newRow("50000 words, 26 letters, Murmur, 8 threads")
        << generatedWords(50000, 26, 5) << 8 << 8;
    QTest::newRow("50000 words, 26 letters, Rotating, 8 threads")
        << generatedWords(50000, 26, 5) << 2 << 8;
}

void TestParallelFigures::distinctWordsAsASetCountsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, threads);
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));

    WordList words;
    words.assign(bytes.toStdString());
    const Expected expected = countBySets(bytes, code);
    const HashFn fn = hashFunctionFor(code);

    // Beside the timed loop: its own key, then the function's values.
    const DistinctWords distinct = findDistinctWords(words);
    QCOMPARE(qsizetype(distinct.count), expected.distinct);
    QCOMPARE(qsizetype(sharedByDistinctWords(words, distinct, fn)), expected.shared);

    // Keyed by the timed hashes, as the tests' own entry points do.
    std::vector<std::int32_t> hashes;
    for (const std::string_view w : words) {
        hashes.push_back(fn(w));
    }
    const DistinctWords byHashes = findDistinctWords(words, hashes, true);
    QCOMPARE(qsizetype(byHashes.count), expected.distinct);
    QCOMPARE(qsizetype(byHashes.sharedKeys), expected.shared);

    // The first occurrences: exactly the words not seen before them.
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool first = seen.insert(words[i]).second;
        QVERIFY2(distinct.isFirst(i) == first, qPrintable(QString::number(i)));
        QVERIFY2(byHashes.isFirst(i) == first, qPrintable(QString::number(i)));
    }
}

void TestParallelFigures::sameFiguresOnAnyNumberOfThreads_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("all, 40000 words of 3 letters") << "all" << generatedWords(40000, 3, 8);
    QTest::newRow("Murmur, 40000 words of 26 letters") << "8" << generatedWords(40000, 26, 6);
    // Past the length from which the collision test sorts on every core.
    QTest::newRow("Murmur, 300000 words of 26 letters") << "8" << generatedWords(300000, 26, 6);
}

void TestParallelFigures::sameFiguresOnAnyNumberOfThreads() {
    QFETCH(QString, function);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    const auto run = [&](std::size_t threads) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        std::string out;
        std::string err;
        BatchIo io;
        io.out = [&out](std::string_view s) { out += s; };
        io.err = [&err](std::string_view s) { err += s; };
        const int status = runBatch({QStringLiteral("hashdemo-cli"), QStringLiteral("--format"),
                                     QStringLiteral("json"), QStringLiteral("-f"), function, path},
                                    io);
        return std::make_tuple(status, err, QByteArray::fromStdString(out));
    };
    const auto [status1, err1, json1] = run(1);
    QCOMPARE(status1, kExitOk);
    QCOMPARE(err1, std::string());
    const QJsonObject one = computedFigures(json1);
    QVERIFY(!one["results"].toArray().isEmpty());
    for (const std::size_t threads : {2, 3, 8}) {
        const auto [status, err, json] = run(threads);
        QCOMPARE(status, kExitOk);
        QCOMPARE(computedFigures(json), one);
    }
}

QTEST_GUILESS_MAIN(TestParallelFigures)
#include "tst_parallel_figures.moc"
