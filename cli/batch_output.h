#pragma once
// The batch tool's three output formats and its --hashes listing. The window's
// figures appear as the very texts the window shows; raw numbers are written
// in their shortest exact decimal form.

#include "cli/batch_run.h"
#include "engine/number_text.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>

#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::cli {

using Sink = std::function<void(std::string_view)>;

// Joins pieces of text. (Also keeps GCC 12 quiet: at -O3 it warns wrongly
// about "literal" + std::string.)
inline std::string concat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (const std::string_view p : parts) {
        s += p;
    }
    return s;
}

// The JSON keys of the window's figures under "statistics", "collisions" and
// "timing": the window's labels, kept apart from them so that a label can
// change without changing what scripts read.
inline constexpr std::array<const char*, 6> kStatJsonKeys = {
    "Minimum hash",
    "Maximum hash",
    "Mean",
    "Median",
    "Mean standard Deviation",
    "Coefficient of Variation",
};
inline constexpr std::array<const char*, 6> kCollJsonKeys = {
    "Number of unique hashes",  "Number of colliding hashes",
    "Most frequent collisions", "Least frequent collisions",
    "Collision rate",           "Pearson Chi-squared",
};
inline constexpr std::array<const char*, 3> kTimeJsonKeys = {
    "Total processing time (microseconds)",
    "Average time per word (microseconds)",
    "Average time per byte (microseconds)",
};

// The SPEED section's labels, each saying what its figure includes: the
// mean of the timed calls (one clock read before and after each), the batch
// throughput's median and spread over its rounds, and its best round.
inline constexpr std::array<const char*, 4> kSpeedLabels = {
    "Mean time per word, each call timed, clock reads included (ns)",
    "Throughput, median of 5 batch rounds, no clock read per word (MB/s)",
    "Throughput spread, slowest to fastest round (% of the median)",
    "Throughput, best of 5 batch rounds (MB/s)",
};
static_assert(engine::kThroughputRounds == 5, "the speed labels and keys name the rounds");

// What the three speed figures' JSON keys (and CSV columns) hold, for the
// --help: key, then its meaning.
inline constexpr std::array<std::array<const char*, 2>, 6> kSpeedKeys = {{
    {"mean_ns_per_word", "Mean of the per-call times in nanoseconds: each call timed alone, "
                         "the clock's reads around it included."},
    {"throughput_median_mb_s", "Batch throughput, 10^6 bytes of words per second, the median of "
                               "5 rounds over the words with no clock read per word."},
    {"throughput_spread_percent", "The spread of those rounds, slowest to fastest, in per cent "
                                  "of the median."},
    {"throughput_mb_s", "The fastest of the same rounds."},
    {"ns_per_word", "The ranking's speed: the median ns per word of rounds of the words loop "
                    "over the file's distinct words, interleaved with the other functions', "
                    "with ns_per_word_low and ns_per_word_high, its 95 % interval."},
    {"speed_model", "With --speed: a_ns + b_ns_per_byte * bytes fitted by least squares to "
                    "the throughput over keys of 1 to 64 bytes (short) and of 256 to 65536 "
                    "(long). A word file's measured time differs from the model's for its "
                    "lengths: mixed lengths defeat the branch predictor, one length does not."},
}};

// Text format. The file's report as the window words it, then what the tool
// adds about the file.
std::string fileText(const FileSummary& file);
// One function: each result page's heading, then "label:  text" per field,
// then the comparison with an ideal hash and the speed figures.
std::string functionText(const FunctionResults& r);
// The line for a file without a word: no test runs, as in the window.
std::string noWordText();
// One row per function, for "all": the window's collision figures and the
// speed; with the quality tests a second table of their verdicts and the
// neighbouring words' output bits. Each table under its legend-free
// heading, the columns explained below it, within 120 columns.
std::string comparisonTable(std::span<const FunctionResults> results);

// The SPEED section of one function.
std::string speedSection(const FunctionResults& r);

// What the text output says first when it has the quality tests: which p
// their verdicts read.
std::string verdictNoteText();

// The whole run as one JSON object (see the tool's --help).
QByteArray jsonDocument(const FileSummary& file, std::span<const FunctionResults> results);

// A field of the text format: "label:  text" and a line feed.
std::string field(const char* label, const std::string& text);

// A number for JSON; null where it is not finite.
QJsonValue jsonNumber(double v);

// The function's seed as the outputs show it under --seed or --seeds: S in
// hexadecimal, "takes no seed", or for a seeded function without --seed
// "its own seed"; empty when the run names no seed.
std::string seedShown(const engine::FunctionChoice& f);

// Rows of cells as lines: the first column left-aligned, the others
// right-aligned two spaces apart.
std::string alignedRows(const std::vector<std::vector<std::string>>& rows);

// Every text form of a number comes from engine/number_text.h, each output
// with the NonFinite policy of its kind, so that each keeps one spelling.
using text::NonFinite;
using text::nonFiniteText;
using text::shortestText;
using text::withoutNegativeZero;

// A header line, and one line of raw values per function; the quality
// columns follow when asked for (and each result then has its quality).
// withSeeds: the run is under --seeds (qualityCsvHeader()).
std::string csvHeader(bool withQuality = false, bool withSeeds = false);
// Every function's row, in run order, each with its rank.
std::string csvRows(const FileSummary& file, std::span<const FunctionResults> results);
// `rank` is the function's place in the ranking, its last column.
std::string csvRow(const FileSummary& file, const FunctionResults& r, std::size_t rank);

// One line per word: index, tab, signed hash, tab, microseconds of the call.
// Written through `out` in pieces, so that a long list needs no second copy.
void writeHashLines(const HashLists& lists, const Sink& out);

} // namespace hashdemo::cli

namespace hashdemo::cli {

// The text figure and CSV forms above, for the tool's other listings.
std::string fixedDecimal(double v, int decimals); // as the text tables write figures (Named)
std::string csvRecord(const std::vector<std::string>& cells); // one line, quoted where needed

} // namespace hashdemo::cli

namespace hashdemo::cli {

// The ranking of the functions run (engine/ranking.h): the text's last
// section, one row per function best first with its verdicts and time per
// word, then the recommendation.
std::string rankingText(std::span<const FunctionResults> results);
// One plain sentence naming the first function of the ranking and why;
// empty without a function.
std::string recommendation(std::span<const FunctionResults> results);
// The JSON's "ranking": {"rank", "function", "verdicts": {test: verdict},
// "ns_per_word", "ns_per_word_low", "ns_per_word_high", "speed_rounds"} per
// function, best first; a tie's functions share their "rank". Without the
// quality tests the one verdict is "collisions".
QJsonArray rankingJson(std::span<const FunctionResults> results);
// The rule, for the --help.
QString rankingHelp();

} // namespace hashdemo::cli
