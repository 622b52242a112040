// The batch tool's --report, run as a process: the page parses as XML, holds
// a section and seven charts per function, its summary table shows the same
// texts and values as the JSON output of the same file, hostile words stay
// text, a path that cannot be written fails cleanly, and a real browser
// renders the page without an error.
//
// Under "Additive" a word hashes to its length plus its byte sum, so
// anagrams collide: the hostile words below come in anagram pairs, and the
// report lists each pair among the words behind the collisions.

#include "engine/number_text.h"
#include "hash/hash_functions.h"
#include "tests/support/collision_groups.h"
#include "tests/support/report_reader.h"
#include "tests/support/tool_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hashdemo::test::runTool;
using hashdemo::test::ToolRun;

// Another program (the browser) with the same result type.
ToolRun runProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = process.readAllStandardError();
        return run; // a crash or a hang: exit code -1 fails every check
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Anagram pairs of hostile words: each pair collides under Additive.
QByteArray hostileBytes() {
    QByteArray bytes = "<script>alert(1)</script>\n<script>alert(1)</scritp>\n";
    bytes += "a&b\nb&a\n";
    bytes += "\"q'\n'q\"\n";
    bytes += QByteArray("x\0y\ny\0x\n", 8);
    bytes += "\xff\xfe\n\xfe\xff\n";
    return bytes;
}

// 300 lower-case words from a fixed generator, then the hostile pairs.
QByteArray fixtureBytes() {
    QByteArray bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        state = state * 1103515245u + 12345u;
        const int length = 3 + static_cast<int>((state >> 16) % 10);
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            bytes += static_cast<char>('a' + (state >> 16) % 26);
        }
        bytes += '\n';
    }
    return bytes + hostileBytes();
}

using Page = hashdemo::test::ReportPage;
constexpr auto& readPage = hashdemo::test::readReportPage;

QString shortest(double v) {
    return QString::fromStdString(hashdemo::text::shortestText(v));
}

// Writes `bytes` to `path`; false where it cannot.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tool's --report of `words` for one function, to `out`, and the page it
// wrote (empty where there is none).
struct ReportRun {
    ToolRun run;
    QByteArray page;
};
ReportRun reportOf(const QString& words, const QString& out, const QString& function) {
    ReportRun r{runTool({QStringLiteral("--report"), out, QStringLiteral("-f"), function, words}),
                {}};
    QFile file(out);
    if (file.open(QIODevice::ReadOnly)) {
        r.page = file.readAll();
    }
    return r;
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageHoldsEveryFunction();
    void summaryEqualsJson();
    void lookupCostInEverySection();
    void hostileWordsStayText();
    void groupsLargestFirst();
    void unwritableOutput_data();
    void unwritableOutput();
    void browserRendersThePage();

private:
    QTemporaryDir dir_;
    QString words_;
    QString allReport_;
};

void TestReportCli::initTestCase() {
    QVERIFY(dir_.isValid());
    words_ = dir_.filePath(QStringLiteral("words.txt"));
    QVERIFY(writeFile(words_, fixtureBytes()));
    allReport_ = dir_.filePath(QStringLiteral("all.html"));
    // Without -f the report covers every function of the registry, both groups.
    const ToolRun run = runTool({QStringLiteral("--report"), allReport_, words_});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.isEmpty(), run.out.constData());
}

