// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/parallel_for.h>

#include "engine/figures.h"

#include "run/clock_cost.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace hashdemo::engine {

std::array<std::int64_t, kDistributionBins> distributionBins(std::span<const std::int32_t> hashes) {
    std::array<std::int64_t, kDistributionBins> bins{};
    // The shift leaves the top 6 bits, an index from 0 to 63: the lowest int32 lands in bin 0, -1
    // in bin 31 and 0 in bin 32.
    for (const std::int32_t h : hashes) {
        // Flipping the sign bit orders the signed values as unsigned ones.
        ++bins[(static_cast<std::uint32_t>(h) ^ 0x80000000u) >> 26];
    }
    return bins;
}

HashBins hashBins(std::span<const std::int32_t> hashes) {
    HashBins bins;
    // An empty list has no minimum or maximum to dereference below.
    if (hashes.empty()) {
        return bins;
    }
    const auto [low, high] = std::minmax_element(hashes.begin(), hashes.end());
    // In 64 bits: the right shift of a negative value rounds down.
    const std::int64_t lowest = *low;
    const std::int64_t highest = *high;
    int shift = 0;
    // Finds the narrowest power-of-two bin width at which both ends fit. The shifted ends are
    // compared, not their distance, because aligned bins can need one more: with 64 bins, 1 to 128
    // at shift 1 spans bins 0 to 64, one too many, so shift 2 is taken.
    while (shift < 26 && (highest >> shift) - (lowest >> shift) >= kDistributionBins) {
        ++shift;
    }
    // One value alone is best seen where it lies in the whole range.
    if (shift == 26 || lowest == highest) {
        bins.counts = distributionBins(hashes);
        return bins;
    }
    bins.shift = shift;
    // Rounds the lowest value down to a multiple of the bin width: -5 at shift 2 gives -2 * 4 =
    // -8.
    bins.first = (lowest >> shift) * (std::int64_t{1} << shift);
    for (const std::int32_t h : hashes) {
        // Never negative, as `first` is at most the lowest value, and below the bin count by the
        // loop above. With first = -8 and shift 2, the value 3 goes to bin 11 >> 2 = 2.
        ++bins.counts[static_cast<std::size_t>((std::int64_t{h} - bins.first) >> shift)];
    }
    return bins;
}

// Counts twice: hashes per bucket, then buckets per load, so entry k is the number of buckets
// holding exactly k hashes. Hashes 1, 3, 5 and 2 at one low bit fill the buckets with 1 and 3,
// giving {0, 1, 0, 1}. The entries add up to 2^bits.
std::vector<std::int64_t> bucketLoads(std::span<const std::int32_t> hashes, int bits,
                                      quality::Side side) {
    // Zero bits would make the high side shift by 32, which is undefined; 24 bits hold the table
    // to 16777216 counters.
    if (bits < 1 || bits > 24) {
        throw std::invalid_argument("bucket width out of range");
    }
    const std::uint32_t mask = (1u << bits) - 1u;
    std::vector<std::uint32_t> buckets(std::size_t{1} << bits, 0);
    for (const std::int32_t h : hashes) {
        const auto u = static_cast<std::uint32_t>(h);
        ++buckets[side == quality::Side::Low ? u & mask : u >> (32 - bits)];
    }
    const std::uint32_t fullest = *std::max_element(buckets.begin(), buckets.end());
    std::vector<std::int64_t> loads(std::size_t{fullest} + 1, 0);
    for (const std::uint32_t b : buckets) {
        ++loads[b];
    }
    return loads;
}

const quality::BucketRow* worstBucketRow(const quality::BucketQuality& buckets) {
    const quality::BucketRow* worst = nullptr;
    for (const auto& index : {buckets.worstLow, buckets.worstHigh}) {
        if (index && *index < buckets.rows.size()) {
            const quality::BucketRow& row = buckets.rows[*index];
            // The smaller p is the worse row; on a tie the low side, looked at first, stays. The
            // pointer leads into buckets.rows and lasts only as long as that vector is unchanged.
            if (worst == nullptr || row.p < worst->p) {
                worst = &row;
            }
        }
    }
    return worst;
}

static_assert(kMaxWords <= std::numeric_limits<std::uint32_t>::max(),
              "a word's index must fit LengthGroups::order");

