// The floors of ARCHITECTURE.md against the sources: every `#include` of a
// product folder (and of its tests in tests/<folder>/) names a header of its
// own folder or of a folder its row's "may use" lists, and the core floors
// include Qt Core's headers at most. The table is read from ARCHITECTURE.md
// itself, so that the document and the check cannot drift apart: an include
// up a floor, a folder without a row or a row the check cannot read fails
// here. Benchmarks are left out: they measure across floors on purpose (the
// tool's quality run from bench/quality, for one).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>

namespace {

struct FloorRow {
    QString folder; // "hash", without the slash
    int floor = 0;  // 0 for a row whose floor is "-"
    QString uses;   // the "may use" cell as written
};

struct FloorTable {
    QList<FloorRow> rows;
    int coreFirst = 0; // the floors that use Qt Core at most
    int coreLast = 0;
    QString error; // why the text could not be read; empty when it could
};

QString backticked(const QString& cell) {
    static const QRegularExpression name(QStringLiteral("^`([a-z_]+)/?`$"));
    const QRegularExpressionMatch m = name.match(cell.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The table under "Floors and what may include what", and the sentence that
// names the core floors.
FloorTable readFloorTable(const QString& markdown) {
    FloorTable table;
    static const QRegularExpression core(
        QStringLiteral(R"(core floors\s+\((\d+) to (\d+)\)\s+use Qt Core at most)"));
    const QRegularExpressionMatch coreMatch = core.match(markdown);
    if (!coreMatch.hasMatch()) {
        table.error =
            QStringLiteral("no sentence \"The core floors (N to M) use Qt Core at most\"");
        return table;
    }
    table.coreFirst = coreMatch.captured(1).toInt();
    table.coreLast = coreMatch.captured(2).toInt();
    bool inTable = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("| floor | target |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QStringLiteral("| ---"))) {
            continue;
        }
        if (!line.startsWith(QLatin1Char('|'))) {
            break;
        }
        const QStringList cells = line.split(QLatin1Char('|'));
        // "", floor, target, what it holds, may use, "".
        if (cells.size() < 6) {
            table.error = QStringLiteral("a row of fewer than four cells: ") + line;
            return table;
        }
        FloorRow row;
        const QString floor = cells[1].trimmed();
        bool number = false;
        row.floor = floor == QStringLiteral("-") ? 0 : floor.toInt(&number);
        row.folder = backticked(cells[2]);
        row.uses = cells[cells.size() - 2].trimmed();
        if ((floor != QStringLiteral("-") && !number) || row.folder.isEmpty()) {
            table.error = QStringLiteral("a row whose floor or target does not read: ") + line;
            return table;
        }
        table.rows.append(row);
    }
    if (table.rows.isEmpty()) {
        table.error = QStringLiteral("no floor table (a line starting \"| floor | target |\")");
    }
    return table;
}

const FloorRow* rowOf(const FloorTable& table, const QString& folder) {
    for (const FloorRow& row : table.rows) {
        if (row.folder == folder) {
            return &row;
        }
    }
    return nullptr;
}

// The folders a row's "may use" cell allows: the backticked names, or
// "floors A to B" with "except" and backticked names taken out; "nothing"
// and words without a folder (Qt Core, the hash libraries) allow none.
// Nothing when the cell reads as neither.
std::optional<QSet<QString>> allowedFolders(const FloorTable& table, const FloorRow& row) {
    QSet<QString> allowed;
    static const QRegularExpression range(QStringLiteral(R"(^floors (\d+) to (\d+)(.*)$)"));
    static const QRegularExpression name(QStringLiteral("`([a-z_]+)/?`"));
    const QRegularExpressionMatch r = range.match(row.uses);
    QSet<QString> named;
    for (auto it = name.globalMatch(row.uses); it.hasNext();) {
        named.insert(it.next().captured(1));
    }
    if (r.hasMatch()) {
        const int first = r.captured(1).toInt();
        const int last = r.captured(2).toInt();
        const QString rest = r.captured(3).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(QStringLiteral("except "))) {
            return std::nullopt;
        }
        for (const FloorRow& other : table.rows) {
            if (other.floor >= first && other.floor <= last && !named.contains(other.folder)) {
                allowed.insert(other.folder);
            }
        }
        return allowed;
    }
    for (const QString& folder : named) {
        if (rowOf(table, folder) == nullptr) {
            return std::nullopt;
        }
    }
    if (named.isEmpty() && row.uses != QStringLiteral("nothing") &&
        !row.uses.startsWith(QStringLiteral("Qt Core"))) {
        return std::nullopt;
    }
    return named;
}

// The project folder an include names ("run/word_list.h" names run), or
// an empty string for a system header, a header of the same folder or a
// path the table has no row for (tests/support, bench/...).
QString includedFolder(const FloorTable& table, const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return {};
    }
    const QString first = path.left(slash);
    return rowOf(table, first) != nullptr ? first : QString();
}

