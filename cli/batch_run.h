#pragma once
// The batch tool's computations: which functions to run, the window's three
// tests over one function's hashes, and the figures the tool adds beyond the
// window (collisions between distinct words against an ideal hash,
// throughput). Everything the window also shows comes from the core
// libraries; nothing here recomputes one of their results.

#include "analysis/coll_test.h"
#include "analysis/progress.h"
#include "analysis/stat_test.h"
#include "hash/hash_functions.h"
#include "quality/quality.h"
#include "run/distinct_words.h"
#include "run/timing_test.h"
#include "run/word_list.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::cli {

struct FunctionChoice {
    std::int32_t code = 1; // as given: every code but the own ones selects the built-in hash
    QString name;          // the popup entry of the function the code selects
    HashFn fn = nullptr;
};

// "all" (the registry's functions, in popup order), a popup entry name in any
// letter case, or a signed 32-bit decimal code. Nothing for anything else.
std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument);

// What the tool reports about the file itself, the same for every function.
struct FileSummary {
    QString name;                  // display name, as the window's report shows it
    std::int64_t fields = 0;       // field count, empty fields included
    std::size_t words = 0;         // non-empty fields kept
    std::int64_t bytes = 0;        // bytes of those words (line feeds not counted)
    std::size_t distinctWords = 0; // distinct byte strings among them
    // Index of the first occurrence of every distinct word, in list order;
    // left empty when no word repeats (then every index is one).
    std::vector<std::size_t> firstOccurrences;
};

// `hashes` are the words' hashes under any one function: equal words always
// hash alike, so only words that share a hash value are compared byte by
// byte. Exact whatever the function; fast when it spreads the words well.
FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::span<const std::int32_t> hashes);

// The file's report with the distinct words already counted.
FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::size_t distinctWords);

// Values an ideal 32-bit hash would give to two or more of m distinct words:
// N * (1 - (1 - 1/N)^m - (m/N) * (1 - 1/N)^(m - 1)), N = 2^32.
double expectedSharedValues(std::size_t m);

struct HashLists {
    std::vector<std::int32_t> hashes;
    std::vector<float> times; // microseconds per call, as the generator measures them
};

// Hashes every word through the hash generator, exactly as a window run does.
HashLists hashWords(const WordList& words, std::int32_t code, const Progress& progress = {});

struct FunctionResults {
    FunctionChoice function;
    StatResult stat;
    CollResult coll;
    TimeResult time;
    std::array<std::string, 6> statTexts;
    std::array<std::string, 6> collTexts;
    std::array<std::string, 3> timeTexts;
    std::int64_t sharedByDistinct = 0; // hash values given to two or more distinct words
    double expectedShared = 0;         // the same count for an ideal 32-bit hash
    double sharedRatio = 0;            // observed / expected; NaN when nothing can collide
    double meanNsPerWord = 0;          // mean of the per-call times, in nanoseconds
    double throughputMBs = 0;          // set by measureThroughput
    std::optional<quality::QualityResult> quality; // with --quality
};

// Which test a progress value belongs to; the tool shows it on a terminal.
using PhaseProgress = std::function<Progress(const char* phase)>;

// The window's three tests over a non-empty hash list, with their texts, and
// the comparison with an ideal hash. Throughput is left to measureThroughput.
FunctionResults analyse(const FunctionChoice& function, const WordList& words,
                        const FileSummary& file, const HashLists& lists,
                        const PhaseProgress& progress = {});

// The pieces of analyse(), for a caller that orders them itself.
// The Timing page and the mean time per call: the only ones that need the
// words and the times.
void runTimingTest(FunctionResults& r, const WordList& words, std::span<const float> times,
                   const Progress& progress = {});
// The Statistics and Collisions pages. With `together`, both tests run at
// once on two cores (each is the same sequential computation as alone).
void runHashTests(FunctionResults& r, std::span<const std::int32_t> hashes, bool together,
                  const PhaseProgress& progress = {});
// The comparison with an ideal hash on `distinctWords` words.
void compareWithIdealHash(FunctionResults& r, std::size_t distinctWords,
                          std::int64_t sharedByDistinct);

// The words as views into the list's bytes, taken once so that the throughput
// rounds time the hashing and not the look-up of each word.
std::vector<std::string_view> wordViews(const WordList& words);

// MB/s (10^6 bytes of words per second) of hashing every word through the
// registry function in one batch, with no clock read per call: best of five
// rounds after one warm-up round. 0 when the words hold no byte.
double measureThroughput(std::span<const std::string_view> words, HashFn fn);

// The same over the list itself, a block of words at a time: only one
// block's views exist at once, each block is hashed in all six rounds while
// it is at hand, and only the hashing is timed. The blocks from the start of
// the list that hold the first 4 MiB of words are timed, all words of a
// smaller list.
double measureThroughput(const WordList& words, HashFn fn);

} // namespace hashdemo::cli