LengthGroups groupByLength(const WordList& words) {
    // A counting sort by length keeps this linear in the words; the lengths
    // are read from the list twice rather than kept, 8 bytes a word. The
    // count table covers the lengths below kCountedLengths only, so that its
    // size never follows the longest word (one word of a gigabyte would
    // need two tables of a gigabyte each); longer words, at most one per
    // kCountedLengths bytes of the file, are sorted by length apart.
    constexpr std::size_t kCountedLengths = std::size_t{1} << 16;
    const std::size_t n = words.size();
    std::size_t longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        longest = std::max(longest, words[i].size());
    }
    std::vector<std::size_t> first(n == 0 ? 1 : std::min(longest, kCountedLengths - 1) + 2, 0);
    std::vector<std::pair<std::size_t, std::uint32_t>> longWords; // length, index
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = words[i].size();
        if (length < kCountedLengths) {
            ++first[length + 1];
        } else {
            longWords.emplace_back(length, static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t l = 1; l < first.size(); ++l) {
        first[l] += first[l - 1];
    }
    LengthGroups groups;
    groups.order.resize(n);
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = words[i].size();
        if (length < kCountedLengths) {
            groups.order[next[length]++] = static_cast<std::uint32_t>(i);
        }
    }
    for (std::size_t l = 0; l + 1 < first.size(); ++l) {
        if (first[l + 1] > first[l]) {
            groups.lengths.push_back(l);
            groups.starts.push_back(first[l]);
        }
    }
    // By length, and in list order within one: the pairs' own order.
    std::sort(longWords.begin(), longWords.end());
    std::size_t at = first.back();
    for (std::size_t k = 0; k < longWords.size(); ++k, ++at) {
        if (k == 0 || longWords[k].first != longWords[k - 1].first) {
            groups.lengths.push_back(longWords[k].first);
            groups.starts.push_back(at);
        }
        groups.order[at] = longWords[k].second;
    }
    groups.starts.push_back(n);
    return groups;
}

std::vector<LengthTime> timeByLength(const LengthGroups& groups,
                                     std::span<const float> microseconds) {
    // Each length on a core of its own: the groups are independent, and
    // their rows are put in length order after.
    std::vector<std::optional<LengthTime>> byGroup(groups.lengths.size());
    // Each task writes only its own slot, so no lock is needed. A group with no time in range
    // leaves its slot empty and gets no row.
    tbb::parallel_for(std::size_t{0}, groups.lengths.size(), [&](std::size_t g) {
        std::vector<float> times;
        times.reserve(groups.starts[g + 1] - groups.starts[g]);
        for (std::size_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k) {
            const std::size_t i = groups.order[k];
            if (i < microseconds.size()) {
                times.push_back(microseconds[i]);
            }
        }
        if (times.empty()) {
            return;
        }
        // After nth_element nothing before `middle` is greater than it, so for an even count the
        // lower middle value is the maximum of that front part: 4, 1, 3, 2 gives (3 + 2) / 2 =
        // 2.5.
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        double median = *middle;
        if (times.size() % 2 == 0) {
            median = (median + static_cast<double>(*std::max_element(times.begin(), middle))) / 2.0;
        }
        byGroup[g] = LengthTime{groups.lengths[g], times.size(), 1000.0 * median,
                                1000.0 * middleHalfMean(times)};
    });
    std::vector<LengthTime> rows;
    for (const std::optional<LengthTime>& row : byGroup) {
        if (row) {
            rows.push_back(*row);
        }
    }
    return rows;
}

// The mean load, values / 2^bits: 1000 values at 4 bits make 62.5.
double valuesPerBucket(std::size_t values, int bits) {
    return std::ldexp(static_cast<double>(values), -bits);
}

// Keeps the worst row unless its buckets are too full to draw; then takes the widest row of the
// same side whose mean load still reaches the lower limit.
const quality::BucketRow* drawnBucketRow(const quality::BucketQuality& buckets,
                                         const quality::BucketRow* worst, std::size_t values) {
    if (worst == nullptr || valuesPerBucket(values, worst->bits) <= kMostValuesPerDrawnBucket) {
        return worst;
    }
    const quality::BucketRow* widest = nullptr;
    for (const quality::BucketRow& row : buckets.rows) {
        if (row.side == worst->side &&
            valuesPerBucket(values, row.bits) >= kLeastValuesPerDrawnBucket &&
            (widest == nullptr || row.bits > widest->bits)) {
            widest = &row;
        }
    }
    // A row that is no wider would not thin out the buckets, so the worst row stays.
    return widest != nullptr && widest->bits > worst->bits ? widest : worst;
}

std::vector<std::int64_t> drawnBucketLoads(std::span<const std::int32_t> hashes,
                                           const quality::BucketQuality& buckets,
                                           const quality::BucketRow* worst) {
    // The row is chosen by the number of hashes given here, so they must be those of the same
    // words the bucket rows were measured on.
    const quality::BucketRow* row = drawnBucketRow(buckets, worst, hashes.size());
    if (row == nullptr) {
        return {};
    }
    return bucketLoads(hashes, row->bits, row->side);
}

} // namespace hashdemo::engine
