// --seed and --seeds through the tool: the seed S as each library takes it,
// the verdicts across seeds and the seed independence test in its outputs,
// and plugins whose seed hides a weak hash or changes nothing that matters.
// The plugins are built from tests/cli/seed_plugins by the C compiler.

#include "cli/request.h"
#include "hash/hash_functions.h"
#include "tests/support/batch_in_process.h"
#include "tests/support/tool_process.h"

#include <murmurhash.h>
#include <xxhash.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include <cstdint>
#include <optional>
#include <string>

using namespace hashdemo;
using hashdemo::test::runInProcess;
using hashdemo::test::runTool;
using hashdemo::test::ToolRun;

namespace {

QString compiler() {
    for (const char* name : {"cc", "gcc", "clang"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

// The seed a test runs under: bits set in both halves, so that a 32-bit seed
// taken from the high half, or a 64-bit one cut to 32 bits, gives other
// hashes.
constexpr std::uint64_t kSeed = 0xFEDCBA9876543210ull;

// The library called here with the seed as it takes one.
struct Direct {
    const char* name;
    std::uint32_t (*hash)(std::string_view w, std::uint64_t seed);
};
const Direct kDirect[] = {
    {"XXH32",
     [](std::string_view w, std::uint64_t s) {
         return XXH32(w.data(), w.size(), static_cast<std::uint32_t>(s));
     }},
    {"XXH3",
     [](std::string_view w, std::uint64_t s) {
         return static_cast<std::uint32_t>(XXH3_64bits_withSeed(w.data(), w.size(), s));
     }},
    {"Murmur3",
     [](std::string_view w, std::uint64_t s) {
         std::uint32_t out[1];
         lmmh_x86_32(w.data(), static_cast<unsigned int>(w.size()), static_cast<std::uint32_t>(s),
                     out);
         return out[0];
     }},
};

// Distinct lower-case words of two to five syllables, in the order a
// dictionary lists them: alike, short, sorted.
QByteArray dictionary(int count) {
    static const char* const kSyllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "ke", "li",
                                             "mo", "nu", "pa", "re", "si", "to", "vu", "wa",
                                             "xe", "yi", "zo", "an", "er", "is", "on", "ul"};
    constexpr int kKinds = static_cast<int>(std::size(kSyllables));
    QByteArray words;
    for (int i = 0; i < count; ++i) {
        QByteArray w;
        for (int n = i + kKinds; n > 0; n /= kKinds) {
            w.prepend(kSyllables[n % kKinds]);
        }
        words += w + '\n';
    }
    return words;
}

QJsonObject resultNamed(const QJsonObject& root, const QString& name) {
    for (const QJsonValue v : root["results"].toArray()) {
        if (v.toObject()["function"].toString() == name) {
            return v.toObject();
        }
    }
    return {};
}

// The value under `keys`, one object inside the other.
QJsonValue at(const QJsonObject& root, std::initializer_list<const char*> keys) {
    QJsonValue v = root;
    for (const char* key : keys) {
        v = v.toObject().value(QLatin1String(key));
    }
    return v;
}

} // namespace

class TestCliSeeds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void seedValues_data();
    void seedValues();
    void refused_data();
    void refused();
    void seedIsTheLibrarys_data();
    void seedIsTheLibrarys();
    void withoutSeedNothingChanges();
    void unseededSayNoSeed();
    void acrossSeedsInJson();
    void csvColumns();
    void weakUnderSomeSeedsFails();
    void xorSeedFailsIndependence();
    void sipHashPassesBoth();
    void seededPluginIsListed();
    void reportAcrossSeeds();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString build(const char* source);
    QJsonObject json(const QStringList& arguments);

    QTemporaryDir dir_;
    QString words_;
    QString dictionary_;
    QString quarter_;
    QString xorSeed_;
};

QString TestCliSeeds::build(const char* source) {
    const QString c = QStringLiteral(HASHDEMO_SOURCE_DIR "/tests/cli/seed_plugins/") +
                      QString::fromLatin1(source) + QStringLiteral(".c");
    QString so = path(QString::fromLatin1(source) + QStringLiteral(".so"));
    QProcess cc;
    cc.start(compiler(),
             {QStringLiteral("-shared"), QStringLiteral("-fPIC"),
              QStringLiteral("-I" HASHDEMO_SOURCE_DIR "/plugin"), QStringLiteral("-o"), so, c});
    if (!cc.waitForFinished(60000) || cc.exitCode() != 0) {
        qWarning("%s", cc.readAllStandardError().constData());
        return {};
    }
    return so;
}

QJsonObject TestCliSeeds::json(const QStringList& arguments) {
    const ToolRun run =
        runTool(QStringList{QStringLiteral("--format"), QStringLiteral("json")} + arguments);
    if (run.exitCode != 0) {
        qWarning("%s", run.err.constData());
        return {};
    }
    return QJsonDocument::fromJson(run.out).object();
}

void TestCliSeeds::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(!compiler().isEmpty(), "no C compiler (cc, gcc or clang) on the PATH");
    words_ = path(QStringLiteral("words.txt"));
    dictionary_ = path(QStringLiteral("dictionary.txt"));
    for (const auto& [file, bytes] :
         {std::pair{words_, QByteArray("a\nhello\ncaf\xc3\xa9\nThe quick brown fox\n")},
          std::pair{dictionary_, dictionary(20000)}}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    quarter_ = build("quarter_byte_sum");
    xorSeed_ = build("xor_seed");
    QVERIFY(!quarter_.isEmpty() && !xorSeed_.isEmpty());
}

void TestCliSeeds::seedValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::uint64_t>>("expected");
    const std::optional<std::uint64_t> none;
    QTest::newRow("zero") << "0" << std::optional<std::uint64_t>(0);
    QTest::newRow("largest decimal")
        << "18446744073709551615" << std::optional<std::uint64_t>(~std::uint64_t{0});
    QTest::newRow("largest hexadecimal")
        << "0xFFFFFFFFFFFFFFFF" << std::optional<std::uint64_t>(~std::uint64_t{0});
    QTest::newRow("upper-case prefix") << "0X1f" << std::optional<std::uint64_t>(31);
    QTest::newRow("leading zeros stay decimal") << "010" << std::optional<std::uint64_t>(10);
    QTest::newRow("one past 64 bits") << "18446744073709551616" << none;
    QTest::newRow("17 hex digits") << "0x10000000000000000" << none;
    QTest::newRow("negative") << "-1" << none;
    QTest::newRow("plus sign") << "+1" << none;
    QTest::newRow("prefix alone") << "0x" << none;
    QTest::newRow("signed hexadecimal") << "0x-1" << none;
    QTest::newRow("blank after") << "1 " << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("hex digits without prefix") << "ff" << none;
}