void TestReportCli::pageHoldsEveryFunction() {
    QFile file(allReport_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Page page = readPage(file.readAll());
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    const std::size_t functions = hashdemo::everyHashFunction().size();
    QCOMPARE(page.sections, static_cast<int>(functions));
    QCOMPARE(page.charts, std::vector<int>(functions, 7));
    QCOMPARE(page.rowTexts.size(), functions);
}

void TestReportCli::summaryEqualsJson() {
    const ToolRun json =
        runTool({QStringLiteral("-f"), QStringLiteral("all"), QStringLiteral("--format"),
                 QStringLiteral("json"), QStringLiteral("--quality"), words_});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    const QJsonArray results = root.value(QStringLiteral("results")).toArray();
    QCOMPARE(results.size(), static_cast<qsizetype>(hashdemo::hashFunctions().size()));

    QFile file(allReport_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Page page = readPage(file.readAll());
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    // Each quality column by its heading, with the JSON figure it shows: a
    // heading paired with another test's figure, or columns in another order,
    // show here.
    const struct {
        const char* heading;
        const char* test;
        const char* log2p;
    } qualityColumns[] = {
        {"Collisions log2 p", "collisions", "log2_p"},
        {"Table widths log2 p", "widths", "log2_p_scaled"},
        {"Buckets log2 p", "buckets", "log2_p_scaled"},
        {"Avalanche log2 p", "avalanche", "log2_p_scaled"},
        // After the hash tables' cost, in the order of the test table.
        {"Bit independence log2 p", "bic", "log2_p_scaled"},
    };
    // The columns of a p before the hash tables' cost.
    constexpr std::size_t kBeforeCost = 4;
    // The real tables' lookups, the function's time and the reference's in
    // brackets, after the quality tests.
    const char* const realColumns[] = {
        "flat_hash_set hit ns (ref)",
        "flat_hash_set miss ns (ref)",
        "unordered_set hit ns (ref)",
        "unordered_set miss ns (ref)",
    };
    // Function (with its rank), six window figures, the ranking's ns per
    // word, throughput, the quality tests, the hash tables' cost, the real
    // tables.
    QCOMPARE(page.headings.size(), 10 + static_cast<qsizetype>(std::size(qualityColumns)) +
                                       static_cast<qsizetype>(std::size(realColumns)));
    // A heading's cell in a row: the rows' cells follow the function's name.
    const auto cellOf = [&](const char* heading) {
        return page.headings.indexOf(QLatin1String(heading)) - 1;
    };
    const qsizetype throughput = cellOf("Throughput, median of 5 rounds (MB/s)");
    QVERIFY(throughput >= 0);
    qsizetype previous = throughput;
    const qsizetype tableCost = cellOf("Hash tables probes / ideal");
    for (std::size_t i = 0; i < std::size(qualityColumns); ++i) {
        if (i == kBeforeCost) {
            QVERIFY(tableCost > previous);
            previous = tableCost;
        }
        const qsizetype cell = cellOf(qualityColumns[i].heading);
        QVERIFY2(cell > previous, qualityColumns[i].heading);
        previous = cell;
    }
    for (const char* column : realColumns) {
        const qsizetype cell = cellOf(column);
        QVERIFY2(cell > previous, column);
        previous = cell;
    }

    for (const QJsonValue value : results) {
        const QJsonObject r = value.toObject();
        const QString name = r.value(QStringLiteral("function")).toString();
        QVERIFY2(page.rowTexts.count(name) == 1, qPrintable(name));
        const QStringList& texts = page.rowTexts.at(name);
        const QStringList& values = page.rowValues.at(name);
        QCOMPARE(texts.size(), page.headings.size() - 1);
        // The deterministic figures, text for text with the JSON's pages.
        const QJsonObject coll = r.value(QStringLiteral("collisions")).toObject();
        for (int c = 0; c < 5; ++c) {
            const QString label = page.headings[c + 1];
            QVERIFY2(coll.contains(label), qPrintable(label));
            QCOMPARE(texts[c], coll.value(label).toString());
        }
        // Timing and throughput are measured anew by each run: only their
        // shape can be compared.
        const QString perWord = page.headings[6];
        QVERIFY(r.value(QStringLiteral("timing")).toObject().contains(perWord));
        bool isNumber = false;
        values[5].toDouble(&isNumber);
        QVERIFY(isNumber);
        values[throughput].toDouble(&isNumber);
        QVERIFY(isNumber);

        // The quality tests: log2 p exactly, and the verdict's word.
        const QJsonObject quality = r.value(QStringLiteral("quality")).toObject();
        for (const auto& column : qualityColumns) {
            const QJsonObject test = quality.value(QLatin1String(column.test)).toObject();
            QVERIFY2(test.contains(QLatin1String(column.log2p)),
                     qPrintable(name + QLatin1Char(' ') + QLatin1String(column.test)));
            const double log2p = test.value(QLatin1String(column.log2p)).toDouble();
            const qsizetype cell = cellOf(column.heading);
            QCOMPARE(values[cell], shortest(log2p));
            const QString verdict = test.value(QStringLiteral("verdict")).toString();
            QVERIFY2(texts[cell].endsWith(QLatin1Char(' ') + verdict),
                     qPrintable(texts[cell] + QStringLiteral(" / ") + verdict));
        }

        // The hash tables' cost: the worse side's probes per hit over an
        // ideal hash's at load 0.75, exactly, that side named, and the
        // verdict's word.
        const QJsonObject table = quality.value(QStringLiteral("table")).toObject();
        const QJsonArray probing = table.value(QStringLiteral("probing")).toArray();
        QCOMPARE(probing.size(), 6);
        const QJsonObject low = probing.at(1).toObject();
        const QJsonObject high = probing.at(4).toObject();
        QCOMPARE(low.value(QStringLiteral("side")).toString(), QStringLiteral("low"));
        QCOMPARE(low.value(QStringLiteral("load_target")).toDouble(), 0.75);
        QCOMPARE(high.value(QStringLiteral("side")).toString(), QStringLiteral("high"));
        QCOMPARE(high.value(QStringLiteral("load_target")).toDouble(), 0.75);
        const double lowRatio = low.value(QStringLiteral("ratio_successful")).toDouble();
        const double highRatio = high.value(QStringLiteral("ratio_successful")).toDouble();
        QCOMPARE(values[tableCost], shortest(std::max(lowRatio, highRatio)));
        const QString verdict = table.value(QStringLiteral("verdict")).toString();
        const QString side = highRatio > lowRatio ? QStringLiteral("high") : QStringLiteral("low");
        QVERIFY2(texts[tableCost].endsWith(QLatin1Char(' ') + side + QLatin1Char(' ') + verdict),
                 qPrintable(texts[tableCost]));

        // The real tables are timed anew by each run: a positive figure
        // and its spread, the reference's in brackets.
        for (const char* column : realColumns) {
            const qsizetype cell = cellOf(column);
            bool isNumber = false;
            QVERIFY2(values[cell].toDouble(&isNumber) > 0 && isNumber, column);
            static const QRegularExpression pair(
                QStringLiteral("^\\d+\\.\\d \u00b1\\d+ % \\(\\d+\\.\\d \u00b1\\d+ %\\)$"));
            QVERIFY2(pair.match(texts[cell]).hasMatch(), qPrintable(texts[cell]));
        }
    }
}

// Every function's section shows what a lookup costs whole: its probing
// rows (six, both sides, each load reached printed), the chaining and the
// real tables, and the probing curve's chart; its bucket chart at the one
// width of all, and its time chart from the speed test. A section written for some
// functions only, or rows of one side, fails here.
void TestReportCli::lookupCostInEverySection() {
    QFile file(allReport_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QStringList sections = page.split(QStringLiteral("<section class=\"function\""));
    const std::size_t functions = hashdemo::everyHashFunction().size();
    QCOMPARE(static_cast<std::size_t>(sections.size() - 1), functions);
    static const QRegularExpression probingRow(
        QStringLiteral("<tr><td>(low|high)</td><td>0\\.(5|75|875)</td><td>2\\^\\d+</td>"));
    // The bucket charts of every function at one width, the tables' own.
    static const QRegularExpression bucketTitle(
        QStringLiteral("Bucket loads of the hash tables' 2\\^(\\d+) buckets"));
    QSet<QString> widths;
    for (qsizetype i = 1; i < sections.size(); ++i) {
        const QString section = sections[i].section(QStringLiteral("</section>"), 0, 0);
        const QRegularExpressionMatch bucket = bucketTitle.match(section);
        QVERIFY(bucket.hasMatch());
        widths.insert(bucket.captured(1));
        const QString where = section.section(QStringLiteral("</h2>"), 0, 0);
        QVERIFY2(section.contains(QStringLiteral("<h3>Lookup cost</h3>")), qPrintable(where));
        const QString probing = section.section(QStringLiteral("class=\"lookup-probing\""), 1)
                                    .section(QStringLiteral("</table>"), 0, 0);
        QCOMPARE(probing.count(probingRow), 6);
        QCOMPARE(probing.count(QStringLiteral("<td>low</td>")), 3);
        QVERIFY2(section.contains(QStringLiteral("class=\"lookup-chaining\"")), qPrintable(where));
        QVERIFY2(section.contains(QStringLiteral("class=\"lookup-real\"")), qPrintable(where));
        QVERIFY2(section.contains(
                     QStringLiteral("Linear probing: probes per hit and per miss against load")),
                 qPrintable(where));
        // The time chart from the speed test at the file's lengths.
        QVERIFY2(section.contains(QStringLiteral("Keys of each length, no clock read per call")),
                 qPrintable(where));
    }
    QCOMPARE(widths.size(), 1);
}

void TestReportCli::hostileWordsStayText() {
    // Alone in their file, so that their collisions are the first listed.
    const QString words = dir_.filePath(QStringLiteral("hostile.txt"));
    QVERIFY(writeFile(words, hostileBytes()));
    const ReportRun report =
        reportOf(words, dir_.filePath(QStringLiteral("additive.html")), QStringLiteral("1"));
    QCOMPARE(report.run.exitCode, 0);
    const QByteArray& bytes = report.page;
    const Page page = readPage(bytes);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QCOMPARE(page.sections, 1);
    // The sorter is the page's one script: the word's tags are text.
    QCOMPARE(page.scripts, 1);
    QVERIFY(!bytes.contains("<script>alert"));
    for (const QString& word :
         {QStringLiteral("<script>alert(1)</script>"), QStringLiteral("<script>alert(1)</scritp>"),
          QStringLiteral("a&b"), QStringLiteral("b&a"), QStringLiteral("\"q'"),
          QStringLiteral("'q\""), QStringLiteral("x\\x00y"), QStringLiteral("y\\x00x"),
          QStringLiteral("\\xff\\xfe"), QStringLiteral("\\xfe\\xff")}) {
        QVERIFY2(page.code.contains(word), qPrintable(word));
    }
}

namespace {

// The collision words' section: each item's text and number of words, and
// the note under the list.
struct GroupsSection {
    QStringList items;
    QList<int> codes;
    QString note;
};

// Reads the list item the reader stands at, up to its end: its text and how
// many code elements it holds, so a group's words can be counted.
void readGroupItem(QXmlStreamReader& xml, GroupsSection& section) {
    int codes = 0;
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
        codes += xml.isStartElement() && xml.name() == QLatin1String("code") ? 1 : 0;
        text += xml.isCharacters() ? xml.text().toString() : QString();
    }
    section.items << text;
    section.codes << codes;
}

GroupsSection groupsSection(const QByteArray& page) {
    GroupsSection section;
    QXmlStreamReader xml(page);
    bool inside = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("h3")) {
            inside = xml.readElementText() == QLatin1String("Words behind the worst collisions");
        } else if (inside && xml.name() == QLatin1String("li")) {
            readGroupItem(xml, section);
        } else if (inside && xml.name() == QLatin1String("p")) {
            section.note = xml.readElementText();
            inside = false;
        }
    }
    return section;
}

} // namespace

