// Which functions a run covers: -f's lists, groups and codes, --list-functions
// in its three formats, and --plugin with the README's example plugin built
// by the system's C compiler and every way a plugin is refused. Expected
// names and counts come from the registry, so that a row added to it needs no
// change here.

#include "cli/request.h"
#include "engine/base_run.h"
#include "hash/hash_functions.h"
#include "tests/support/tool_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace hashdemo;
using namespace hashdemo::test;

namespace {

// Keeps the registry's order, which the tests compare along with the names.
QStringList namesOf(std::span<const HashFunctionInfo> rows) {
    QStringList names;
    for (const HashFunctionInfo& row : rows) {
        names << QString::fromLatin1(row.name);
    }
    return names;
}

// The names that the group all stands for, the built-in last.
QStringList nine() {
    return namesOf(hashFunctions());
}

QStringList modern() {
    return namesOf(libraryHashFunctions());
}

// The window's rows followed by the libraries' rows: the row "all,modern is every" relies on that
// order.
QStringList every() {
    return namesOf(everyHashFunction());
}

// The words and their published 32-bit FNV-1a values, which the README's
// example plugin computes.
const QByteArray kWords("a\nfoobar\n");
// Both values have the top bit set, so as signed 32-bit numbers they are negative: 0xe40c292c is
// shown as -468965076 and 0xbf9cf968 as -1080231576.
constexpr std::uint32_t kFnv1aA = 0xe40c292cu;
constexpr std::uint32_t kFnv1aFoobar = 0xbf9cf968u;

// Takes the first of the three names found on the PATH and returns an empty string when there is
// none, which initTestCase turns into a failure before anything is built.
QString compiler() {
    for (const char* name : {"cc", "gcc", "clang"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

// `source` built as a shared object `so` with the plugin header on the
// include path; the compiler's messages when it fails.
QString buildPlugin(const QString& source, const QString& so) {
    // The arguments go to the compiler as a list, without a shell, so paths with blanks need no
    // quoting. The include option is joined with the source directory's macro while this test is
    // compiled.
    QProcess cc;
    cc.start(compiler(), {QStringLiteral("-shared"), QStringLiteral("-fPIC"),
                          QStringLiteral("-I" HASHDEMO_SOURCE_DIR "/plugin"), QStringLiteral("-o"),
                          so, source});
    // waitForFinished is also false when the compiler can't be started or takes longer than 60
    // seconds. The exit text is appended in each of these cases, so a compiler that fails silently
    // still gives a non-empty result, and empty means success alone.
    if (!cc.waitForFinished(60000) || cc.exitCode() != 0) {
        return QString::fromUtf8(cc.readAllStandardError()) + QStringLiteral(" (exit ") +
               QString::number(cc.exitCode()) + QLatin1Char(')');
    }
    return {};
}

// An unreadable file gives the same empty result as an empty one, so callers must compare with
// something known not to be empty or check for it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The C block that follows the README's marker line.
QByteArray readmeExample() {
    const QByteArray readme = readAll(QStringLiteral(HASHDEMO_SOURCE_DIR "/README.md"));
    // Each search starts where the one before ended, so the block found is the first C block after
    // the marker and not an earlier one. All three positions are checked together before use.
    const qsizetype marker = readme.indexOf("<!-- plugin example: plugin/myhash.c -->");
    const qsizetype open = readme.indexOf("```c\n", marker);
    const qsizetype close = readme.indexOf("\n```\n", open);
    if (marker < 0 || open < 0 || close < 0) {
        return {};
    }
    // Skips the 5 bytes of the opening fence and keeps the newline before the closing one, as a
    // source file ends with a newline. With open at 100 and close at 160, this takes 56 bytes,
    // from 105 to 160.
    return readme.mid(open + 5, close - open - 5 + 1);
}

// README's command that builds the example, as written: the indented line
// of the compiler after the example.
QString readmeBuildCommand() {
    const QByteArray readme = readAll(QStringLiteral(HASHDEMO_SOURCE_DIR "/README.md"));
    const qsizetype marker = readme.indexOf("<!-- plugin example: plugin/myhash.c -->");
    const qsizetype at = readme.indexOf("\n    cc ", marker);
    if (marker < 0 || at < 0) {
        return {};
    }
    const qsizetype end = readme.indexOf('\n', at + 1);
    return QString::fromUtf8(readme.mid(at + 1, end - at - 1)).trimmed();
}

// The plugins' C sources of the refusal rows, by file name.
const char* const kNoHashSource = "int hashdemo_other(void) { return 1; }\n";
// NAME is not defined here: each user puts a #define line in front, so one source serves for
// several plugin names.
const char* const kNamedSource = "#include <hashdemo/plugin.h>\n"
                                 "uint32_t hashdemo_hash(const void* d, size_t n) {\n"
                                 "    (void)d; return (uint32_t)n; }\n"
                                 "const char* hashdemo_name(void) { return NAME; }\n";
// Has no name function, so the tool must find a name itself. The hash is three times the word's
// length: 3 for the one-byte word a.
const char* const kUnnamedSource = "#include <hashdemo/plugin.h>\n"
                                   "uint32_t hashdemo_hash(const void* d, size_t n) {\n"
                                   "    (void)d; return (uint32_t)n * 3u; }\n";

} // namespace

// The slots share a temporary directory that initTestCase fills once with the word file and the
// example plugin; later slots add plugins of their own through build. Lists and refusals are
// tested in this process through parseRequest. Listings and plugins go through runTool, which
// gives the exit code and both output streams to check. The timed loop calls the engine directly.
class TestCliFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_data();
    void lists();
    void refusedItems_data();
    void refusedItems();
    void listFunctions_data();
    void listFunctions();
    void readmeExampleIsTheFile();
    void examplePluginRuns();
    void pluginJoinsTheListing();
    void unnamedPluginTakesItsFileName();
    void badPlugins_data();
    void badPlugins();
    void escapedPluginName();
    void timedLoopWithoutCode_data();
    void timedLoopWithoutCode();

private:
    // Only forms a name inside the temporary directory; nothing is created.
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString build(const QString& name, const QByteArray& source);

    // Owns whatever the tests write: the directory and its contents are removed when the test
    // object is destroyed.
    QTemporaryDir dir_;
    QString words_;
    // The shared object of the example plugin, built once because several slots load it.
    QString example_;
};

// Writes the source beside its object and compiles it. An empty result means that either step
// failed; the compiler's messages are dropped, so callers only check for empty. The suffixes are
// appended, not replaced: base.name becomes base.name.c and base.name.so.
QString TestCliFunctions::build(const QString& name, const QByteArray& source) {
    const QString c = path(name + QStringLiteral(".c"));
    QFile file(c);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) {
        return {};
    }
    // Closed before compiling: the data may still be in the file's buffer, and the compiler would
    // read an incomplete source.
    file.close();
    const QString so = path(name + QStringLiteral(".so"));
    const QString error = buildPlugin(c, so);
    return error.isEmpty() ? so : QString();
}

void TestCliFunctions::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(!compiler().isEmpty(), "no C compiler (cc, gcc or clang) on the PATH");
    words_ = path(QStringLiteral("words.txt"));
    QFile file(words_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kWords), kWords.size());
    file.close();
    // README's command as written, run where its paths lead to the source
    // tree's plugin folder, as from the top of the source tree: a command
    // that misses the header's folder fails here.
    const QString command = readmeBuildCommand();
    QVERIFY2(!command.isEmpty(), "README has no build command after its plugin example");
    QVERIFY(QFile::link(QStringLiteral(HASHDEMO_SOURCE_DIR "/plugin"), path("plugin")));
    QProcess sh;
    sh.setWorkingDirectory(dir_.path());
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(sh.waitForFinished(60000));
    QVERIFY2(
        sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0,
        qPrintable(command + QStringLiteral(": ") + QString::fromUtf8(sh.readAllStandardError())));
    example_ = path(QStringLiteral("myhash.so"));
    QVERIFY2(QFileInfo::exists(example_), qPrintable(command));
}

