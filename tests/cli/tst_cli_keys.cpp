// --keys on the command line: the modes it goes with, the usage errors it
// gives (one line, status 2), and a generated set run through the engine as
// a word file is, with the collision count SMHasher3 publishes for the same
// function and keys.

#include "cli/batch_command.h"
#include "cli/battery_output.h"
#include "cli/request.h"
#include "cli/writers.h"
#include "engine/battery.h"
#include "engine/ranking.h"
#include "quality/test_table.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <string>

using namespace hashdemo;
using namespace hashdemo::cli;

namespace {

ParseOutcome parse(const QStringList& arguments) {
    return parseRequest(QStringList{QStringLiteral("hashdemo-cli")} + arguments);
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

Ran run(const QStringList& arguments) {
    Ran r;
    BatchIo io;
    io.out = [&r](std::string_view s) { r.out += s; };
    io.err = [&r](std::string_view s) { r.err += s; };
    r.status = runBatch(QStringList{QStringLiteral("hashdemo-cli")} + arguments, io);
    return r;
}

// The CSV's columns of its one data line, by heading.
QMap<QString, QString> csvRow(const std::string& csv) {
    const QStringList lines = QString::fromStdString(csv).split('\n', Qt::SkipEmptyParts);
    QMap<QString, QString> row;
    if (lines.size() != 2) {
        return row;
    }
    const QStringList names = lines[0].split(',');
    const QStringList values = lines[1].split(',');
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        row[names[i]] = values[i];
    }
    return row;
}

} // namespace

class TestCliKeys : public QObject {
    Q_OBJECT

private slots:
    void modes();
    void refusals_data();
    void refusals();
    void suiteCollisionCount_data();
    void suiteCollisionCount();
    void outputsNameTheSet();
    void hashesOfEveryKey();
    void batteryCountsAndRanks();
    void batteryOutputs();
    void processReportAndRefusal();
};

void TestCliKeys::modes() {
    const ParseOutcome plain = parse({"--keys", "sparse:16:2", "-f", "XXH3"});
    QVERIFY(plain.request);
    QCOMPARE(plain.request->mode, Request::Mode::Run);
    QVERIFY(plain.request->keys);
    QCOMPARE(plain.request->keys->keys, std::uint64_t{137});
    QVERIFY(!plain.request->battery);

    const ParseOutcome report = parse({"--report", "page.html", "--keys", "zeroes:3"});
    QVERIFY(report.request);
    QCOMPARE(report.request->mode, Request::Mode::Report);
    QVERIFY(report.request->keys);

    const ParseOutcome battery = parse({"--keys", "standard", "--quality"});
    QVERIFY(battery.request);
    QVERIFY(battery.request->battery);
    QVERIFY(!battery.request->keys);
    QVERIFY(battery.request->quality);
}

void TestCliKeys::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("keys and a file")
        << QStringList{"--keys", "zeroes:3", "words.txt"} << "--keys and a word file exclude";
    QTest::newRow("speed and keys")
        << QStringList{"--speed", "--keys", "zeroes:3"} << "--speed excludes --keys";
    QTest::newRow("battery and hashes")
        << QStringList{"--keys", "standard", "--hashes"} << "--keys standard excludes --hashes";
    QTest::newRow("battery and speed")
        << QStringList{"--report", "o.html", "--speed", "--keys", "standard"}
        << "--keys standard excludes --speed";
    QTest::newRow("unknown family") << QStringList{"--keys", "fizz"} << "key set \"fizz\": unknown";
    QTest::newRow("missing parameter")
        << QStringList{"--keys", "sparse:16"} << "key set \"sparse:16\": a parameter is missing";
    QTest::newRow("not a number") << QStringList{"--keys", "zeroes:ten"}
                                  << "key set \"zeroes:ten\": N \"ten\" is not";
    QTest::newRow("over 2^31 keys") << QStringList{"--keys", "zeroes:3000000000"}
                                    << "key set \"zeroes:3000000000\": more than 2147483647 keys";
    // 275 GB of keys: more than any machine that runs the tests holds.
    QTest::newRow("over memory")
        << QStringList{"--keys", "sparse:16384:2"}
        << "key set \"sparse:16384:2\": 134225921 keys of 274894686208 bytes need";
    QTest::newRow("a line feed is shown escaped")
        << QStringList{"--keys", "a\nb"} << "key set \"a\\x0ab\": unknown family";
    // The other options are checked before the set is parsed.
    QTest::newRow("format before a bad set")
        << QStringList{"--keys", "sparse:16:2", "--format", "xml"} << "unknown format \"xml\"";
}