void TestCliSeeds::seedValues() {
    QFETCH(QString, text);
    QFETCH(std::optional<std::uint64_t>, expected);
    QCOMPARE(cli::parseSeed(text), expected);
}

void TestCliSeeds::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("one seed") << QStringList{"--quality", "--seeds", "1"};
    QTest::newRow("beyond 1024") << QStringList{"--quality", "--seeds", "1025"};
    QTest::newRow("not a number") << QStringList{"--quality", "--seeds", "x"};
    QTest::newRow("without the quality tests") << QStringList{"--seeds", "16"};
    QTest::newRow("a seed beyond 64 bits") << QStringList{"--seed", "0x1ffffffffffffffff"};
}

void TestCliSeeds::refused() {
    QFETCH(QStringList, arguments);
    const test::BatchRun run = runInProcess(arguments << words_);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("--seed"));
    QVERIFY(run.out.isEmpty());
}

void TestCliSeeds::seedIsTheLibrarys_data() {
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < std::size(kDirect); ++i) {
        QTest::addRow("%s", kDirect[i].name) << static_cast<int>(i);
    }
}

// Each word's hash under --seed is the library's with that seed: a seed cut
// to 32 bits for XXH3, or a 32-bit seed from S's high half, fails.
void TestCliSeeds::seedIsTheLibrarys() {
    QFETCH(int, row);
    const Direct& d = kDirect[row];
    const test::BatchRun run =
        runInProcess({"--hashes", "--format", "csv", "-f", d.name, "--seed",
                      QString::fromStdString(std::to_string(kSeed)), words_});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    const char* const words[] = {"a", "hello", "caf\xc3\xa9", "The quick brown fox"};
    QCOMPARE(lines.size(), qsizetype{1 + 4});
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        QCOMPARE(cells[3].toInt(), static_cast<std::int32_t>(d.hash(words[i - 1], kSeed)));
    }
}

