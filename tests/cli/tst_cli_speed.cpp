// The batch tool's speed by key length: the three formats put each figure
// under its own function, length and kind (a hand-made result whose every
// figure differs, so a swapped column or row shows), and the tool itself
// lists every function at every length in each format, takes -f, needs no
// file and refuses what does not go with --speed. No figure is compared with
// a time.

#include "cli/speed_output.h"
#include "hash/hash_functions.h"
#include "tests/support/tool_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

using namespace hashdemo;
using namespace hashdemo::cli;
using hashdemo::test::runTool;
using hashdemo::test::ToolRun;

namespace {

// (function, length, figure) -> value, whatever the format.
using Key = std::tuple<QString, int, QString>;
using Figures = std::map<Key, double>;

// The four figures, then the two overheads (not in the text).
const QStringList kFigureKeys = {"throughput_ns_per_hash", "throughput_gb_s",
                                 "latency_ns_per_hash",    "latency_gb_s",
                                 "throughput_overhead_ns", "latency_overhead_ns"};

double number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok) {
        return v;
    }
    if (text == QLatin1String("inf")) {
        return std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::quiet_NaN(); // never equal: the check fails
}

// Four tables, each headed by a line naming its kind and unit, then a row of
// function names and one row per length.
Figures parseText(const QByteArray& out) {
    Figures figures;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString heading = QString::fromUtf8(lines[i]);
        const bool throughput = heading.startsWith(QLatin1String("THROUGHPUT"));
        if (!throughput && !heading.startsWith(QLatin1String("LATENCY"))) {
            continue;
        }
        const bool ns = heading.endsWith(QLatin1String("ns per hash"));
        const QString& key = kFigureKeys[(throughput ? 0 : 2) + (ns ? 0 : 1)];
        if (++i >= lines.size()) {
            break;
        }
        const QStringList names =
            QString::fromUtf8(lines[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (++i; i < lines.size() && !lines[i].isEmpty(); ++i) {
            const QStringList cells =
                QString::fromUtf8(lines[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (qsizetype c = 1; c < cells.size() && c < names.size(); ++c) {
                figures[{names[c], cells[0].toInt(), key}] = number(cells[c]);
            }
        }
        --i;
    }
    return figures;
}

Figures parseJson(const QByteArray& out) {
    Figures figures;
    const QJsonArray results = QJsonDocument::fromJson(out).object()["results"].toArray();
    for (const QJsonValue f : results) {
        const QString name = f["function"].toString();
        for (const QJsonValue cell : f["lengths"].toArray()) {
            for (const QString& key : kFigureKeys) {
                const QJsonValue v = cell[key];
                // null stands for a rate without a time.
                figures[{name, cell["length"].toInt(), key}] =
                    v.isNull() ? std::numeric_limits<double>::infinity() : v.toDouble(-1);
            }
        }
    }
    return figures;
}

Figures parseCsv(const QByteArray& out) {
    Figures figures;
    QList<QByteArray> lines = out.split('\n');
    if (lines.isEmpty()) {
        return figures;
    }
    const QList<QByteArray> header = lines.takeFirst().split(',');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() != header.size()) {
            continue;
        }
        for (qsizetype c = 3; c < cells.size(); ++c) {
            figures[{QString::fromUtf8(cells[0]), cells[2].toInt(), QString::fromUtf8(header[c])}] =
                number(QString::fromUtf8(cells[c]));
        }
    }
    return figures;
}

using Parser = Figures (*)(const QByteArray&);

Parser parserFor(const QString& format) {
    if (format == QLatin1String("json")) {
        return parseJson;
    }
    return format == QLatin1String("csv") ? parseCsv : parseText;
}

QByteArray render(const KeySpeedResult& r, const QString& format) {
    if (format == QLatin1String("json")) {
        return speedJson(r);
    }
    return QByteArray::fromStdString(format == QLatin1String("csv") ? speedCsv(r) : speedText(r));
}

// Two functions at two lengths; every figure its own value, chosen so that
// text's two decimals show it exactly. B at 8 bytes took no time: its rate
// is infinite.
KeySpeedResult handMadeResult() {
    const double inf = std::numeric_limits<double>::infinity();
    KeySpeedResult r;
    r.budget = std::chrono::milliseconds(20);
    r.lengths = {3, 8};
    r.functions = {
        {1,
         "A",
         {{3, {1.5, 2.0, 0.5}, {3.75, 0.8, 1.0}}, {8, {2.5, 3.2, 0.25}, {6.25, 1.28, 1.5}}}},
        {10,
         "B",
         {{3, {0.75, 4.0, 0.2}, {12.5, 0.24, 2.0}}, {8, {0.0, inf, 0.375}, {16.0, 0.5, 3.0}}}},
    };
    return r;
}

const QStringList kNames = [] {
    QStringList names;
    for (const HashFunctionInfo& row : hashFunctions())
        names << QString::fromLatin1(row.name);
    return names;
}();

QList<int> allLengths() {
    QList<int> lengths;
    for (int n = 1; n <= 64; ++n) {
        lengths << n;
    }
    lengths << 256 << 1024 << 4096 << 65536;
    return lengths;
}

} // namespace