// Each row gives an argument of -f, the functions it must choose in order, and the codes of those
// that have one. A library function has no code, so the second list may be shorter than the first.
void TestCliFunctions::lists_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("codes"); // of the window's rows only, in order

    // Murmur brings its code 8 and XXH32 brings none, so two names stand beside one code.
    QTest::newRow("two names, the given order, any case")
        << "murmur,xxh32" << QStringList{"Murmur", "XXH32"} << QList<int>{8};
    QTest::newRow("library names in upper case")
        << "CRC-32C,SIPHASH-2-4" << QStringList{"CRC-32C", "SipHash-2-4"} << QList<int>{};
    QTest::newRow("two codes") << "2,7" << QStringList{"Rotating", "Fowler-Noll-Vo"}
                               << QList<int>{2, 7};
    // The built-in closes the group with code 10, so the codes go from 8 to 10.
    QTest::newRow("the window's nine") << "All" << nine() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10};
    QTest::newRow("modern") << "modern" << modern() << QList<int>{};
    QTest::newRow("every") << "EVERY" << every() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10};
    QTest::newRow("all,modern is every")
        << "all,modern" << every() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10};
    // A duplicate keeps its first place: Murmur before the other eight.
    QStringList murmurFirst = nine();
    murmurFirst.removeAll(QStringLiteral("Murmur"));
    murmurFirst.prepend(QStringLiteral("Murmur"));
    QTest::newRow("a name, then its group")
        << "murmur,all" << murmurFirst << QList<int>{8, 1, 2, 3, 4, 5, 6, 7, 10};
    // Duplicates are found by function and not by spelling: a code and two spellings of one name
    // leave a single entry.
    QTest::newRow("a name and its code")
        << "8,murmur,MURMUR" << QStringList{"Murmur"} << QList<int>{8};
    QTest::newRow("every, then modern adds nothing")
        << "every,modern,xxh3" << every() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10};
    // Read as decimal in spite of the leading zero, where C's octal rule would reject the digit 8.
    QTest::newRow("leading zeros") << "08" << QStringList{"Murmur"} << QList<int>{8};
    // The number is kept without its zeros, as -42, though the function it selects is the
    // built-in.
    QTest::newRow("a code that selects the built-in")
        << "-0042" << QStringList{"Orvane"} << QList<int>{-42};
    QTest::newRow("the smallest code")
        << "-2147483648" << QStringList{"Orvane"} << QList<int>{int(-2147483647 - 1)};
}

