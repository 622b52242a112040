#include "cli/batch_help.h"

#include "cli/batch_command.h"
#include "cli/batch_output.h"

namespace hashdemo::cli {

QString helpEpilog() {
    // Laid out as QCommandLineParser lays out the options: a term, then its
    // text from column 23, so that terminal and manual page read alike.
    return QStringLiteral(
               "\n"
               "Output formats:\n"
               "  text                The file's figures, then for each function the\n"
               "                      Statistics, Collisions and Timing pages, a label and\n"
               "                      its text a line as the window shows them, the hash\n"
               "                      values shared by distinct words and the speed; with\n"
               "                      -f all, a table comparing the functions at the end.\n"
               "  json                One object: the file's figures and, for each function,\n"
               "                      the pages' texts by label and the raw values.\n"
               "  csv                 A header line, then one line of raw values per\n"
               "                      function, one column per figure.\n"
               "\n"
               "Ranking:\n"
               "%5\n"
               "\n"
               "Exit status:\n"
               "  %1                   The figures were written.\n"
               "  %2                   The word file could not be read or held in memory, or\n"
               "                      the output could not be written.\n"
               "  %3                   A usage error: an unknown option, function or format,\n"
               "                      no word file or more than one.\n"
               "\n"
               "Every failure writes one line to standard error that says what failed.\n"
               "\n"
               "Examples:\n"
               "  %4 -f Murmur words.txt\n"
               "                      The three tests of Murmur on words.txt.\n"
               "  %4 -f all --format csv words.txt > results.csv\n"
               "                      Every function, one CSV line each.\n"
               "  %4 -f fowler-noll-vo --hashes words.txt\n"
               "                      Each word's FNV-1 hash and time.\n"
               "  %4 -f all --quality words.txt\n"
               "                      Every function's quality tests on the distinct words,\n"
               "                      a verdict per test in the comparison; deterministic,\n"
               "                      the same figures on any number of cores.\n")
        .arg(kExitOk)
        .arg(kExitUnreadable)
        .arg(kExitUsage)
        .arg(QString::fromLatin1(kProgramName))
        .arg(rankingHelp());
}

} // namespace hashdemo::cli