// A Qt header's module: <QString> and <QtCore/QString> are Qt Core's.
// Empty for a header that is not Qt's.
QString qtModule(const QString& path, const QString& qtHeaders) {
    static const QRegularExpression qtPath(QStringLiteral("^(Qt[A-Za-z]+)/"));
    const QRegularExpressionMatch m = qtPath.match(path);
    if (m.hasMatch()) {
        return m.captured(1);
    }
    if (!path.startsWith(QLatin1Char('Q')) || path.contains(QLatin1Char('/'))) {
        return {};
    }
    for (const QString& module : QDir(qtHeaders).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(qtHeaders + QLatin1Char('/') + module + QLatin1Char('/') + path)) {
            return module;
        }
    }
    return {};
}

struct Include {
    int line = 0;
    bool angled = false; // <...> rather than "..."
    QString path;
};

QList<Include> includesOf(const QString& source) {
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<Include> found;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = include.match(lines[i]);
        if (m.hasMatch()) {
            found.append(
                {static_cast<int>(i + 1), m.captured(1) == QStringLiteral("<"), m.captured(2)});
        }
    }
    return found;
}

// Why one include of a file in `folder`'s sources (or, with `tests`, of its
// tests, which have Qt Test besides) breaks the floors; nothing when it does
// not.
std::optional<QString> violation(const FloorTable& table, const QString& folder,
                                 const Include& include, const QString& qtHeaders,
                                 bool tests = false) {
    const FloorRow* row = rowOf(table, folder);
    if (row == nullptr) {
        return QStringLiteral("the folder %1 has no row in the floor table").arg(folder);
    }
    const std::optional<QSet<QString>> allowed = allowedFolders(table, *row);
    if (!allowed) {
        return QStringLiteral("the \"may use\" of %1 does not read: %2").arg(folder, row->uses);
    }
    if (!include.angled) {
        const QString other = includedFolder(table, include.path);
        if (!other.isEmpty() && other != folder && !allowed->contains(other)) {
            return QStringLiteral("%1 includes %2, which its floor may not use")
                .arg(folder, include.path);
        }
        return std::nullopt;
    }
    const bool core = row->floor >= table.coreFirst && row->floor <= table.coreLast;
    const QString module = core ? qtModule(include.path, qtHeaders) : QString();
    const bool allowedModule =
        module == QStringLiteral("QtCore") || (tests && module == QStringLiteral("QtTest"));
    if (!module.isEmpty() && !allowedModule) {
        return QStringLiteral("%1 is a core floor and includes <%2> of %3")
            .arg(folder, include.path, module);
    }
    return std::nullopt;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Every violation in the C and C++ files under `dir`, checked as `folder`'s
// sources or, with `tests`, its tests.
QStringList violationsUnder(const FloorTable& table, const QString& folder, const QString& dir,
                            bool tests) {
    QStringList found;
    const QString qtHeaders = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const Include& include : includesOf(readText(path))) {
            if (std::optional<QString> why = violation(table, folder, include, qtHeaders, tests)) {
                found << QStringLiteral("%1:%2: %3")
                             .arg(QDir(QStringLiteral(HASHDEMO_SOURCE_DIR)).relativeFilePath(path))
                             .arg(include.line)
                             .arg(*why);
            }
        }
    }
    return found;
}