class TestCliSpeed : public QObject {
    Q_OBJECT

private slots:
    void figuresSitUnderTheirFunctionAndLength_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("overheads");
        // The text leaves out the overheads, the raw formats keep them.
        QTest::newRow("text") << "text" << false;
        QTest::newRow("json") << "json" << true;
        QTest::newRow("csv") << "csv" << true;
    }
    void figuresSitUnderTheirFunctionAndLength() {
        QFETCH(QString, format);
        QFETCH(bool, overheads);
        const double inf = std::numeric_limits<double>::infinity();
        Figures expected = {
            {{"A", 3, "throughput_ns_per_hash"}, 1.5},  {{"A", 3, "throughput_gb_s"}, 2.0},
            {{"A", 3, "latency_ns_per_hash"}, 3.75},    {{"A", 3, "latency_gb_s"}, 0.8},
            {{"A", 8, "throughput_ns_per_hash"}, 2.5},  {{"A", 8, "throughput_gb_s"}, 3.2},
            {{"A", 8, "latency_ns_per_hash"}, 6.25},    {{"A", 8, "latency_gb_s"}, 1.28},
            {{"B", 3, "throughput_ns_per_hash"}, 0.75}, {{"B", 3, "throughput_gb_s"}, 4.0},
            {{"B", 3, "latency_ns_per_hash"}, 12.5},    {{"B", 3, "latency_gb_s"}, 0.24},
            {{"B", 8, "throughput_ns_per_hash"}, 0.0},  {{"B", 8, "throughput_gb_s"}, inf},
            {{"B", 8, "latency_ns_per_hash"}, 16.0},    {{"B", 8, "latency_gb_s"}, 0.5},
        };
        if (overheads) {
            expected.insert({
                {{"A", 3, "throughput_overhead_ns"}, 0.5},
                {{"A", 3, "latency_overhead_ns"}, 1.0},
                {{"A", 8, "throughput_overhead_ns"}, 0.25},
                {{"A", 8, "latency_overhead_ns"}, 1.5},
                {{"B", 3, "throughput_overhead_ns"}, 0.2},
                {{"B", 3, "latency_overhead_ns"}, 2.0},
                {{"B", 8, "throughput_overhead_ns"}, 0.375},
                {{"B", 8, "latency_overhead_ns"}, 3.0},
            });
        }
        const Figures got = parserFor(format)(render(handMadeResult(), format));
        QCOMPARE(got.size(), expected.size());
        for (const auto& [key, value] : expected) {
            const auto it = got.find(key);
            QVERIFY2(it != got.end(),
                     qPrintable(std::get<0>(key) + " " + QString::number(std::get<1>(key)) + " " +
                                std::get<2>(key)));
            QCOMPARE(it->second, value);
        }
    }

    // The text gives the range of the overheads subtracted, both kinds: the
    // least is a throughput figure, the most a latency one.
    void textNamesTheOverheadRange() {
        const std::string text = speedText(handMadeResult());
        QVERIFY2(text.find("The loop's own cost, subtracted: 0.20 to 3.00 ns per key") !=
                     std::string::npos,
                 text.c_str());
    }

    // JSON also carries the code, the lengths and the budget.
    void jsonCarriesCodesAndLengths() {
        const QJsonObject root = QJsonDocument::fromJson(speedJson(handMadeResult())).object();
        QCOMPARE(root["results"].toArray()[1].toObject()["code"].toInt(), 10);
        QCOMPARE(root["key_lengths"].toArray(), QJsonArray({3, 8}));
        QCOMPARE(root["budget_ms_per_cell"].toDouble(), 20.0);
    }

    // Each function's a + b * bytes over the throughput figures: A's 1.5 ns
    // at 3 bytes and 2.5 at 8 make a = 0.9, b = 0.2; no long key was
    // measured, so that line has no figures. Mistakes: the latency fitted,
    // or slope and intercept swapped.
    void jsonCarriesTheSpeedModel() {
        const QJsonObject root = QJsonDocument::fromJson(speedJson(handMadeResult())).object();
        const QJsonObject model = root["results"].toArray()[0].toObject()["speed_model"].toObject();
        const QJsonObject shortKeys = model["short"].toObject();
        QCOMPARE(shortKeys.keys(),
                 (QStringList{"a_ns", "b_ns_per_byte", "first_length", "last_length"}));
        QVERIFY(qFuzzyCompare(shortKeys["a_ns"].toDouble(), 0.9));
        QVERIFY(qFuzzyCompare(shortKeys["b_ns_per_byte"].toDouble(), 0.2));
        QCOMPARE(shortKeys["first_length"].toInt(), 1);
        QCOMPARE(shortKeys["last_length"].toInt(), 64);
        const QJsonObject longKeys = model["long"].toObject();
        QCOMPARE(longKeys["first_length"].toInt(), 256);
        QVERIFY(longKeys["a_ns"].isNull());
        const std::string text = speedText(handMadeResult());
        QVERIFY(text.find("MODEL (throughput ns per hash = a + b * bytes") != std::string::npos);
    }

    // The function given as a code keeps that code; its row is the
    // registry's, key loops included.
    void chosenFunctionsAreRegistryRows() {
        const std::vector<FunctionChoice> chosen = {{8, "Murmur", hashMurmur},
                                                    {42, "Orvane", hashBuiltin}};
        const std::vector<HashFunctionInfo> rows = speedFunctions(chosen);
        QCOMPARE(rows.size(), std::size_t{2});
        QCOMPARE(rows[0].code, 8);
        QCOMPARE(QString::fromLatin1(rows[0].name), QStringLiteral("Murmur"));
        QVERIFY(rows[0].fn == hashMurmur);
        QCOMPARE(rows[1].code, 42);
        QCOMPARE(QString::fromLatin1(rows[1].name), QStringLiteral("Orvane"));
        QVERIFY(rows[1].fn == hashBuiltin);
        // With the registry row's own key loops: without them the speed test
        // would time the calls through fn.
        QVERIFY(rows[0].keyLoops.independent == hashFunctionInfoFor(8).keyLoops.independent);
        QVERIFY(rows[0].keyLoops.chained == hashFunctionInfoFor(8).keyLoops.chained);
        QVERIFY(rows[1].keyLoops.independent == hashFunctionInfoFor(10).keyLoops.independent);
        QVERIFY(rows[1].keyLoops.chained == hashFunctionInfoFor(10).keyLoops.chained);
        QVERIFY(rows[0].keyLoops.independent != nullptr);
        QVERIFY(rows[1].keyLoops.chained != nullptr);
    }

    void toolListsEveryFunctionAndLength_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("figuresPerCell");
        QTest::newRow("text") << "text" << 4;
        QTest::newRow("json") << "json" << 6;
        QTest::newRow("csv") << "csv" << 6;
    }
    // With no -f, every function; no file needed. Every figure a time of at least
    // 0 or the rate that goes with it.
    void toolListsEveryFunctionAndLength() {
        QFETCH(QString, format);
        QFETCH(int, figuresPerCell);
        const ToolRun run = runTool({"--speed", "--quick", "--format", format});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const Figures got = parserFor(format)(run.out);
        const QList<int> lengths = allLengths();
        QCOMPARE(got.size(),
                 static_cast<std::size_t>(kNames.size() * lengths.size() * figuresPerCell));
        for (const QString& name : kNames) {
            for (const int n : lengths) {
                const Key ns = {name, n, "throughput_ns_per_hash"};
                const Key lat = {name, n, "latency_ns_per_hash"};
                QVERIFY2(got.count(ns) && got.count(lat),
                         qPrintable(name + " " + QString::number(n)));
                QVERIFY(got.at(ns) >= 0);
                QVERIFY(got.at(lat) >= 0);
                // The text rounds rates to hundredths: a 1-byte key hashed
                // in over 200 ns, as on a busy machine under the sanitizers,
                // shows 0.00 GB/s there.
                for (const char* rate : {"throughput_gb_s", "latency_gb_s"}) {
                    const double gbs = got.at({name, n, rate});
                    QVERIFY2(format == "text" ? gbs >= 0 : gbs > 0, rate);
                }
            }
        }
    }

    void functionChoice_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("a name in any letter case") << "mURMUR"
                                                   << "Murmur" << 8;
        QTest::newRow("a code outside the own ones is the built-in") << "42"
                                                                     << "Orvane" << 42;
    }
    void functionChoice() {
        QFETCH(QString, function);
        QFETCH(QString, name);
        QFETCH(int, code);
        const ToolRun run = runTool({"--speed", "--quick", "-f", function, "--format", "json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray results = QJsonDocument::fromJson(run.out).object()["results"].toArray();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].toObject()["function"].toString(), name);
        QCOMPARE(results[0].toObject()["code"].toInt(), code);
        QCOMPARE(results[0].toObject()["lengths"].toArray().size(), allLengths().size());
    }

    void refusesWhatDoesNotGoWithSpeed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a word file") << QStringList{"--speed", "words.txt"} << "no word file";
        QTest::newRow("--hashes") << QStringList{"--speed", "--hashes"} << "--hashes";
        QTest::newRow("--quality") << QStringList{"--speed", "--quality"} << "--quality";
        QTest::newRow("--quick alone") << QStringList{"--quick", "words.txt"} << "--speed";
        QTest::newRow("unknown format")
            << QStringList{"--speed", "--format", "xml"} << "unknown format";
        QTest::newRow("unknown function")
            << QStringList{"--speed", "-f", "md5"} << "unknown function";
    }
    void refusesWhatDoesNotGoWithSpeed() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }

    // With --report the speed is a section of the report of a word file.
    void reportTakesTheSpeed() {
        hashdemo::test::FixtureDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(dir.write("words.txt", "alpha\nbeta\n"));
        const QString page = dir.path("report.html");
        const ToolRun run = runTool(
            {"--report", page, "--speed", "--quick", "-f", "Murmur", dir.path("words.txt")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        QVERIFY(html.contains("<section class=\"speed\" id=\"speed\">"));
        QVERIFY(html.contains("Throughput: ns per hash against key length"));
        QVERIFY(html.contains("Latency: ns per hash against key length"));
        // The report still needs its word file.
        const ToolRun noFile = runTool({"--report", page, "--speed", "--quick"});
        QCOMPARE(noFile.exitCode, 2);
        QVERIFY2(noFile.err.contains("no word file"), noFile.err.constData());
    }

    // The help says what the figures are: wall-clock time, not cycles.
    void helpNamesTheUnits() {
        const ToolRun run = runTool({"--help"});
        QCOMPARE(run.exitCode, 0);
        const QString help = QString::fromUtf8(run.out).simplified();
        QVERIFY(help.contains(QLatin1String("--speed")));
        QVERIFY(help.contains(QLatin1String("--quick")));
        QVERIFY(help.contains(QLatin1String("nanoseconds per hash and GB/s")));
        QVERIFY(help.contains(QLatin1String("not processor cycles")));
    }
};

QTEST_GUILESS_MAIN(TestCliSpeed)
#include "tst_cli_speed.moc"