void TestCliFunctions::lists() {
    QFETCH(QString, argument);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, codes);
    // Passes a whole command line, program name first and a word file last, so that -f is tested
    // as the tool parses it.
    const cli::ParseOutcome outcome = cli::parseRequest({"hashdemo-cli", "-f", argument, "w"});
    QVERIFY2(outcome.request.has_value(), outcome.err.c_str());
    QStringList chosen;
    QList<int> chosenCodes;
    for (const engine::FunctionChoice& f : outcome.request->functions) {
        chosen << f.name;
        // The two kinds are checked differently: a row with a code adds it to the list, while a
        // library row is looked up again by name.
        if (f.hasCode()) {
            chosenCodes << f.code;
        } else {
            // A library row goes by its pointer: the function of its name.
            const HashFunctionInfo* row = hashFunctionNamed(f.name.toStdString());
            // Both pointers are checked before the next lines dereference them.
            QVERIFY(row != nullptr && f.info != nullptr);
            QCOMPARE(QString::fromLatin1(f.info->name), f.name);
            QCOMPARE(reinterpret_cast<void*>(f.fn), reinterpret_cast<void*>(row->fn));
        }
    }
    // Order matters in both lists, as a run shows its functions in the order given.
    QCOMPARE(chosen, names);
    QCOMPARE(chosenCodes, codes);
}

