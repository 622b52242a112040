#pragma once
// One function's base run over a word list: the window's three tests over
// its hashes, with their texts, and the figures the tool adds beyond the
// window (collisions between distinct words against an ideal hash,
// throughput). Everything the window also shows comes from the core
// libraries; nothing here recomputes one of their results.

#include "analysis/coll_test.h"
#include "analysis/progress.h"
#include "analysis/stat_test.h"
#include "engine/figures.h"
#include "engine/functions.h"
#include "engine/word_speed.h"
#include "quality/quality.h"
#include "quality/table_cost.h"
#include "run/timing_test.h"
#include "run/word_list.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::engine {

// What a run reports about the file itself, the same for every function.
struct FileSummary {
    QString name;                  // display name, as the window's report shows it
    std::int64_t fields = 0;       // field count, empty fields included
    std::size_t words = 0;         // non-empty fields kept
    std::int64_t bytes = 0;        // bytes of those words (line feeds not counted)
    std::size_t distinctWords = 0; // distinct byte strings among them

    // Every word is distinct: then the hash values that distinct words share
    // are exactly the collision test's colliding values.
    bool noWordRepeats() const { return distinctWords == words; }
};

// `hashes` are the words' hashes under any one function: equal words always
// hash alike, so only words that share a hash value are compared byte by
// byte. Exact whatever the function; fast when it spreads the words well.
// Counts nothing (0 distinct words) when there are fewer hashes than words.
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

// A function with a type code through the generator as above; any other
// through its pointer, each call timed exactly as the generator times its
// own (the same clock and the same narrowing of the interval).
HashLists hashWords(const WordList& words, const FunctionChoice& function,
                    const Progress& progress = {});

// What the report draws beside the figures: kept from the run, so that the
// page hashes nothing again.
struct ReportFigures {
    HashBins bins;          // hashBins()
    std::size_t hashed = 0; // words behind the bins
    // The bucket loads (bucketLoads()) of both sides at the chaining table's
    // 2^k buckets, k at most 24: one width for every function of a file, so
    // that their charts compare.
    int tableBucketBits = 0;
    std::vector<std::int64_t> lowTableLoads;
    std::vector<std::int64_t> highTableLoads;
    std::vector<std::int32_t> groupValues; // the value each quality collision group shares
    std::vector<LengthTime> lengths;
    double clockPairNs = 0; // clockPairNs(), taken beside the per-call times it is subtracted from
};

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
    // The quality tests' collisions test on the distinct words, from the
    // base run's own count (no groups): the verdict of a run without them.
    quality::CollisionQuality distinctCollisions;
    // The ranking's speed (engine/word_speed.h), set by runFunctions once
    // every function's base run is done; NaN elsewhere.
    WordSpeed wordSpeed{std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::quiet_NaN(), 0};
    double meanNsPerWord = 0;                      // mean of the per-call times, in nanoseconds
    double throughputMBs = 0;                      // set by measureThroughput: the best round
    double throughputMedianMBs = 0;                // the median round of the same measure
    double throughputSpread = 0;                   // slowest to fastest round, % of the median
    std::optional<quality::QualityResult> quality; // when asked for
    std::vector<quality::RealTableRow> realTables; // with the quality: timed alone, after it
    std::optional<ReportFigures> figures;          // when asked for
};

// Which test a progress value belongs to; the tool shows it on a terminal.
using PhaseProgress = std::function<Progress(const char* phase)>;

// The window's three tests over a non-empty hash list, with their texts, and
// the comparison with an ideal hash. Throughput is left to
// measureThroughput.
FunctionResults analyse(const FunctionChoice& function, const WordList& words,
                        const FileSummary& file, const HashLists& lists,
                        const PhaseProgress& progress = {});

// The pieces of analyse(), for a caller that orders them itself.
// The Timing page and the mean time per call: the only ones that need the
// words and the times.
void runTimingTest(FunctionResults& r, const WordList& words, std::span<const float> times,
                   const Progress& progress = {});
// The Statistics and Collisions pages, both tests at once on two cores (each
// is the same sequential computation as alone); the collision test, the
// longer, reports under "statistics and collisions".
void runHashTests(FunctionResults& r, std::span<const std::int32_t> hashes,
                  const PhaseProgress& progress = {});
// The comparison with an ideal hash on `distinctWords` words, and the
// collisions verdict on `collided`, the distinct words less the distinct
// values among their hashes.
void compareWithIdealHash(FunctionResults& r, std::size_t distinctWords,
                          std::int64_t sharedByDistinct, std::int64_t collided);

} // namespace hashdemo::engine
