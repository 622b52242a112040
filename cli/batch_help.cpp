/*
 * Builds the text that --help prints after the options, and the separate help of --keys, as
 * strings; nothing is printed here. helpEpilog() joins hand-laid lines on the output formats with
 * three generated sections (key sets, speed figures, reading guide), then fills numbered markers
 * with the exit statuses, the program's name and the ranking rule. The generated sections go
 * through termLines(), which keeps their columns in step with the hand-laid lines. The names of
 * permutation families, battery sets and speed keys are read from shared tables.
 */
#include "cli/batch_help.h"

#include "cli/batch_command.h"
#include "cli/batch_output.h"
#include "report/reading_guide.h"
#include "run/key_sets.h"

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

// Fills greedily: a word joins the current line while it fits, so a line holds up to 57 characters
// of text after the 22 of the term column. Runs of spaces collapse to one, because empty parts are
// skipped, so the text cannot carry an alignment of its own. It should hold no line feed either:
// one would be counted as an ordinary character of its word.
QString termLines(const QString& term, const QString& text) {
    QString s = QStringLiteral("  ") + term;
    // At least two spaces part the term from its text. text:PREFIX:SUFFIX has 18 characters, and 2
    // + 18 + 2 = 22 just fits; cyclic:CYCLELEN:REPEATS:COUNT has 29 and gets a line of its own. In
    // the else branch s has at most 20 characters, so the padding count stays positive.
    if (s.size() + 2 > kTextColumn) {
        s += QLatin1Char('\n');
        s += QString(kTextColumn, QLatin1Char(' '));
    } else {
        s += QString(kTextColumn - s.size(), QLatin1Char(' '));
    }
    qsizetype lineLength = kTextColumn;
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word: a line at 70 takes a word of 8 (79) and breaks
        // before one of 9 (80). Without the test of first, a word too long for any line would
        // leave a blank line before it; with it, the word stands alone and runs past the width.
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
    // Entries follow the table's order, so a key added to kSpeedKeys appears here with no change
    // to this loop.
    for (const auto& [key, meaning] : kSpeedKeys) {
        s += termLines(QLatin1String(key), QLatin1String(meaning));
    }
    return s;
}

QString readingTheFigures() {
    QString s = QStringLiteral("\nReading the figures:\n");
    for (const report::ReadingTerm& t : report::readingGuide()) {
        // The term is read as Latin-1 and the text as UTF-8, so characters beyond ASCII belong in
        // the text only.
        s += termLines(QLatin1String(t.term), QString::fromStdString(t.text));
    }
    return s;
}