// The second column is text the message must contain: the refused item in quotes, exactly as
// typed, or the words for an empty item.
void TestCliFunctions::refusedItems_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("named"); // what the message quotes

    QTest::newRow("unknown name") << "nosuch"
                                  << "\"nosuch\"";
    // One bad item refuses the whole list; the good one before it is not run alone.
    QTest::newRow("unknown after a good one") << "murmur,nosuch"
                                              << "\"nosuch\"";
    QTest::newRow("empty item inside") << "murmur,,xxh32"
                                       << "empty item";
    // A comma at the end makes an empty last item, which is refused and not ignored.
    QTest::newRow("empty item at the end") << "murmur,"
                                           << "empty item";
    QTest::newRow("only a comma") << ","
                                  << "empty item";
    // Items are not trimmed, and the quotes in the message make the blank visible.
    QTest::newRow("code after a blank") << " 8"
                                        << "\" 8\"";
    QTest::newRow("code before a blank") << "8 "
                                         << "\"8 \"";
    QTest::newRow("a plus sign") << "+8"
                                 << "\"+8\"";
    QTest::newRow("a minus sign alone") << "-"
                                        << "\"-\"";
    // Too long even for a 64-bit integer, so a conversion that overflows must be noticed and not
    // cut off or wrapped.
    QTest::newRow("beyond 64 bits of digits") << "99999999999999999999999"
                                              << "\"99999999999999999999999\"";
    QTest::newRow("beyond 32 bits") << "99999999999"
                                    << "\"99999999999\"";
    // This row and the one below lie just outside the 32-bit range, whose smallest value is
    // accepted in the table for lists.
    QTest::newRow("one past the largest code") << "2147483648"
                                               << "\"2147483648\"";
    QTest::newRow("one below the smallest code") << "-2147483649"
                                                 << "\"-2147483649\"";
    QTest::newRow("hexadecimal") << "0x8"
                                 << "\"0x8\"";
    // The list is split at the comma alone, so the blank belongs to the second item and no group
    // matches it.
    QTest::newRow("a group with a blank") << "all, modern"
                                          << "\" modern\"";
}

void TestCliFunctions::refusedItems() {
    QFETCH(QString, argument);
    QFETCH(QString, named);
    const cli::ParseOutcome outcome = cli::parseRequest({"hashdemo-cli", "-f", argument, "w"});
    QVERIFY(!outcome.request.has_value());
    // Status 2 stands for a command line that can't be used, and the message goes to the error
    // text alone.
    QCOMPARE(outcome.exitStatus, 2);
    QVERIFY(outcome.out.empty());
    const QString err = QString::fromStdString(outcome.err);
    // One newline in all, and at the very end: the message is exactly one complete line.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.endsWith(QLatin1Char('\n')), qPrintable(err));
    QVERIFY2(err.contains(named), qPrintable(err));
}

void TestCliFunctions::listFunctions_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("text") << "text";
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

namespace {

// Appends one row per function of the JSON listing, its fields in the
// table's order and spelling, so all three formats compare alike.
void jsonFunctionRows(const QByteArray& out, std::vector<QStringList>& rows) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());
    for (const QJsonValue v : doc.array()) {
        const QJsonObject o = v.toObject();
        // A null code becomes an empty string, and toString gives an empty string for a null
        // library as well, so absent fields look the same as in the other formats.
        rows.push_back({o["name"].toString(),
                        o["code"].isNull() ? QString() : QString::number(o["code"].toInt()),
                        o["group"].toString(), o["library"].toString(),
                        o["library_version"].toString(), QString::number(o["bits"].toInt()),
                        o["seeded"].toBool() ? "yes" : "no"});
        // toInt and toBool fall back to 0 and false for a wrong type or an absent field. Without
        // these two checks, a missing seeded field would pass as "no".
        QVERIFY(o["bits"].isDouble());
        QVERIFY(o["seeded"].isBool());
    }
}

// Appends one row per function of the text or CSV listing, checking the
// header, the closing note and the text's alignment on the way, with the
// text's "-" for an absent field read as empty.
void tableFunctionRows(const QByteArray& out, bool csv, std::vector<QStringList>& rows) {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // The output ends with a newline, so the split leaves an empty last piece. Taking it off also
    // checks that the last line is complete.
    QCOMPARE(lines.takeLast(), QString());
    const QString header = lines.takeFirst();
    if (csv) {
        QCOMPARE(header, QStringLiteral("name,code,group,library,library_version,bits,seeded"));
    } else {
        QVERIFY2(header.startsWith(QStringLiteral("Name")), qPrintable(header));
        // The note on 64-bit results closes the table.
        QVERIFY2(lines.takeLast().contains(QStringLiteral("low 32 bits")), out.data());
    }
    // Aligned: every line of the table starts its columns where the header does.
    const qsizetype groupColumn = header.indexOf(QStringLiteral("Group"));
    for (const QString& line : lines) {
        // The text is split at two or more blanks, so a cell may contain a single one. The CSV is
        // split at plain commas, which works as long as no field needs quotes.
        QStringList cells = csv ? line.split(QLatin1Char(','))
                                : line.split(QRegularExpression(QStringLiteral("  +")));
        // Comes before the cells are used by index, and catches a field that was itself split.
        QCOMPARE(cells.size(), 7);
        if (!csv) {
            // The search starts after the name, so that a name containing the group's word can't
            // be taken for the group column.
            QCOMPARE(line.indexOf(cells[2], cells[0].size()), groupColumn);
            for (QString& c : cells) {
                c = c == QLatin1String("-") ? QString() : c;
            }
        }
        rows.push_back(cells);
    }
}

