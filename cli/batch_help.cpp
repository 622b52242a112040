#include "cli/batch_help.h"

#include "cli/batch_command.h"
#include "cli/batch_output.h"
#include "report/reading_guide.h"

#include <QStringList>

#include <string>

namespace hashdemo::cli {

namespace {

// Laid out as QCommandLineParser lays out the options: a term from column
// 3, then its text from column 23 in lines of at most 79 characters, so
// that terminal and manual page read alike. A term too long for its column
// stands on a line of its own.
constexpr qsizetype kTextColumn = 22;
constexpr qsizetype kWidth = 79;

QString termLines(const QString& term, const QString& text) {
    QString s = QStringLiteral("  ") + term;
    if (s.size() + 2 > kTextColumn) {
        s += QLatin1Char('\n');
        s += QString(kTextColumn, QLatin1Char(' '));
    } else {
        s += QString(kTextColumn - s.size(), QLatin1Char(' '));
    }
    qsizetype lineLength = kTextColumn;
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && lineLength + 1 + word.size() > kWidth) {
            s += QLatin1Char('\n');
            s += QString(kTextColumn, QLatin1Char(' '));
            lineLength = kTextColumn;
            first = true;
        }
        if (!first) {
            s += QLatin1Char(' ');
            ++lineLength;
        }
        s += word;
        lineLength += word.size();
        first = false;
    }
    return s + QLatin1Char('\n');
}

QString speedKeys() {
    QString s = QStringLiteral("\nSpeed figures (JSON keys, CSV columns):\n");
    for (const auto& [key, meaning] : kSpeedKeys) {
        s += termLines(QLatin1String(key), QLatin1String(meaning));
    }
    return s;
}

QString readingTheFigures() {
    QString s = QStringLiteral("\nReading the figures:\n");
    for (const report::ReadingTerm& t : report::readingGuide()) {
        s += termLines(QLatin1String(t.term), QString::fromStdString(t.text));
    }
    return s;
}

} // namespace

QString helpEpilog() {
    return QStringLiteral(
               "\n"
               "Output formats:\n"
               "  text                The file's figures; with -f all a table comparing the\n"
               "                      functions (and, with --quality, a table of their\n"
               "                      verdicts); then for each function the Statistics,\n"
               "                      Collisions and Timing pages, a label and its text a\n"
               "                      line as the window shows them, the hash values shared\n"
               "                      by distinct words and the speed.\n"
               "  json                One object: the file's figures and, for each function,\n"
               "                      the pages' texts by label and the raw values.\n"
               "  csv                 A header line, then one line of raw values per\n"
               "                      function, one column per figure.\n")
        .append(speedKeys())
        .append(readingTheFigures())
        .append(QStringLiteral(
            "\n"
            "Ranking:\n"
            "%5\n"
            "\n"
            "Exit status:\n"
            "  %1                   The figures were written.\n"
            "  %2                   The word file could not be read or held in memory, "
            "or\n"
            "                      the output could not be written, or a --plugin could\n"
            "                      not be loaded, called exit() or crashed.\n"
            "  %3                   A usage error: an unknown option, function or "
            "format,\n"
            "                      no word file or more than one, options that do not\n"
            "                      go together, a report or a standard output that\n"
            "                      would replace its own word file, a plugin's name\n"
            "                      that -f could not choose.\n"
            "\n"
            "Every failure writes one line to standard error that says what failed.\n"
            "A reader that stops early (| head) ends the program by SIGPIPE, with no\n"
            "message, as it ends cat and grep (the shell shows status 141); with\n"
            "SIGPIPE ignored, the failed write gives status %2 and its line.\n"
            "\n"
            "Examples:\n"
            "  %4 words.txt\n"
            "                      All nine functions: the comparison first, then each\n"
            "                      function's figures.\n"
            "  %4 --quality words.txt\n"
            "                      Which function for a hash table: every function's\n"
            "                      quality tests on the distinct words, a verdict per\n"
            "                      test in the comparison; deterministic but for the\n"
            "                      real hash tables' times, the same figures on any\n"
            "                      number of cores.\n"
            "  %4 --report report.html words.txt\n"
            "                      The same as one HTML page with charts.\n"
            "  %4 -f Murmur words.txt\n"
            "                      The three tests of Murmur on words.txt.\n"
            "  %4 --format csv words.txt > results.csv\n"
            "                      Every function, one CSV line each.\n"
            "  %4 -f fowler-noll-vo --hashes words.txt\n"
            "                      Each word's FNV-1 hash and time.\n"
            "  %4 -f murmur,modern words.txt\n"
            "                      Murmur, then every library function.\n"))
        .arg(kExitOk)
        .arg(kExitUnreadable)
        .arg(kExitUsage)
        .arg(QString::fromLatin1(kProgramName))
        .arg(rankingHelp());
}

} // namespace hashdemo::cli