FloorTable projectTable() {
    return readFloorTable(readText(QStringLiteral(HASHDEMO_SOURCE_DIR "/ARCHITECTURE.md")));
}

// A small table in the document's own words, for the rows below.
const char* const kSmallTable = "The core floors (1 to 2) use Qt Core at most.\n"
                                "\n"
                                "| floor | target | what it holds | may use |\n"
                                "| --- | --- | --- | --- |\n"
                                "| 1 | `hash/` | the registry | Qt Core and the hash libraries |\n"
                                "| 2 | `run/` | words | `hash` |\n"
                                "| 3 | `ui/` | the window | floors 1 to 2 |\n"
                                "| 3 | `report/` | the page | floors 1 to 2 |\n"
                                "| 4 | `cli/` | the tool | floors 1 to 3 except `ui` |\n"
                                "| - | `plugin/` | the C interface | nothing |\n"
                                "\n"
                                "Rules that follow.\n";

} // namespace

class TestFloors : public QObject {
    Q_OBJECT

private slots:
    void readsTheDocumentsTable();
    void judgesAnInclude_data();
    void judgesAnInclude();
    void everyFolderHasARow();
    void includes_data();
    void includes();
};

void TestFloors::readsTheDocumentsTable() {
    const FloorTable table = projectTable();
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.coreFirst, 1);
    QVERIFY(table.coreLast >= 5);
    // The lowest floor's row and the highest's: a table read a column off
    // would give other folders here.
    const FloorRow* hash = rowOf(table, QStringLiteral("hash"));
    QVERIFY(hash != nullptr);
    QCOMPARE(hash->floor, 1);
    QCOMPARE(*allowedFolders(table, *hash), QSet<QString>{});
    const FloorRow* cli = rowOf(table, QStringLiteral("cli"));
    QVERIFY(cli != nullptr);
    const QSet<QString> cliUses = *allowedFolders(table, *cli);
    QVERIFY(cliUses.contains(QStringLiteral("engine")));
    QVERIFY(cliUses.contains(QStringLiteral("report")));
    QVERIFY(!cliUses.contains(QStringLiteral("ui")));
    QVERIFY(!cliUses.contains(QStringLiteral("cli")));
    for (const FloorRow& row : table.rows) {
        QVERIFY2(allowedFolders(table, row).has_value(), qPrintable(row.uses));
    }
}