// The row the listing shows for one registry entry: a library's function
// has no code and belongs to the modern group.
QStringList expectedFunctionRow(const HashFunctionInfo& row) {
    const bool library = row.library != nullptr;
    return {QString::fromLatin1(row.name),
            library ? QString() : QString::number(row.code),
            library ? "modern" : "all",
            library ? QString::fromLatin1(row.library) : QString(),
            library ? QString::fromLatin1(row.libraryVersion) : QString(),
            QString::number(row.bits),
            row.seeded ? "yes" : "no"};
}

} // namespace

// Each function's row: name, code (empty without one), group, library,
// version, bits, seeded — parsed from any of the three formats.
void TestCliFunctions::listFunctions() {
    QFETCH(QString, format);
    const ToolRun run =
        runTool({QStringLiteral("--list-functions"), QStringLiteral("--format"), format});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    std::vector<QStringList> rows;
    if (format == QLatin1String("json")) {
        jsonFunctionRows(run.out, rows);
    } else {
        tableFunctionRows(run.out, format == QLatin1String("csv"), rows);
    }
    // A failed check in a helper has left only the helper, so the test must stop here before it
    // compares incomplete rows.
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto table = everyHashFunction();
    // Sizes first: the loop indexes the parsed rows by the registry's count.
    QCOMPARE(rows.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        QCOMPARE(rows[i], expectedFunctionRow(table[i]));
    }
}

void TestCliFunctions::readmeExampleIsTheFile() {
    const QByteArray example = readmeExample();
    QVERIFY2(!example.isEmpty(), "README has no plugin example after its marker");
    QCOMPARE(example, readAll(QStringLiteral(HASHDEMO_SOURCE_DIR "/plugin/myhash.c")));
    QCOMPARE(example.count('\n'), 5);
    const QByteArray readme = readAll(QStringLiteral(HASHDEMO_SOURCE_DIR "/README.md"));
    // The command builds that file, into the object the run line loads.
    QVERIFY(readme.contains("    cc -shared -fPIC -I plugin -o myhash.so plugin/myhash.c\n"));
    QVERIFY(readme.contains("--plugin ./myhash.so words.txt\n"));
}

