// The batch tool's --help is its manual page: every example it shows must
// run as shown, and every exit status it promises must be the one the tool
// returns in that situation, including a full output device, and the
// --hashes forms it describes must be the ones the tool writes.

#include "cli/batch_command.h"
#include "hash/hash_functions.h"
#include "tests/support/batch_in_process.h"
#include "tests/support/tool_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <string>

using namespace hashdemo::cli;

namespace {

using hashdemo::test::BatchRun;
using hashdemo::test::runInProcess;

// The indented lines under `heading` up to the next blank line.
QStringList section(const QString& help, const QString& heading) {
    QStringList lines;
    bool inside = false;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (line == heading) {
            inside = true;
        } else if (inside && line.trimmed().isEmpty()) {
            break;
        } else if (inside) {
            lines << line;
        }
    }
    return lines;
}

QString helpText() {
    return QString::fromUtf8(runInProcess({"--help"}).out);
}

} // namespace

class TestCliHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QFile words(dir_.filePath("words.txt"));
        QVERIFY(words.open(QIODevice::WriteOnly));
        words.write("ab\nba\nabc\n");
    }

    // Each command line the help shows, in its examples and in any other
    // section, with the documented word file replaced by a fixture; a
    // redirection is the shell's and is left out. A report is written
    // through the tool's process (it needs the graphical application) and
    // read back.
    void examplesRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("outputHas");

        const QString prefix = QString::fromLatin1(kProgramName) + QLatin1Char(' ');
        int examples = 0;
        const QStringList lines = helpText().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QString command = line.trimmed();
            if (!command.startsWith(prefix) || !line.startsWith(QStringLiteral("  "))) {
                continue; // the text around a command
            }
            ++examples;
            QStringList arguments =
                command.mid(prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const qsizetype redirect = arguments.indexOf(QStringLiteral(">"));
            if (redirect >= 0) {
                arguments = arguments.mid(0, redirect);
            }
            QVERIFY2(arguments.contains("words.txt"), qPrintable(command));
            arguments.replaceInStrings(QRegularExpression("^words\\.txt$"),
                                       dir_.filePath("words.txt"));
            arguments.replaceInStrings(QRegularExpression("^report\\.html$"),
                                       dir_.filePath("report.html"));
            // What each form prints for the fixture: the text form names its
            // pages, csv has one row per function (Additive first), a
            // hashes line starts with the word's index and hash, and a
            // report holds the summary table.
            QString outputHas = QStringLiteral("STATISTICS TEST RESULTS");
            if (arguments.contains("csv")) {
                outputHas = QStringLiteral(",Additive,1,3,");
            } else if (arguments.contains("--hashes")) {
                outputHas = QStringLiteral("\n2\t");
            } else if (arguments.contains("--report")) {
                outputHas = QStringLiteral("id=\"summary-table\"");
            }
            QTest::newRow(qPrintable(command)) << arguments << outputHas;
        }
        QVERIFY2(examples >= 2, "the help shows fewer than two examples");
    }
    void examplesRun() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, outputHas);
        const qsizetype report = arguments.indexOf(QStringLiteral("--report"));
        if (report >= 0) {
            const QString page = arguments.value(report + 1);
            QFile::remove(page);
            const hashdemo::test::ToolRun run = hashdemo::test::runTool(arguments);
            QCOMPARE(run.exitCode, 0);
            QFile written(page);
            QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(page));
            QVERIFY(QString::fromUtf8(written.readAll()).contains(outputHas));
            return;
        }
        const BatchRun run = runInProcess(arguments);
        QCOMPARE(QString::fromUtf8(run.err), QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(QString::fromUtf8(run.out).contains(outputHas),
                 qPrintable(QString::fromUtf8(run.out)));
    }

    // The sections a new reader needs, each with its terms: a guide that
    // loses a term, or a section that is dropped from the epilog, shows.
    void readingSections_data() {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("reading the figures")
            << "Reading the figures:"
            << QStringList{"Unique and distinct",        "value @ count",
                           "Low and high bits",          "Widths and bucket rows",
                           "log2 p and its scaled form", "Heat-map cell",
                           "Neighbouring words"};
        QTest::newRow("speed keys") << "Speed figures (JSON keys, CSV columns):"
                                    << QStringList{"mean_ns_per_word", "throughput_median_mb_s",
                                                   "throughput_spread_percent", "throughput_mb_s"};
    }
    void readingSections() {
        QFETCH(QString, heading);
        QFETCH(QStringList, terms);
        const QStringList lines = section(helpText(), heading);
        QVERIFY2(!lines.isEmpty(), qPrintable(heading));
        for (const QString& term : terms) {
            // A term at column 3, as help2man reads a sub-section's items.
            bool found = false;
            for (const QString& line : lines) {
                found = found ||
                        line.startsWith(QStringLiteral("  ") + term + QStringLiteral("  ")) ||
                        line == QStringLiteral("  ") + term;
            }
            QVERIFY2(found, qPrintable(term));
        }
        // Every line fits a terminal of 80 columns.
        for (const QString& line : lines) {
            QVERIFY2(line.size() <= 79, qPrintable(line));
        }
    }

    // The verdict's rule says which p it reads: the worst sub-test's p alone
    // (a worst cell of 2^-15 among 4096, an ordinary figure) would warn.
    void verdictRuleNamesTheScaledP() {
        const QString help = helpText().simplified();
        QVERIFY(help.contains("warn at scaled p <= 2^-16"));
        QVERIFY(help.contains("Verdicts read the worst sub-test's p scaled for the number T of "
                              "sub-tests"));
        QVERIFY(!help.contains("warn at p <="));
    }

    // The help gives the default function, and the tool applies it: run
    // bare, every function, not the window's Additive alone.
    void defaultFunctionIsAll() {
        QVERIFY(
            helpText().simplified().contains("every (both). A function given twice runs once") &&
            helpText().simplified().contains("Default: all."));
        const BatchRun run = runInProcess({dir_.filePath("words.txt")});
        QCOMPARE(run.exitCode, 0);
        const QString out = QString::fromUtf8(run.out);
        QCOMPARE(out.count(QStringLiteral("\nFunction:  ")),
                 static_cast<qsizetype>(hashdemo::hashFunctions().size()));
        QVERIFY(out.contains(QStringLiteral("\nCOMPARISON\n")));
    }

    // The status the help gives for a situation is the one the executable
    // returns: the help is read for the number, the process for the truth.
    void exitStatusAsDocumented_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stdoutFile"); // empty: a pipe
        QTest::addColumn<QString>("documentedAs");

        const QString words = dir_.filePath("words.txt");
        QTest::newRow("figures written") << QStringList{words} << QString() << "were written";
        QTest::newRow("missing word file")
            << QStringList{dir_.filePath("absent.txt")} << QString() << "could not be read";
        QTest::newRow("output device full") << QStringList{"-f", "all", words} << "/dev/full"
                                            << "could not be written";
        QTest::newRow("unknown option") << QStringList{"--bogus", words} << QString() << "usage";
        QTest::newRow("no word file") << QStringList{} << QString() << "usage";
        QTest::newRow("two word files") << QStringList{words, words} << QString() << "usage";
    }
    void exitStatusAsDocumented() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stdoutFile);
        QFETCH(QString, documentedAs);

        // "  N   text" rows; a row's text may go on over indented lines.
        std::map<int, QString> documented;
        int current = -1;
        const QRegularExpression row("^  (\\d+) +(\\S.*)$");
        for (const QString& line : section(helpText(), "Exit status:")) {
            const QRegularExpressionMatch m = row.match(line);
            if (m.hasMatch()) {
                current = m.captured(1).toInt();
                documented[current] = m.captured(2);
            } else if (current >= 0) {
                documented[current] += QLatin1Char(' ') + line.trimmed();
            }
        }
        int expected = -1;
        for (const auto& [status, text] : documented) {
            if (text.contains(documentedAs, Qt::CaseInsensitive)) {
                QVERIFY2(expected < 0, qPrintable("two statuses mention " + documentedAs));
                expected = status;
            }
        }
        QVERIFY2(expected >= 0, qPrintable("no exit status mentions " + documentedAs));

        QProcess process;
        if (!stdoutFile.isEmpty()) {
            process.setStandardOutputFile(stdoutFile);
        }
        process.start(QStringLiteral(HASHDEMO_CLI_PATH), arguments);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), expected);
        const QByteArray err = process.readAllStandardError();
        if (expected == 0) {
            QCOMPARE(err, QByteArray());
        } else {
            // The promised message: one line that names the tool.
            QVERIFY2(err.startsWith("hashdemo-cli: ") && err.count('\n') == 1, err.constData());
        }
    }

    // The CSV header and the JSON names are read from the help, then the
    // tool is run with every function on the three-word fixture: a header
    // written once per function instead of once, or a renamed key, differ.
    void hashesFormsAsDocumented() {
        const QString help = helpText().simplified();
        const QRegularExpressionMatch csv =
            QRegularExpression("csv: the header (\\S+), then").match(help);
        QVERIFY2(csv.hasMatch(), qPrintable(help));
        const QRegularExpressionMatch json =
            QRegularExpression("json: one array of objects with ([^.]+)\\.").match(help);
        QVERIFY2(json.hasMatch(), qPrintable(help));
        QStringList names = json.captured(1).split(QRegularExpression(", | and "));
        names.sort();
        QCOMPARE(names,
                 (QStringList{"code", "function", "hash", "hash_hex", "index", "microseconds"}));

        const QString words = dir_.filePath("words.txt");
        const BatchRun csvRun = runInProcess({"-f", "all", "--hashes", "--format", "csv", words});
        QCOMPARE(csvRun.exitCode, 0);
        const QStringList lines =
            QString::fromUtf8(csvRun.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto functions = static_cast<qsizetype>(hashdemo::hashFunctions().size());
        QCOMPARE(lines.size(), 1 + functions * 3); // the header, then each function's 3 words
        QCOMPARE(lines.front(), csv.captured(1));
        QCOMPARE(lines.count(csv.captured(1)), 1);

        const BatchRun jsonRun = runInProcess({"-f", "all", "--hashes", "--format", "json", words});
        QCOMPARE(jsonRun.exitCode, 0);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(jsonRun.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.isArray());
        QCOMPARE(doc.array().size(), functions * 3);
        for (const QJsonValue entry : doc.array()) {
            QStringList keys = entry.toObject().keys();
            keys.sort();
            QCOMPARE(keys, names);
        }
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