void TestReportCli::groupsLargestFirst() {
    const QString words = dir_.filePath(QStringLiteral("large.txt"));
    QVERIFY(writeFile(words, hashdemo::test::largeGroups()));
    const ReportRun report =
        reportOf(words, dir_.filePath(QStringLiteral("large.html")), QStringLiteral("additive"));
    QCOMPARE(report.run.exitCode, 0);
    const GroupsSection section = groupsSection(report.page);
    // Largest first, twenty words of the 700 with its count, ten groups.
    QCOMPARE(section.codes, (QList<int>{20, 3, 2, 2, 2, 2, 2, 2, 2, 2}));
    QVERIFY2(section.items[0].endsWith(QString::fromUtf8(", \xe2\x80\xa6 (700 words)")),
             qPrintable(section.items[0]));
    QVERIFY2(section.items[1].endsWith(QStringLiteral("zz, {y, y{ (3 words)")),
             qPrintable(section.items[1]));
    QVERIFY2(section.items[2].endsWith(QStringLiteral("ab, ba (2 words)")),
             qPrintable(section.items[2]));
    QVERIFY2(section.note.contains(QStringLiteral("10 of 13 groups")), qPrintable(section.note));
}

void TestReportCli::unwritableOutput_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("unwritable folder") << QStringLiteral("unwritable");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("full device") << QStringLiteral("full");
}

