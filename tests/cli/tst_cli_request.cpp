// The tool's command line as a request, apart from running it: the one mode
// each combination of options selects, the defaults that depend on the mode
// (-f every for --report, all for --speed), the order in which refusals are checked
// (the first that applies is the one reported) and the writers' table behind
// --format.

#include "cli/batch_command.h"
#include "cli/request.h"
#include "cli/writers.h"

#include <QtTest>

using namespace hashdemo;
using namespace hashdemo::cli;

// Qt Test keeps column values as QVariant, so the enum is declared a metatype for addColumn and
// QFETCH. The macro specialises a Qt template, so it has to stand outside any namespace and ahead
// of its first use.
Q_DECLARE_METATYPE(hashdemo::cli::Request::Mode)

namespace {

ParseOutcome parse(const QStringList& arguments) {
    // parseRequest expects the whole argument list, program name first. That first element does
    // not count as a word file: the "no file" row passes nothing else and is refused for lack of
    // one.
    return parseRequest(QStringList{QStringLiteral("hashdemo-cli")} + arguments);
}

} // namespace

class TestCliRequest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name, NAME_data() with NAME(), and runs the slot once
    // per row. Rename the two together, or the test loses its rows.
    void modes_data();
    void modes();
    void speedOptions();
    void refusals_data();
    void refusals();
    void helpAndVersion();
    void writers();
};

void TestCliRequest::modes_data() {
    // Each row streams its values in the order of these columns and in their types, and QFETCH
    // finds a column by the name of its variable. A new column therefore needs a value in every
    // row and a matching QFETCH.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request::Mode>("mode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("functions");
    QTest::addColumn<bool>("quality");
    QTest::addColumn<bool>("speed");

    using M = Request::Mode;
    // The 9 is written out, so a change in the default set of functions has to be followed in
    // these rows.
    QTest::newRow("a file alone: every function, text")
        << QStringList{"f"} << M::Run << "text" << 9 << false << false;
    QTest::newRow("quality") << QStringList{"--quality", "-f", "all", "f"} << M::Run << "text" << 9
                             << true << false;
    QTest::newRow("format in upper case")
        << QStringList{"--format", "CSV", "f"} << M::Run << "csv" << 9 << false << false;
    QTest::newRow("hashes") << QStringList{"--hashes", "--format", "json", "f"} << M::Hashes
                            << "json" << 9 << false << false;
    // The tests' option is no mode: the listing ignores it.
    QTest::newRow("hashes with quality")
        << QStringList{"--hashes", "--quality", "f"} << M::Hashes << "text" << 9 << true << false;
    QTest::newRow("speed alone: every function")
        << QStringList{"--speed"} << M::Speed << "text" << 9 << false << true;
    QTest::newRow("speed of one function")
        << QStringList{"--speed", "-f", "murmur"} << M::Speed << "text" << 1 << false << true;
    // A report without -f takes everyHashFunction(), so the count is read from that list. The cast
    // matches the int column.
    QTest::newRow("report: every function")
        << QStringList{"--report", "o.html", "f"} << M::Report << "text"
        << int(everyHashFunction().size()) << false << false;
    QTest::newRow("report of one function") << QStringList{"--report", "o.html", "-f", "8", "f"}
                                            << M::Report << "text" << 1 << false << false;
    // With --report, --speed selects no mode of its own: the mode stays Report, the speed options
    // are filled in, and the functions follow the report's default.
    QTest::newRow("report with the speed section")
        << QStringList{"--report", "o.html", "--speed", "f"} << M::Report << "text"
        << int(everyHashFunction().size()) << false << true;
}

void TestCliRequest::modes() {
    QFETCH(QStringList, arguments);
    QFETCH(Request::Mode, mode);
    QFETCH(QString, format);
    QFETCH(int, functions);
    QFETCH(bool, quality);
    QFETCH(bool, speed);

    const ParseOutcome parsed = parse(arguments);
    // A failed check returns from the slot, so the dereference below is reached only with a
    // request present. The parser's message tells why a row failed.
    QVERIFY2(parsed.request.has_value(), parsed.err.c_str());
    const Request& r = *parsed.request;
    QCOMPARE(r.mode, mode);
    QCOMPARE(QString::fromLatin1(r.writer->name), format);
    QCOMPARE(int(r.functions.size()), functions);
    QCOMPARE(r.quality, quality);
    QCOMPARE(r.speed.has_value(), speed);
    // Speed rows pass no word file, so there is no name to compare.
    if (mode != Request::Mode::Speed) {
        QCOMPARE(r.file, QStringLiteral("f"));
    }
    if (mode == Request::Mode::Report) {
        QCOMPARE(r.reportPath, QStringLiteral("o.html"));
    }
}

