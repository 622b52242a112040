#pragma once
// The bars of the bucket chart: which bucket row it draws, and the buckets
// per range of loads around that row's mean load with the Poisson
// expectation of each range. A fixed range of loads would put every bucket of
// a narrow row (tens of thousands of values per bucket) in one end bar, and
// the expectation with it; a range of five standard deviations around the
// mean holds all but a few in a million buckets of an ideal hash, whatever
// the mean.

#include "engine/figures.h"
#include "quality/quality.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hashdemo::report {

// The range is merged into bars of equal width until at most this many are
// left: a bar must stay wide enough to see in a chart 600 pixels wide.
inline constexpr std::int64_t kMostRangeBars = 40;

using engine::drawnBucketLoads;
using engine::drawnBucketRow;
using engine::kLeastValuesPerDrawnBucket;
using engine::kMostValuesPerDrawnBucket;
using engine::valuesPerBucket;

enum class BinKind { Fewer, Range, More };

struct BucketBin {
    BinKind kind = BinKind::Range;
    std::int64_t first = 0; // loads first..last, both included
    std::int64_t last = 0;
    std::int64_t buckets = 0; // buckets holding a load in first..last
    double expected = 0;      // 2^bits * P(first <= X <= last), X ~ Poisson(lambda)
};

struct BucketBins {
    double lambda = 0;
    // The range: loads from..to in bars of `width` loads each; to - from + 1
    // is a multiple of width.
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t width = 1;
    // In ascending load: a Fewer bar (loads 0..from - 1) when a bucket holds
    // fewer, the range's bars, a More bar (to + 1..the fullest bucket) when
    // a bucket holds more. The Fewer and More bars expect the whole Poisson
    // tail beyond the range.
    std::vector<BucketBin> bins;
};

// The bars of a row of 2^bits buckets holding `values` values, `loads` as
// bucketLoads() gives them: the range runs from max(0, floor(lambda - 5
// sqrt(lambda))) to at least ceil(lambda + 5 sqrt(lambda)), in bars of
// ceil(loads in range / kMostRangeBars) loads. bits in 0..62.
BucketBins bucketBins(std::span<const std::int64_t> loads, std::size_t values, int bits);

} // namespace hashdemo::report
