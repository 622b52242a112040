#pragma once
// The figures the report's charts draw that no test computes already: a
// coarse histogram of the hash values, the load of every bucket at one width,
// and the per-call time for each word length. Computed where the hashes and
// times are at hand, so that the page itself hashes nothing; a chart shows a
// few hundred points at most, whatever the number of words.

#include "quality/quality.h"
#include "run/word_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hashdemo::engine {

inline constexpr int kDistributionBins = 64;

// Words per bin of 2^26 consecutive signed values: bin 0 starts at -2^31,
// bin 63 ends at 2^31 - 1.
std::array<std::int64_t, kDistributionBins> distributionBins(std::span<const std::int32_t> hashes);

// Words per bin of 2^shift consecutive signed values, kDistributionBins bins
// from `first` on.
struct HashBins {
    std::int64_t first = -2147483648LL;
    int shift = 26;
    std::array<std::int64_t, kDistributionBins> counts{};
};

// The bins over the hashes' own range: the smallest shift whose bins, from
// the lowest hash rounded down to a multiple of 2^shift, reach the highest.
// A hash whose values crowd a narrow range (a sum of bytes) would put every
// word in one or two bins of the whole range. Well-mixed values need shift
// 26, the bins of distributionBins(), and so does a single value.
HashBins hashBins(std::span<const std::int32_t> hashes);

// How many of the 2^bits buckets hold exactly j hash values, for j from 0 to
// the fullest bucket's load. A bucket is the low `bits` bits of the unsigned
// hash or its high `bits` bits. bits in 1..24.
std::vector<std::int64_t> bucketLoads(std::span<const std::int32_t> hashes, int bits,
                                      quality::Side side);

// The bucket row with the smallest p of either side; null when there is none.
const quality::BucketRow* worstBucketRow(const quality::BucketQuality& buckets);

// Above this many values per bucket a row has too few buckets to show a
// shape (2 buckets of 50,000 are two bars).
inline constexpr double kMostValuesPerDrawnBucket = 1000;
// A row drawn instead of the worst one has at least this many values per
// bucket, as the bucket test's rows do.
inline constexpr double kLeastValuesPerDrawnBucket = 5;

// values / 2^bits.
double valuesPerBucket(std::size_t values, int bits);

// The row the bucket chart draws: `worst` (the row of the smallest p) while
// it has at most kMostValuesPerDrawnBucket values per bucket; else the widest
// row of the same side with at least kLeastValuesPerDrawnBucket, or `worst`
// when there is none. Null when `worst` is null.
const quality::BucketRow* drawnBucketRow(const quality::BucketQuality& buckets,
                                         const quality::BucketRow* worst, std::size_t values);

// The loads (bucketLoads()) of the row drawnBucketRow() picks: what the page
// passes to the bucket chart. `hashes` one per distinct word, the values of
// the bucket test. Empty when `worst` is null.
std::vector<std::int64_t> drawnBucketLoads(std::span<const std::int32_t> hashes,
                                           const quality::BucketQuality& buckets,
                                           const quality::BucketRow* worst);

struct LengthTime {
    std::size_t length = 0; // bytes
    std::size_t words = 0;  // words of that length
    double medianNs = 0;    // median per-call time, nanoseconds
    double middleNs = 0;    // middleHalfMean() of the per-call times, nanoseconds
};

// The words' indices grouped by length, in ascending length and list order
// within a length: the same for every function, so taken once per file.
struct LengthGroups {
    std::vector<std::size_t> lengths; // the lengths present, ascending
    std::vector<std::size_t> starts;  // group g is order[starts[g], starts[g + 1])
    // Word indices by length: 4 bytes a word (a list holds fewer than 2^32).
    std::vector<std::uint32_t> order;
};
LengthGroups groupByLength(const WordList& words);

// One row per word length present, in ascending length; the median of an
// even count is the mean of the two middle times. `microseconds` holds one
// time per word of the list `groups` was taken from.
std::vector<LengthTime> timeByLength(const LengthGroups& groups,
                                     std::span<const float> microseconds);

} // namespace hashdemo::engine