// No --seed: no seed shown, and the hashes are the row's own (seed 0 and
// the published keys); --seed 0 gives XXH32's own hashes too.
void TestCliSeeds::withoutSeedNothingChanges() {
    const QStringList base = {"--format", "json", "-f", "XXH32,HighwayHash64", words_};
    const test::BatchRun plain = runInProcess(base);
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(!plain.out.contains("\"seed\""));
    const test::BatchRun listed = runInProcess({"--hashes", "-f", "XXH32", words_});
    const test::BatchRun zero = runInProcess({"--hashes", "-f", "XXH32", "--seed", "0", words_});
    const auto hashColumn = [](const QByteArray& out) {
        QList<QByteArray> hashes;
        for (const QByteArray& line : out.split('\n')) {
            hashes << line.split('\t').value(1);
        }
        return hashes;
    };
    QCOMPARE(hashColumn(zero.out), hashColumn(listed.out));
    const test::BatchRun highway =
        runInProcess({"--hashes", "-f", "HighwayHash64", "--seed", "0", words_});
    QVERIFY(hashColumn(highway.out) !=
            hashColumn(runInProcess({"--hashes", "-f", "HighwayHash64", words_}).out));
}

void TestCliSeeds::unseededSayNoSeed() {
    const test::BatchRun run =
        runInProcess({"-f", "Fowler-Noll-Vo,XXH3", "--seed", "0x10", words_});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("Seed:  takes no seed\n"));
    QVERIFY(run.out.contains("Seed:  0x10\n"));
    const QJsonObject root = json({"-f", "Fowler-Noll-Vo,XXH3", "--seed", "0x10", words_});
    QCOMPARE(resultNamed(root, "Fowler-Noll-Vo")["seed"], QJsonValue());
    QCOMPARE(resultNamed(root, "Fowler-Noll-Vo")["takes_seed"].toBool(), false);
    QCOMPARE(resultNamed(root, "XXH3")["seed"].toString(), QStringLiteral("0x10"));
}