void TestCliKeys::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Ran r = run(arguments);
    QCOMPARE(r.status, int(kExitUsage));
    QVERIFY(r.out.empty());
    const QString err = QString::fromStdString(r.err);
    QVERIFY2(err.startsWith("hashdemo-cli: " + message), qPrintable(err));
    QVERIFY2(err.endsWith(" (see --help)\n"), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
}

void TestCliKeys::suiteCollisionCount_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<qint64>("keys");
    QTest::addColumn<qint64>("collisions");
    // SMHasher3's published results for CRC-32C (results/raw/CRC-32C.txt,
    // "Testing all collisions (32-bit)"): keys less distinct hash values. A
    // wrong block order or byte order in the keys gives other counts (the
    // little-endian family of the same blocks has 17230), and a value shared
    // by three keys counts twice.
    QTest::newRow("Combination 4-bytes [3 high+low bits; BE]")
        << "permutation:4-bytes [3 high+low bits; BE]" << 12204240LL << 12288LL;
    // The cycles come from the suite's generator: a wrong round, key word or
    // byte order gives a count near the expected 116 of an ideal hash.
    QTest::newRow("Cyclic 4 cycles of 4 bytes") << "cyclic:4:4:1000000" << 1000000LL << 125LL;
    QTest::newRow("Cyclic 8 cycles of 8 bytes") << "cyclic:8:8:1000000" << 1000000LL << 269LL;
    QTest::newRow("Cyclic 4 cycles of 5 bytes") << "cyclic:5:4:1000000" << 1000000LL << 221LL;
}

void TestCliKeys::suiteCollisionCount() {
    QFETCH(QString, set);
    QFETCH(qint64, keys);
    QFETCH(qint64, collisions);
    const Ran r = run({"--keys", set, "-f", "CRC-32C", "--format", "csv"});
    QCOMPARE(r.status, int(kExitOk));
    QCOMPARE(r.err, std::string());
    const QMap<QString, QString> row = csvRow(r.out);
    QCOMPARE(row["words"].toLongLong(), keys);
    QCOMPARE(row["words"].toLongLong() - row["distinct_hashes"].toLongLong(), collisions);
}

void TestCliKeys::outputsNameTheSet() {
    // Keys of zero bytes and line feeds go through as words do: twobytes:2
    // holds "\x0a\x00" and "\x00\x0a" as two keys, never split.
    const Ran json = run({"--keys", "twobytes:2", "-f", "XXH3", "--format", "json"});
    QCOMPARE(json.status, int(kExitOk));
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    QCOMPARE(root["file"].toString(), QStringLiteral("keys twobytes:2"));
    QCOMPARE(root["words"].toInteger(), qint64(255 * 2 + 65025));
    QCOMPARE(root["fields"].toInteger(), qint64(255 * 2 + 65025));
    QCOMPARE(root["bytes"].toInteger(), qint64(2 * (255 * 2 + 65025)));
    QCOMPARE(root["distinct_words"].toInteger(), qint64(255 * 2 + 65025));

    const Ran text = run({"--keys", "zeroes:4", "-f", "Murmur"});
    QCOMPARE(text.status, int(kExitOk));
    const QString out = QString::fromStdString(text.out);
    QVERIFY2(out.startsWith("File name:  keys zeroes:4\nNumber of words read:  4 words\n"),
             qPrintable(out.left(200)));
    QVERIFY(out.contains("Bytes in words:  6\n"));

    const Ran csv = run({"--keys", "text:a,b:", "-f", "XXH3", "--format", "csv"});
    QCOMPARE(csv.status, int(kExitOk));
    QVERIFY2(QString::fromStdString(csv.out).contains("\n\"keys text:a,b:\",XXH3,"),
             csv.out.c_str());
}