void TestCliFunctions::examplePluginRuns() {
    // The plugin comes last, after the registry's rows, with its own name.
    const ToolRun run =
        runTool({QStringLiteral("-f"), QStringLiteral("every"), QStringLiteral("--plugin"),
                 example_, QStringLiteral("--format"), QStringLiteral("json"), words_});
    // The error text is compared before the exit code, so a failing run shows its message in the
    // test log.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(run.out).object()["results"].toArray();
    QStringList names;
    for (const QJsonValue v : results) {
        names << v.toObject()["function"].toString();
    }
    QCOMPARE(names, every() << QStringLiteral("MyFNV1a"));

    // Its hashes: the published FNV-1a values, shown signed.
    const ToolRun hashes =
        runTool({QStringLiteral("--hashes"), QStringLiteral("-f"), QStringLiteral("murmur"),
                 QStringLiteral("--plugin"), example_, words_});
    QCOMPARE(hashes.exitCode, 0);
    const QStringList lines = QString::fromUtf8(hashes.out).split(QLatin1Char('\n'));
    // The plugin's heading must be found and must not be the first line, since the registry's
    // function chosen by -f comes before it; a result of -1 fails the same check.
    const qsizetype head = lines.indexOf(QStringLiteral("# MyFNV1a (plugin)"));
    QVERIFY2(head > 0, hashes.out.constData());
    // Takes the first two tab-separated fields, the word's index and the hash, and ignores the
    // rest. For the word a this is 0 and -468965076.
    QCOMPARE(lines[head + 1].section(QLatin1Char('\t'), 0, 1),
             QStringLiteral("0\t%1").arg(static_cast<std::int32_t>(kFnv1aA)));
    QCOMPARE(lines[head + 2].section(QLatin1Char('\t'), 0, 1),
             QStringLiteral("1\t%1").arg(static_cast<std::int32_t>(kFnv1aFoobar)));

    // --speed runs it through its pointer beside a library row's loops.
    const ToolRun speed =
        runTool({QStringLiteral("--speed"), QStringLiteral("--quick"), QStringLiteral("-f"),
                 QStringLiteral("xxh32"), QStringLiteral("--plugin"), example_,
                 QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(speed.exitCode, 0);
    // The newline in front ties the name to the start of a line, so a longer name ending alike
    // would not match.
    QVERIFY(speed.out.contains("\nXXH32,0,1,"));
    QVERIFY(speed.out.contains("\nMyFNV1a,0,65536,"));
}

void TestCliFunctions::pluginJoinsTheListing() {
    const ToolRun run = runTool({QStringLiteral("--list-functions"), QStringLiteral("--plugin"),
                                 example_, QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(run.exitCode, 0);
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), int(everyHashFunction().size()) + 3); // header, rows, plugin, ""
    // The last row stands before the empty piece after the final newline. A plugin leaves code,
    // library and version empty and forms a group of its own.
    QCOMPARE(lines[lines.size() - 2], QStringLiteral("MyFNV1a,,plugin,,,32,no"));
}

// The file's name contains a dot of its own, to show that only the .so is removed.
void TestCliFunctions::unnamedPluginTakesItsFileName() {
    const QString so = build(QStringLiteral("base.name"), kUnnamedSource);
    QVERIFY(!so.isEmpty());
    const ToolRun run = runTool({QStringLiteral("--hashes"), QStringLiteral("-f"),
                                 QStringLiteral("1"), QStringLiteral("--plugin"), so, words_});
    QCOMPARE(run.exitCode, 0);
    // The base name without its last extension only.
    QVERIFY2(run.out.contains("\n# base.name (plugin)\n0\t3\t"), run.out.constData());
}

void TestCliFunctions::badPlugins_data() {
    QTest::addColumn<QString>("name"); // a file built or written here, or a path
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("plugins"); // how often it is given
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("missing file") << "missing.so" << QByteArray() << 1 << 1 << "no such file";
    QTest::newRow("a directory") << "." << QByteArray() << 1 << 1 << "directory";
    QTest::newRow("not a shared object")
        << "text.so" << QByteArray("not an object\n") << 1 << 1 << "shared object";
    QTest::newRow("no hashdemo_hash")
        << "nohash" << QByteArray(kNoHashSource) << 1 << 1 << "hashdemo_hash";
    QTest::newRow("a built-in name in another case")
        << "murmur" << (QByteArray("#define NAME \"MURMUR\"\n") + kNamedSource) << 1 << 2
        << "\"MURMUR\"";
    QTest::newRow("a library name")
        << "crc" << (QByteArray("#define NAME \"crc-32\"\n") + kNamedSource) << 1 << 2
        << "\"crc-32\"";
    QTest::newRow("a group's name")
        << "every" << (QByteArray("#define NAME \"Every\"\n") + kNamedSource) << 1 << 2
        << "\"Every\"";
    QTest::newRow("another plugin's name")
        << "twice" << (QByteArray("#define NAME \"Twice\"\n") + kNamedSource) << 2 << 2
        << "\"Twice\"";
    QTest::newRow("a type code as its name")
        << "eight" << (QByteArray("#define NAME \"8\"\n") + kNamedSource) << 1 << 2
        << "\"8\" is refused: its name is a type code";
    QTest::newRow("a name with controls and a byte that is not UTF-8")
        << "controls" << (QByteArray("#define NAME \"b\\x1b[2J\\xff\"\n") + kNamedSource) << 1 << 2
        << "\"b\\x1b[2J\\xff\" is refused";
    QTest::newRow("more plugins than trampolines")
        << "many" << QByteArray(kUnnamedSource) << 9 << 2 << "at most 8";
}

void TestCliFunctions::badPlugins() {
    QFETCH(QString, name);
    QFETCH(QByteArray, source);
    QFETCH(int, plugins);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QString file = path(name);
    // Four cases: bytes written as they are, a source to compile, the directory itself, and
    // otherwise a path at which no file exists.
    if (name.endsWith(QLatin1String(".so")) && !source.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source);
    } else if (!source.isEmpty()) {
        file = build(name, source);
        QVERIFY(!file.isEmpty());
    } else if (name == QLatin1String(".")) {
        file = dir_.path();
    }
    QStringList arguments = {QStringLiteral("-f"), QStringLiteral("all")};
    for (int i = 0; i < plugins; ++i) {
        // A copy of its own for each: the same object opened twice is one.
        QString copy = file;
        if (i > 0) {
            copy = path(QStringLiteral("copy%1-").arg(i) + QFileInfo(file).fileName());
            // QFile::copy never overwrites, so a copy left by an earlier row would make it fail.
            QFile::remove(copy);
            QVERIFY(QFile::copy(file, copy));
        }
        arguments << QStringLiteral("--plugin") << copy;
    }
    arguments << words_;
    const ToolRun run = runTool(arguments);
    // The arguments ask for all functions as well, yet a bad plugin must stop the run before any
    // of them produces output.
    QCOMPARE(run.exitCode, exitCode);
    // Nothing runs: no output, one line naming what failed.
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QStringLiteral("hashdemo-cli: ")), qPrintable(err));
    QVERIFY2(err.contains(says), qPrintable(err));
}