void TestCliRequest::speedOptions() {
    const ParseOutcome full = parse({"--speed"});
    const ParseOutcome quick = parse({"--speed", "--quick"});
    QVERIFY(full.request && quick.request);
    // Compared with the library's own options rather than a number, so a new budget there needs no
    // edit here.
    QCOMPARE(full.request->speed->budget, KeySpeedOptions{}.budget);
    QCOMPARE(quick.request->speed->budget, quickKeySpeedOptions().budget);
}

void TestCliRequest::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    // The start of the message after the program's name; a row may stop early, as the one for an
    // unknown format and function does before the list of formats.
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QStringList{} << "no word file given";
    QTest::newRow("two files") << QStringList{"a", "b"} << "one word file expected, 2 given";
    // An empty argument still counts as one file given, so it gets its own message and not "no
    // word file given".
    QTest::newRow("empty name") << QStringList{""} << "the word file's name is empty";
    QTest::newRow("speed with a file")
        << QStringList{"--speed", "f"} << "--speed takes no word file";
    QTest::newRow("speed with quality")
        << QStringList{"--speed", "--quality"} << "--speed excludes --hashes and --quality";
    QTest::newRow("quick without speed")
        << QStringList{"--quick", "f"} << "--quick goes with --speed";
    QTest::newRow("unknown format")
        << QStringList{"--format", "xml", "f"} << "unknown format \"xml\": text, json or csv";
    QTest::newRow("report and hashes") << QStringList{"--report", "o", "--hashes", "f"}
                                       << "--report and --hashes exclude each other";
    QTest::newRow("unknown function")
        << QStringList{"-f", "nope", "f"} << "unknown function \"nope\"";
    // The file is checked before the format, the format before the function.
    QTest::newRow("no file and an unknown format")
        << QStringList{"--format", "xml"} << "no word file given";
    QTest::newRow("unknown format and function")
        << QStringList{"--format", "xml", "-f", "nope", "f"} << "unknown format \"xml\"";
    // The doubled backslash makes the expected text a, \x0a, b: the line feed, code 10, is shown
    // as hex 0a and the message stays on one line.
    QTest::newRow("a line feed in a value is shown escaped")
        << QStringList{"--format", "a\nb", "f"} << "unknown format \"a\\x0ab\"";
}

void TestCliRequest::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ParseOutcome parsed = parse(arguments);
    QVERIFY(!parsed.request.has_value());
    // The casts give QCOMPARE the same type on both sides.
    QCOMPARE(parsed.exitStatus, int(kExitUsage));
    QVERIFY(parsed.out.empty());
    const QString err = QString::fromStdString(parsed.err);
    // Only the two ends are checked, which leaves room for the rest of a message that a row cuts
    // short.
    QVERIFY2(err.startsWith("hashdemo-cli: " + message), qPrintable(err));
    QVERIFY2(err.endsWith(" (see --help)\n"), qPrintable(err));
}

void TestCliRequest::helpAndVersion() {
    // Help wins over refusals: the unknown format and the absent file would each be refused
    // otherwise. An empty request is thus no sign of failure by itself; exitStatus tells the two
    // apart.
    const ParseOutcome help = parse({"--help", "--format", "xml"});
    QVERIFY(!help.request.has_value());
    QCOMPARE(help.exitStatus, int(kExitOk));
    QVERIFY(help.err.empty());
    // The formats in the help come from the writers' table.
    QVERIFY(QString::fromStdString(help.out).contains("text, json or csv"));
    const ParseOutcome version = parse({"--version"});
    // The version is joined by literal concatenation, so HASHDEMO_VERSION must expand to a quoted
    // string.
    QCOMPARE(version.out, std::string("hashdemo-cli " HASHDEMO_VERSION "\n"));
}

void TestCliRequest::writers() {
    QCOMPARE(writerNames(), QStringLiteral("text, json or csv"));
    for (const char* name : {"text", "json", "csv"}) {
        // Looking up "JSON" must find the writer named "json": letter case is ignored, and the
        // name keeps the table's spelling.
        const Writer* w = writerNamed(QString::fromLatin1(name).toUpper());
        QVERIFY(w != nullptr);
        QCOMPARE(QString::fromLatin1(w->name), QString::fromLatin1(name));
        // Every format writes the whole run somewhere, and --speed.
        QVERIFY(w->function != nullptr || w->end != nullptr);
        QVERIFY(w->speed != nullptr);
    }
    // A failed lookup gives null, not a default writer. That holds for a null string too, and for
    // "text " since spaces are not trimmed.
    QVERIFY(writerNamed(QStringLiteral("yaml")) == nullptr);
    QVERIFY(writerNamed(QString()) == nullptr);
    QVERIFY(writerNamed(QStringLiteral("text ")) == nullptr);
}

// The guiless main needs no display. The moc output is included below because the Q_OBJECT class
// is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCliRequest)
#include "tst_cli_request.moc"