void TestFloors::judgesAnInclude_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("tests");
    // The likely mistakes of a reader of the table: a floor's range read as
    // open, "except" ignored, a sibling on the same floor let in, the own
    // folder refused, a Qt module outside Qt Core let into a core floor.
    QTest::newRow("own folder") << "run"
                                << "\"run/word_list.h\"" << false << false;
    QTest::newRow("named below") << "run"
                                 << "\"hash/hash_functions.h\"" << false << false;
    QTest::newRow("up a floor") << "hash"
                                << "\"run/word_list.h\"" << true << false;
    QTest::newRow("range's last floor") << "ui"
                                        << "\"run/word_list.h\"" << false << false;
    QTest::newRow("sibling on the floor") << "ui"
                                          << "\"report/page.h\"" << true << false;
    QTest::newRow("range with except") << "cli"
                                       << "\"report/page.h\"" << false << false;
    QTest::newRow("the except") << "cli"
                                << "\"ui/wind_demo.h\"" << true << false;
    QTest::newRow("nothing") << "plugin"
                             << "\"hash/hash_functions.h\"" << true << false;
    QTest::newRow("no folder") << "plugin"
                               << "\"hashdemo/plugin.h\"" << false << false;
    QTest::newRow("support of the tests") << "hash"
                                          << "\"tests/support/test_support.h\"" << false << false;
    QTest::newRow("core with Qt Core") << "run"
                                       << "<QString>" << false << false;
    QTest::newRow("core with Qt Core by module") << "run"
                                                 << "<QtCore/QString>" << false << false;
    QTest::newRow("core with Qt Widgets") << "run"
                                          << "<QWidget>" << true << false;
    QTest::newRow("core with Qt Gui by module") << "hash"
                                                << "<QtGui/QImage>" << true << false;
    QTest::newRow("above the core with Qt Widgets") << "ui"
                                                    << "<QWidget>" << false << false;
    QTest::newRow("core with the C++ library") << "hash"
                                               << "<vector>" << false << false;
    QTest::newRow("tests with Qt Test") << "run"
                                        << "<QTest>" << false << true;
    QTest::newRow("sources with Qt Test") << "run"
                                          << "<QTest>" << true << false;
    QTest::newRow("tests with Qt Widgets") << "run"
                                           << "<QtWidgets/QWidget>" << true << true;
    QTest::newRow("a folder without a row") << "fuzz"
                                            << "\"hash/hash_functions.h\"" << true << false;
}

void TestFloors::judgesAnInclude() {
    QFETCH(QString, folder);
    QFETCH(QString, include);
    QFETCH(bool, refused);
    QFETCH(bool, tests);
    const FloorTable table = readFloorTable(QString::fromLatin1(kSmallTable));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.rows.size(), 6);
    const QList<Include> found = includesOf(QStringLiteral("#include ") + include + '\n');
    QCOMPARE(found.size(), 1);
    const std::optional<QString> why = violation(
        table, folder, found.front(), QLibraryInfo::path(QLibraryInfo::HeadersPath), tests);
    QVERIFY2(why.has_value() == refused, qPrintable(why.value_or(QStringLiteral("allowed"))));
}

// A folder of sources that the table does not name would escape the check.
void TestFloors::everyFolderHasARow() {
    const FloorTable table = projectTable();
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const QSet<QString> outside = {QStringLiteral("tests"),   QStringLiteral("bench"),
                                   QStringLiteral("fuzz"),    QStringLiteral("build"),
                                   QStringLiteral("scripts"), QStringLiteral("cmake"),
                                   QStringLiteral("data")};
    const QDir root(QStringLiteral(HASHDEMO_SOURCE_DIR));
    for (const QString& dir : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (outside.contains(dir) || dir.startsWith(QStringLiteral("build"))) {
            continue;
        }
        QDirIterator sources(
            root.filePath(dir),
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")}, QDir::Files,
            QDirIterator::Subdirectories);
        if (sources.hasNext()) {
            QVERIFY2(rowOf(table, dir) != nullptr,
                     qPrintable(dir + QStringLiteral("/ holds sources and no floor row")));
        }
    }
}

void TestFloors::includes_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("tests");
    const FloorTable table = projectTable();
    for (const FloorRow& row : table.rows) {
        QTest::newRow(qPrintable(row.folder)) << row.folder << row.folder << false;
        const QString tests = QStringLiteral("tests/") + row.folder;
        if (QFileInfo(QStringLiteral(HASHDEMO_SOURCE_DIR "/") + tests).isDir()) {
            QTest::newRow(qPrintable(tests)) << row.folder << tests << true;
        }
    }
}

// Every include of the folder's sources, and of its tests, within its floor.
void TestFloors::includes() {
    QFETCH(QString, folder);
    QFETCH(QString, dir);
    QFETCH(bool, tests);
    const FloorTable table = projectTable();
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const QString path = QStringLiteral(HASHDEMO_SOURCE_DIR "/") + dir;
    QVERIFY(QFileInfo(path).isDir());
    const QStringList found = violationsUnder(table, folder, path, tests);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestFloors)
#include "tst_floors.moc"