void TestReportCli::unwritableOutput() {
    QFETCH(QString, kind);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString out;
    QString watched = scratch.path(); // the folder that must stay as it was
    if (kind == QLatin1String("directory")) {
        out = scratch.filePath(QStringLiteral("page.html"));
        QVERIFY(QDir().mkdir(out));
    } else if (kind == QLatin1String("unwritable")) {
        if (geteuid() == 0) {
            QSKIP("running as root, which may write into any folder: no unwritable folder");
        }
        watched = scratch.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(watched));
        QVERIFY(QFile::setPermissions(watched, QFile::ReadOwner | QFile::ExeOwner));
        out = watched + QStringLiteral("/page.html");
    } else if (kind == QLatin1String("missing")) {
        out = scratch.filePath(QStringLiteral("no/such/folder/page.html"));
    } else {
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
            QSKIP("this system has no /dev/full");
        }
        out = QStringLiteral("/dev/full");
    }
    const QStringList before = entries(watched);
    const ToolRun run = runTool(
        {QStringLiteral("--report"), out, QStringLiteral("-f"), QStringLiteral("Murmur"), words_});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(out.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("cannot write"), run.err.constData());
    QCOMPARE(entries(watched), before);
    if (kind == QLatin1String("full")) {
        struct stat st {};
        QCOMPARE(::stat("/dev/full", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }
    QFile::setPermissions(watched, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestReportCli::browserRendersThePage() {
    QString chromium;
    for (const char* name : {"chromium", "chromium-browser"}) {
        chromium = QStandardPaths::findExecutable(QLatin1String(name));
        if (!chromium.isEmpty()) {
            break;
        }
    }
    if (chromium.isEmpty()) {
        QSKIP("Chromium is not installed (scripts/install-deps.sh installs it): the page was "
              "not rendered in a browser");
    }
    const QString out = dir_.filePath(QStringLiteral("murmur.html"));
    QCOMPARE(runTool({QStringLiteral("--report"), out, QStringLiteral("-f"),
                      QStringLiteral("Murmur"), words_})
                 .exitCode,
             0);
    const QString url = QUrl::fromLocalFile(out).toString();
    const auto browse = [&](const QStringList& what) {
        QTemporaryDir profile;
        QStringList arguments = {QStringLiteral("--headless"),
                                 QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--no-first-run"),
                                 QStringLiteral("--disable-background-networking"),
                                 QStringLiteral("--disable-component-update"),
                                 QStringLiteral("--disable-sync"),
                                 QStringLiteral("--enable-logging=stderr"),
                                 QStringLiteral("--user-data-dir=") + profile.path()};
        if (geteuid() == 0) {
            arguments << QStringLiteral("--no-sandbox"); // Chromium refuses root otherwise
        }
        return runProgram(chromium, arguments + what << url, 120000);
    };

    // The page's own messages: a script error, a failed load. Chromium's
    // complaints about the machine (no D-Bus, no GPU) name no page.
    const auto pageErrors = [&](const QByteArray& log) {
        QStringList errors;
        for (const QByteArray& line : log.split('\n')) {
            if (line.contains("CONSOLE") ||
                (line.contains("ERROR") && line.contains("murmur.html"))) {
                errors << QString::fromUtf8(line);
            }
        }
        return errors;
    };

    // 1. The document after its script ran: the sorter marked each heading.
    const ToolRun dom = browse({QStringLiteral("--dump-dom")});
    QCOMPARE(dom.exitCode, 0);
    QVERIFY2(pageErrors(dom.err).isEmpty(), qPrintable(pageErrors(dom.err).join('\n')));
    QCOMPARE(dom.out.count("class=\"sortable\"") + dom.out.count("class=\" sortable\""), 18);

    // 2. A screenshot in a window taller than the page: content from the top,
    // then only background down to the bottom.
    const QString shot = dir_.filePath(QStringLiteral("shot.png"));
    constexpr int kWindowHeight = 6000;
    const ToolRun screenshot = browse({QStringLiteral("--window-size=1280,%1").arg(kWindowHeight),
                                       QStringLiteral("--screenshot=") + shot});
    QCOMPARE(screenshot.exitCode, 0);
    QVERIFY2(pageErrors(screenshot.err).isEmpty(),
             qPrintable(pageErrors(screenshot.err).join('\n')));
    const QImage image(shot);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(1280, kWindowHeight));
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int lastRow = -1;
    std::map<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() - 20; ++x) { // the scroll bar aside
            if (row[x] != background) {
                lastRow = y;
                ++colours[row[x] & 0xf0f0f0u];
            }
        }
    }
    // Header, tables, seven charts in a column or two and the word list:
    // about 4,600 px at 1280 px wide.
    QVERIFY2(lastRow > 1500 && lastRow < 5500, qPrintable(QString::number(lastRow)));
    // Not a blank or a one-colour page: text, bars, the heat map's colours.
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
}

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_report_cli.moc"