void TestCliKeys::hashesOfEveryKey() {
    // The empty key is a key: zeroes:3 lists three hashes.
    const Ran r = run({"--keys", "zeroes:3", "-f", "XXH3", "--hashes"});
    QCOMPARE(r.status, int(kExitOk));
    QCOMPARE(QString::fromStdString(r.out).count('\n'), 3);
}

namespace {

// The tests with a verdict that run without --seeds.
std::size_t testsWithVerdict() {
    std::size_t n = 0;
    for (const quality::QualityTest& t : quality::kQualityTests) {
        n += t.hasVerdict() && !t.onlyWithSeeds() ? 1 : 0;
    }
    return n;
}

// A battery of three small sets: Additive fails on each, so it ranks after
// XXH3 whatever their speeds.
const engine::BatteryResult& smallBattery() {
    static const engine::BatteryResult battery = [] {
        static constexpr std::array<std::string_view, 3> kSets = {"sparse:16:2", "zeroes:64",
                                                                  "twobytes:2"};
        const std::vector<engine::FunctionChoice> functions =
            engine::chooseFunctionList(QStringLiteral("additive,xxh3"), {}).functions;
        return engine::runBattery(kSets, functions);
    }();
    return battery;
}

} // namespace

void TestCliKeys::batteryCountsAndRanks() {
    const engine::BatteryResult& b = smallBattery();
    QCOMPARE(b.sets.size(), std::size_t{3});
    QCOMPARE(b.sets[1].keys, std::string("zeroes:64"));
    QCOMPARE(b.sets[1].file.name, QStringLiteral("keys zeroes:64"));
    QCOMPARE(b.sets[1].file.words, std::size_t{64});
    QCOMPARE(b.functions.size(), std::size_t{2});
    const engine::BatteryFunction& additive = b.functions[0];
    const engine::BatteryFunction& xxh3 = b.functions[1];
    QCOMPARE(additive.function.name, QStringLiteral("Additive"));
    for (const engine::BatteryFunction* f : {&additive, &xxh3}) {
        QCOMPARE(f->testsRun, 3 * testsWithVerdict());
        QCOMPARE(f->testsPassed + f->fails + f->warns, f->testsRun);
        QCOMPARE(f->failures.size(), f->fails + f->warns);
    }
    // Filed under its own set: Additive's sums collide on the sparse and
    // two-byte keys, never on the zero keys, whose lengths it adds.
    const auto collides = [&](std::size_t set) {
        return std::any_of(additive.failures.begin(), additive.failures.end(),
                           [&](const engine::BatteryFailure& x) {
                               return x.set == set && x.verdict == quality::Verdict::Fail &&
                                      std::string_view(quality::kQualityTests[x.test].key) ==
                                          "collisions";
                           });
    };
    QVERIFY(collides(0));
    QVERIFY(!collides(1));
    QVERIFY(collides(2));
    QVERIFY(xxh3.failures.size() < additive.failures.size());
    QCOMPARE(additive.worst, quality::Verdict::Fail);
    // The same rule as a file's ranking: the function with more failed
    // tests over the sets ranks later, whatever its speed.
    QCOMPARE(b.ranking, (std::vector<std::size_t>{1, 0}));
    // The time per key weighs each set's clock-free median by its keys.
    double ns = 0;
    double keys = 0;
    for (const engine::BatterySet& set : b.sets) {
        ns += set.functions[1].wordSpeed.medianNs * static_cast<double>(set.file.words);
        keys += static_cast<double>(set.file.words);
    }
    QCOMPARE(xxh3.nsPerKey, ns / keys);
}