// The JSON of a run across 4 seeds from --seed: every field the summary
// has, under the names scripts read; a 128-bit key's matrix of 128 rows.
void TestCliSeeds::acrossSeedsInJson() {
    const QJsonObject root =
        json({"--quality", "--seeds", "4", "--seed", "0x10", "-f", "SipHash-2-4,Murmur", words_});
    const QJsonObject sip = resultNamed(root, "SipHash-2-4")["quality"].toObject();
    const QJsonObject seeds = sip["seeds"].toObject();
    QCOMPARE(seeds["count"].toInt(), 4);
    QCOMPARE(seeds["base"].toString(), QStringLiteral("0x10"));
    const QJsonObject tests = seeds["tests"].toObject();
    QCOMPARE(tests.keys(),
             (QStringList{"avalanche", "bic", "buckets", "collisions", "table", "widths"}));
    const QJsonObject collisions = tests["collisions"].toObject();
    QCOMPARE(collisions.keys(), (QStringList{"failed_seeds", "verdict", "warned_seeds",
                                             "worst_log2p_scaled", "worst_seed"}));
    QVERIFY(collisions["worst_seed"].toString().startsWith("0x"));
    QVERIFY(tests["table"].toObject().contains("worst_cost"));
    const QJsonObject independence = sip["seed_independence"].toObject();
    QCOMPARE(independence["seed_bits"].toInt(), 128);
    QCOMPARE(independence["words"].toInt(), 4);
    QCOMPARE(independence["matrix"].toArray().size(), qsizetype{128});
    QCOMPARE(independence["matrix"].toArray()[0].toArray().size(), qsizetype{32});
    // A function of the nine takes no seed: its one verdict, no summary.
    const QJsonObject murmur = resultNamed(root, "Murmur")["quality"].toObject();
    QVERIFY(!murmur.contains("seeds"));
    QVERIFY(!murmur.contains("seed_independence"));
    QVERIFY(murmur.contains("collisions"));
}

// The CSV's columns across seeds come with --seeds only.
void TestCliSeeds::csvColumns() {
    const test::BatchRun plain =
        runInProcess({"--quality", "--format", "csv", "-f", "XXH32,Murmur", words_});
    const QByteArray plainHeader = plain.out.left(plain.out.indexOf('\n'));
    QVERIFY(!plainHeader.contains("seed"));
    const test::BatchRun seeded = runInProcess(
        {"--quality", "--seeds", "2", "--format", "csv", "-f", "XXH32,Murmur", words_});
    const QList<QByteArray> lines = seeded.out.trimmed().split('\n');
    QCOMPARE(lines.size(), qsizetype{3});
    const QList<QByteArray> header = lines[0].split(',');
    for (const char* column :
         {"quality_seeds", "quality_seed_base", "quality_collisions_seeds_verdict",
          "quality_collisions_failed_seeds", "quality_collisions_worst_seed",
          "quality_seed_independence_verdict"}) {
        QVERIFY2(header.contains(column), column);
    }
    for (const QByteArray& line : lines) {
        QCOMPARE(line.split(',').size(), header.size());
    }
    const qsizetype count = header.indexOf("quality_seeds");
    QCOMPARE(lines[1].split(',')[count], QByteArray("2"));
    QCOMPARE(lines[2].split(',')[count], QByteArray("takes no seed"));
}

// A byte sum under one seed in four: its own hash (hashdemo_hash) passes,
// and so would a run under one good seed; across 16 seeds the collisions
// fail, with the seed that shows it.
void TestCliSeeds::weakUnderSomeSeedsFails() {
    const QJsonObject one = json({"--quality", "--plugin", quarter_, "-f", "Murmur3", dictionary_});
    QCOMPARE(
        at(resultNamed(one, "QuarterByteSum"), {"quality", "collisions", "verdict"}).toString(),
        QStringLiteral("pass"));
    const QJsonObject root =
        json({"--quality", "--seeds", "16", "--plugin", quarter_, "-f", "Murmur3", dictionary_});
    const QJsonObject q = resultNamed(root, "QuarterByteSum")["quality"].toObject();
    const QJsonObject collisions = at(q, {"seeds", "tests", "collisions"}).toObject();
    QCOMPARE(collisions["verdict"].toString(), QStringLiteral("fail"));
    // Seeds 0 and three of SplitMix64's first 15 outputs from 0 end in two
    // zero bits.
    QCOMPARE(collisions["failed_seeds"].toInt(), 4);
    QCOMPARE(collisions["worst_seed"].toString().toStdString().back() % 4 == 0 ||
                 collisions["worst_seed"].toString() == QStringLiteral("0x0"),
             true);
    // The ranking reads the verdict across seeds: Murmur3 comes first.
    QCOMPARE(root["ranking"].toArray()[0].toObject()["function"].toString(),
             QStringLiteral("Murmur3"));
    QCOMPARE(at(root["ranking"].toArray()[1].toObject(), {"verdicts", "collisions"}).toString(),
             QStringLiteral("fail"));
}