// The syntax of each family is described by hand, while the permutation names and the battery's
// sets are filled in from their tables. A new family therefore needs an entry here; a new
// permutation name does not.
QString generatedKeys() {
    QString s =
        QStringLiteral("\nGenerated keys (--keys KEYSET: SMHasher3's key sets, byte for byte):\n");
    // termLines() sees the quoted alphabet as two words, since it contains a space. The opening
    // quote is character 28 of the 57 on the line, so both halves stay together; a longer lead-in
    // could put the line break in place of that space.
    s += termLines(QStringLiteral("text:PREFIX:SUFFIX"),
                   QStringLiteral("PREFIX, four characters of \" 0-9A-Za-z\" (63), SUFFIX: "
                                  "63^4 = 15752961 keys, the first character varying fastest; "
                                  "the prefix ends at the first colon, and may be empty "
                                  "(text::FooBar, text:FooBar:)."));
    s += termLines(QStringLiteral("textnum"),
                   QStringLiteral("The decimal numbers 0 to 9999999, 10000000 keys."));
    s += termLines(QStringLiteral("textnum-commas"),
                   QStringLiteral("The same with thousands separators (1,000)."));
    // Worked out for sparse:16:6: 1 + 16 + 120 + 560 + 1820 + 4368 + 8008 = 14893 keys, one term
    // for each number of set bits from 0 to 6.
    s += termLines(QStringLiteral("sparse:BITS:K"),
                   QStringLiteral("Every key of BITS bits (a multiple of 8; bit i is bit i mod 8 "
                                  "of byte i/8) with at most K bits set, the all-zero key first. "
                                  "The suite's \"2-byte keys with up to 6 bits set\" is "
                                  "sparse:16:6."));
    // The longest key is key N-1, hence a buffer of N-1 bytes: 204799 for zeroes:204800, where
    // separate buffers would add up to about 21 GB.
    s += termLines(QStringLiteral("zeroes:N"),
                   QStringLiteral("N keys, key i being i zero bytes, the empty key first; the "
                                  "keys share one buffer of N-1 bytes. The suite's is "
                                  "zeroes:204800."));
    s += termLines(QStringLiteral("twobytes:MAXLEN"),
                   QStringLiteral("Keys of 2 to MAXLEN bytes with one non-zero byte, then those "
                                  "with two."));
    s += termLines(QStringLiteral("twobytes:LEN:LEN"),
                   QStringLiteral("The same of exactly LEN bytes; from 56 bytes on, one non-zero "
                                  "byte only, as in the suite."));
    s += termLines(QStringLiteral("cyclic:CYCLELEN:REPEATS:COUNT"),
                   QStringLiteral("COUNT keys, each a cycle of CYCLELEN bytes (1 to 8) repeated "
                                  "REPEATS times; the cycles are distinct, drawn from the suite's "
                                  "own generator with its default seed, so that they are its "
                                  "keys. The suite's \"4 cycles of 8 bytes\" is "
                                  "cyclic:8:4:1000000."));
    QStringList names;
    for (const PermutationFamily& f : permutationFamilies()) {
        // The length is passed along because the characters of a view need not end in a zero byte.
        names << QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
    }
    // The names must be in place before termLines() runs, since it measures the words it wraps.
    // The separator counts as a word too, so a line may begin or end with a bar.
    s += termLines(QStringLiteral("permutation:NAME"),
                   QStringLiteral("Every sequence of up to the family's number of blocks from its "
                                  "set of blocks (the suite's Combination keys); NAME is "
                                  "everything after the colon, one of: %1.")
                       .arg(names.join(QStringLiteral(" | "))));
    QStringList battery;
    for (std::string_view set : standardKeySets()) {
        battery << QString::fromLatin1(set.data(), static_cast<qsizetype>(set.size()));
    }
    s += termLines(
        QString::fromLatin1(kStandardKeys),
        QStringLiteral(
            "The battery: each of these sets in turn, every function on "
            "each with the quality tests, then per function the tests "
            "passed of those run, each one not passed (set and test) and a "
            "ranking over the battery by the ranking's rule (its worst "
            "verdicts over every set, then its clock-free time per key, "
            "each set weighed by its keys). text: the sets, the summary table and the tests not "
            "passed; json: \"battery\", an object per set with its run "
            "as a word file's JSON has it and \"keys\", and "
            "\"battery_summary\" (the ranking, each function with "
            "tests_run, tests_passed, fails, warns, worst, ns_per_key and "
            "failures); csv: a word file's rows for every set. About a "
            "quarter of a minute per function on 8 cores. The sets: %1.")
            .arg(battery.join(QStringLiteral(" | "))));
    return s;
}

} // namespace

// One paragraph without line feeds or columns, unlike the sections made with termLines(): the
// layout is left to whoever prints it. The limit on the number of keys, 2^31 - 1, is written out
// in the text, so a changed limit has to be changed here by hand.
QString keysOptionHelp() {
    return QStringLiteral(
        "Instead of a word file, keys generated in memory (see Generated keys below): KEYSET is "
        "FAMILY:PARAMETERS (decimal numbers), such as text:Foo:Bar, sparse:16:6 or zeroes:204800, "
        "or standard for the battery; the keys are the suite's, in its order. Keys are byte "
        "strings (zero bytes and line feeds too, an empty key is a "
        "key) and go through every test, --quality and --report as a file's words do; each "
        "output names the set as \"keys KEYSET\" with its key count and bytes. A set of more "
        "than 2147483647 keys, or one that needs more memory than is available, is refused.");
}

QString helpEpilog() {
    // The arg() calls at the end work on the whole joined string, each replacing the
    // lowest-numbered marker left. A per cent sign directly followed by a digit in an appended
    // section would thus be taken for a marker and shift the values after it. The ranking text
    // goes in last, as %5, so no later call scans it. An exit status is one digit in place of a
    // two-character marker, which is why those lines look one column too wide in the source.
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
        .append(generatedKeys())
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
