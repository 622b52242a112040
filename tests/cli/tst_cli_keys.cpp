// --keys on the command line: the modes it goes with, the usage errors it
// gives (one line, status 2), and a generated set run through the engine as
// a word file is, with the collision count SMHasher3 publishes for the same
// function and keys.

#include "cli/batch_command.h"
#include "cli/request.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    QTest::newRow("battery and report") << QStringList{"--report", "o.html", "--keys", "standard"}
                                        << "--keys standard excludes --report";
    QTest::newRow("unknown family") << QStringList{"--keys", "fizz"} << "key set \"fizz\": unknown";
    QTest::newRow("missing parameter")
        << QStringList{"--keys", "sparse:16"} << "key set \"sparse:16\": a parameter is missing";
    QTest::newRow("not a number") << QStringList{"--keys", "zeroes:ten"}
                                  << "key set \"zeroes:ten\": N \"ten\" is not";
    QTest::newRow("over 2^31 keys") << QStringList{"--keys", "zeroes:3000000000"}
                                    << "key set \"zeroes:3000000000\": 3000000000";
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

QTEST_GUILESS_MAIN(TestCliKeys)
#include "tst_cli_keys.moc"