void TestCliFunctions::escapedPluginName() {
    // A quote and a backslash are a name's only characters that an output
    // escapes: names with controls or bytes that are not UTF-8 are refused.
    const QString so = build(QStringLiteral("escaped"),
                             QByteArray("#define NAME \"b\\\"q\\\\d\"\n") + kNamedSource);
    QVERIFY(!so.isEmpty());
    for (const char* format : {"text", "json", "csv"}) {
        const ToolRun run =
            runTool({QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("--plugin"), so,
                     QStringLiteral("--format"), QString::fromLatin1(format), words_});
        QCOMPARE(run.exitCode, 0);
        const QByteArray shown = qstrcmp(format, "json") == 0  ? QByteArray("b\\\"q\\\\\\\\d")
                                 : qstrcmp(format, "csv") == 0 ? QByteArray("\"b\"\"q\\\\d\"")
                                                               : QByteArray("b\"q\\\\d");
        QVERIFY2(run.out.contains(shown), run.out.constData());
    }
    const ToolRun json = runTool({QStringLiteral("--hashes"), QStringLiteral("--format"),
                                  QStringLiteral("json"), QStringLiteral("--plugin"), so, words_});
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(json.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(rows.last().toObject()["function"].toString(), QStringLiteral("b\"q\\\\d"));
}

void TestCliFunctions::timedLoopWithoutCode_data() {
    QTest::addColumn<QString>("name");
    // One data row per registry entry, tagged with its name, so a failure names the function.
    for (const HashFunctionInfo& row : everyHashFunction()) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name);
    }
}

// Every row through hashWords: a window row by its code (the generator), a
// library row through its pointer; both give the function's value for each
// word in order, and one time per word.
void TestCliFunctions::timedLoopWithoutCode() {
    QFETCH(QString, name);
    WordList words;
    // The empty line is no word, so five lines give four words. One word holds a byte that is not
    // valid UTF-8, and foobar comes twice to check that a repeat gets its own hash and time.
    words.assign(std::string("a\nfoobar\n\nhello\xff\nfoobar\n"));
    QCOMPARE(words.size(), std::size_t{4});
    const auto chosen = engine::chooseFunctions(name);
    // Each registry name must choose exactly one function, which the next line takes without
    // further checks.
    QVERIFY(chosen && chosen->size() == 1);
    const engine::FunctionChoice& f = chosen->front();
    const engine::HashLists lists = engine::hashWords(words, f);
    QCOMPARE(lists.hashes.size(), words.size());
    QCOMPARE(lists.times.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A direct call through the pointer gives the reference, so the timed loop may not skip,
        // reorder or alter a word.
        QCOMPARE(lists.hashes[i], f.fn(words[i]));
        // Zero is allowed because a short hash can take less than one step of the clock.
        QVERIFY(lists.times[i] >= 0.0f);
    }
    if (f.hasCode()) {
        // A function with a code can also be run by the code alone, and both ways must agree. Only
        // the hashes are compared, since times differ from run to run.
        QCOMPARE(lists.hashes, engine::hashWords(words, f.code).hashes);
    }
}

// A main without a GUI application is enough here, as the tool and the compiler are run as
// separate processes.
QTEST_GUILESS_MAIN(TestCliFunctions)
#include "tst_cli_functions.moc"