// A seed XORed into the output: its hashes under every seed are as good as
// its own, and only the seed independence test fails.
void TestCliSeeds::xorSeedFailsIndependence() {
    const QJsonObject root =
        json({"--quality", "--seeds", "16", "--plugin", xorSeed_, "-f", "XXH32", dictionary_});
    const QJsonObject q = resultNamed(root, "XorSeed")["quality"].toObject();
    const QJsonObject tests = at(q, {"seeds", "tests"}).toObject();
    QCOMPARE(tests.size(), qsizetype{6});
    for (const QString& test : tests.keys()) {
        QCOMPARE(tests[test].toObject()["verdict"].toString(), QStringLiteral("pass"));
    }
    QCOMPARE(at(q, {"seed_independence", "verdict"}).toString(), QStringLiteral("fail"));
    QCOMPARE(at(q, {"seed_independence", "seed_bits"}).toInt(), 64);
    QCOMPARE(at(resultNamed(root, "XXH32"), {"quality", "seed_independence", "verdict"}).toString(),
             QStringLiteral("pass"));
}

void TestCliSeeds::sipHashPassesBoth() {
    const ToolRun run =
        runTool({"--quality", "--seeds", "16", "-f", "Additive,SipHash-2-4", dictionary_});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY(text.contains("Recommended for this file: SipHash-2-4, the fastest of those that "
                          "pass every quality test. It is seeded; its verdicts hold across "
                          "16 seeds."));
    QVERIFY(!text.contains("Across 16 seeds:  fail") && !text.contains("Across 16 seeds:  warn"));
    QVERIFY(text.contains("QUALITY: SEED INDEPENDENCE"));
    const qsizetype section = text.indexOf("QUALITY: SEED INDEPENDENCE");
    QVERIFY(text.indexOf("Verdict:  pass", section) > section);
}

void TestCliSeeds::seededPluginIsListed() {
    const ToolRun run = runTool({"--list-functions", "--format", "csv", "--plugin", xorSeed_});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("\nXorSeed,,plugin,,,32,yes\n"));
    QVERIFY(run.out.contains("\nXXH3,,modern,xxHash,"));
    QVERIFY(run.out.contains(",64,yes\n"));
    QVERIFY(run.out.contains("\nFarmHash32-seeded,,modern,FarmHash,"));
    QVERIFY(run.out.contains("\nFarmHash32,,modern,FarmHash,"));
}

// The report under --seeds: the summary's Seeds and seed independence
// columns, a table per seeded function and its heat map of seed bit x
// output bit; without --seeds none of them.
void TestCliSeeds::reportAcrossSeeds() {
    const QString page = path(QStringLiteral("seeds.html"));
    for (const bool seeds : {true, false}) {
        // Additive fails on the dictionary: XXH32 is the one recommended.
        QStringList arguments = {"--report", page, "-f", "XXH32,Additive"};
        if (seeds) {
            arguments << "--seeds"
                      << "4";
        }
        const ToolRun run = runTool(arguments << dictionary_);
        QCOMPARE(run.exitCode, 0);
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        QCOMPARE(html.count("<th>Seeds</th>"), seeds ? 1 : 0);
        QCOMPARE(html.count("<th>Seed independence log2 p</th>"), seeds ? 1 : 0);
        QCOMPARE(html.count("<h3>Across 4 seeds</h3>"), seeds ? 1 : 0);
        QCOMPARE(html.count("Seed bit (key word \u00d7 64 + bit)"), seeds ? 1 : 0);
        QCOMPARE(html.count("It is seeded; its verdicts hold across 4 seeds."), seeds ? 1 : 0);
    }
}

QTEST_GUILESS_MAIN(TestCliSeeds)
#include "tst_cli_seeds.moc"