void TestCliKeys::batteryOutputs() {
    const engine::BatteryResult& b = smallBattery();
    const QJsonObject root = QJsonDocument::fromJson(batteryJson(b)).object();
    const QJsonArray sets = root["battery"].toArray();
    QCOMPARE(sets.size(), 3);
    QCOMPARE(sets[2].toObject()["keys"].toString(), QStringLiteral("twobytes:2"));
    QCOMPARE(sets[2].toObject()["file"].toString(), QStringLiteral("keys twobytes:2"));
    QCOMPARE(sets[2].toObject()["words"].toInteger(), qint64(255 * 2 + 65025));
    QCOMPARE(sets[2].toObject()["results"].toArray().size(), 2);
    const QJsonObject summary = root["battery_summary"].toObject();
    QCOMPARE(summary["sets"].toInteger(), qint64(3));
    const QJsonArray ranking = summary["ranking"].toArray();
    QCOMPARE(ranking.size(), 2);
    const QJsonObject last = ranking[1].toObject();
    QCOMPARE(last["function"].toString(), QStringLiteral("Additive"));
    QCOMPARE(last["rank"].toInteger(), qint64(2));
    QCOMPARE(last["worst"].toString(), QStringLiteral("fail"));
    QCOMPARE(last["tests_run"].toInteger(), qint64(3 * testsWithVerdict()));
    QCOMPARE(last["failures"].toArray().size(), qsizetype(b.functions[0].failures.size()));
    bool twoBytes = false;
    for (const auto& v : last["failures"].toArray()) {
        twoBytes = twoBytes || (v.toObject()["keys"] == QStringLiteral("twobytes:2") &&
                                v.toObject()["test"] == QStringLiteral("collisions"));
    }
    QVERIFY(twoBytes);

    const QString text = QString::fromStdString(batteryText(b));
    QVERIFY(text.contains(QRegularExpression("\\n\\s+2  Additive\\s+\\d+\\s+" +
                                             QString::number(3 * testsWithVerdict()))));
    QVERIFY(
        text.contains(QRegularExpression("\\nAdditive\\s+twobytes:2\\s+Collisions\\s+fail\\n")));
    QVERIFY(text.contains(QRegularExpression("\\nzeroes:64\\s+64\\s+2016\\n")));

    // CSV: a file run's rows for every set, the set in the file column.
    const QStringList csv = QString::fromStdString(batteryCsv(b)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 1 + 3 * 2);
    QVERIFY(csv[3].startsWith("keys zeroes:64,Additive,"));
    // Each format's row writes it.
    for (const char* format : {"text", "json", "csv"}) {
        std::string out;
        writerNamed(QLatin1String(format))->battery([&](std::string_view s) { out += s; }, b);
        QVERIFY(!out.empty());
    }
}

void TestCliKeys::processReportAndRefusal() {
    // The tool itself: a report of keys goes through the report program.
    QProcess report;
    report.start(QStringLiteral(HASHDEMO_CLI_PATH),
                 {"--report", "-", "--keys", "twobytes:2", "-f", "XXH3"});
    QVERIFY(report.waitForFinished(120000));
    QCOMPARE(report.exitCode(), 0);
    const QByteArray page = report.readAllStandardOutput();
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains("Hash functions on keys twobytes:2"));

    QProcess refused;
    refused.start(QStringLiteral(HASHDEMO_CLI_PATH), {"--keys", "sparse:16", "-f", "XXH3"});
    QVERIFY(refused.waitForFinished(30000));
    QCOMPARE(refused.exitCode(), int(kExitUsage));
    QVERIFY(refused.readAllStandardOutput().isEmpty());
    const QByteArray err = refused.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY(err.startsWith("hashdemo-cli: key set \"sparse:16\": a parameter is missing"));
}

QTEST_GUILESS_MAIN(TestCliKeys)
#include "tst_cli_keys.moc"
