// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "analysis/coll_test.h"

#include "analysis/every_core.h"
#include "analysis/format.h"
#include "analysis/large_buffer.h"
#include "analysis/parallel_sort.h"
#include "analysis/radix_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace hashdemo {

namespace {

using Record = std::uint64_t; // a key in the high half, a position or a count in the low

inline Record record(std::uint32_t high, std::uint64_t low) {
    return Record{high} << 32 | low;
}
inline std::uint32_t high(Record r) {
    return static_cast<std::uint32_t>(r >> 32);
}
inline std::uint32_t low(Record r) {
    return static_cast<std::uint32_t>(r);
}

// Adds the colliding values, given as (first position, count) in the order
// of their first occurrence, to the result.
void addColliding(CollResult& r, std::span<const std::int32_t> hashes, const Record* ordered,
                  std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::int32_t v = hashes[high(ordered[j])];
        const auto c = static_cast<std::int32_t>(low(ordered[j]));
        ++r.colliding;
        // Strict comparisons: among equal counts the value met first stays.
        if (c > r.mostCount) {
            r.mostHash = v;
            r.mostCount = c;
        }
        if (c < r.leastCount) {
            r.leastHash = v;
            r.leastCount = c;
        }
        // Every distinct value is a bin expecting one occurrence. The term is
        // exact in 64 bits, and still exact in double up to 2^53 (counts of
        // about 94 million); the sum is kept in single precision, each
        // addition done in double and rounded once to float.
        const std::uint64_t excess = static_cast<std::uint32_t>(c - 1);
        r.chiSquared = static_cast<float>(static_cast<double>(r.chiSquared) +
                                          static_cast<double>(excess * excess));
    }
}

// Values that differ only in their low `differing` bits can be counted in a
// table with a place for each: at most 2^20 places (4 MiB, within the last
// cache level), and no more than two places per value in the list, for a
// short list would spend longer clearing the table than sorting its records.
constexpr int kTableBits = 20;
bool countsByValue(int differing, std::size_t n) {
    return differing <= kSpreadBits ||
           (differing <= kTableBits && (std::size_t{1} << differing) <= 2 * n);
}

// A count for each value in the range, then the list walked once more in
// order, so that each colliding value comes out at its first occurrence
// with no sort and no record per element. Counts fit in 32 bits, as
// positions do.
void countByTable(CollResult& r, std::span<const std::int32_t> hashes, int differing,
                  ProgressSteps& steps) {
    const std::uint32_t mask = (std::uint32_t{1} << differing) - 1;
    std::vector<std::uint32_t> counts(std::size_t{1} << differing, 0);
    for (const std::int32_t v : hashes)
        ++counts[signedOrderKey(v) & mask];

    // One step per distinct value.
    for (const std::uint32_t c : counts) {
        if (c == 0)
            continue;
        ++r.distinct;
        if (c == 1)
            ++r.unique;
        steps.step();
    }

    std::vector<Record> colliding;
    colliding.reserve(static_cast<std::size_t>(r.distinct - r.unique));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        std::uint32_t& c = counts[signedOrderKey(hashes[i]) & mask];
        if (c > 1) {
            colliding.push_back(record(static_cast<std::uint32_t>(i), c));
            c = 0; // reported: its later occurrences pass by
        }
    }
    addColliding(r, hashes, colliding.data(), colliding.size());
}

// For values spread too wide for a table of counts, the counting table is a
// sort, not a hash table: (value, position) records sorted by value with a
// linear-time radix sort. For lists of mostly distinct values, which a good
// hash gives, this is faster than any hash table, whose inserts all miss the
// cache once it outgrows it. Positions are kept in 32 bits, as the program's
// lists are indexed.
//
// The sort starts from the top: the records are spread over 2048 buckets by
// their values' top bits, and each bucket is then sorted and counted on its
// own while it sits in the cache. Besides the records this needs scratch only
// for the largest bucket (one per thread), where sorting the whole list from
// the bottom needs a second list as long as the first.
//
// A long list is spread a chunk per task and its buckets are sorted on every
// core. Each bucket's counts and colliding values are kept apart and taken
// in bucket order, so the result is the same on any number of threads.
struct BucketCounts {
    std::uint32_t distinct = 0;
    std::uint32_t unique = 0;
    std::uint32_t colliding = 0;
};

// Sorts one bucket of m records by the low `below` bits of their values and
// counts its runs of equal values. A value that occurs once is only counted:
// it is no collision and adds (1 - 1)^2 = 0 to the chi-squared sum, so where
// it stands in the order cannot change a result. The colliding ones are kept
// as (first position, count) at the start of the bucket's records, whose
// runs of two or more leave room enough. The records enter each bucket in
// position order and the sort is stable, so each run of equal values starts
// at the value's first position.
BucketCounts countBucket(Record* bucket, std::size_t m, int below, Record* scratch) {
    const Record* sorted = sortLowBits(bucket, scratch, m, below, high);
    BucketCounts c;
    for (std::size_t run = 0; run < m;) {
        std::size_t end = run + 1;
        while (end < m && high(sorted[end]) == high(sorted[run]))
            ++end;
        ++c.distinct;
        if (end - run == 1)
            ++c.unique;
        else // written at or before `run`, which is read already
            bucket[c.colliding++] = record(low(sorted[run]), end - run);
        run = end;
    }
    return c;
}

// Counts every bucket, a group of buckets at a time, with one step per
// distinct value taken after each group. Each thread's scratch holds the
// largest bucket it met, which a hash that fills a few buckets only would
// make as long as the list: then the buckets are counted here, one after
// another.
std::vector<BucketCounts> countBuckets(Record* records, const Spread& spread, std::size_t n,
                                       ProgressSteps& steps, bool parallel) {
    constexpr std::size_t kGroups = 16;
    constexpr std::size_t kPerGroup = kSpreadBuckets / kGroups;
    std::vector<BucketCounts> counts(kSpreadBuckets);
    const auto count = [&](std::size_t b, Record* scratch) {
        counts[b] = countBucket(records + spread.start[b], spread.start[b + 1] - spread.start[b],
                                spread.below, scratch);
    };
    const bool parallelBuckets = parallel && spread.largest * everyCoreThreads() <= n / 8;
    tbb::enumerable_thread_specific<std::vector<Record>> scratchOf;
    std::unique_ptr<Record[]> scratch =
        parallelBuckets ? nullptr : makeLargeArray<Record>(spread.largest);
    for (std::size_t group = 0; group < kSpreadBuckets; group += kPerGroup) {
        if (parallelBuckets) {
            tbb::parallel_for(group, group + kPerGroup, [&](std::size_t b) {
                std::vector<Record>& own = scratchOf.local();
                own.resize(std::max(own.size(), spread.start[b + 1] - spread.start[b]));
                count(b, own.data());
            });
        } else {
            for (std::size_t b = group; b < group + kPerGroup; ++b)
                count(b, scratch.get());
        }
        std::int64_t distinct = 0;
        for (std::size_t b = group; b < group + kPerGroup; ++b)
            distinct += counts[b].distinct;
        steps.steps(distinct);
    }
    return counts;
}

// Adds the buckets' counts to the result and returns their colliding
// values, as (first position, count), in bucket order.
std::vector<Record> gatherBuckets(CollResult& r, const Record* records, const Spread& spread,
                                  const std::vector<BucketCounts>& counts) {
    std::size_t collidingCount = 0;
    for (const BucketCounts& c : counts) {
        r.distinct += static_cast<std::int32_t>(c.distinct);
        r.unique += static_cast<std::int32_t>(c.unique);
        collidingCount += c.colliding;
    }
    std::vector<Record> colliding;
    colliding.reserve(collidingCount);
    for (std::size_t b = 0; b < kSpreadBuckets; ++b)
        colliding.insert(colliding.end(), records + spread.start[b],
                         records + spread.start[b] + counts[b].colliding);
    return colliding;
}

void countBySort(CollResult& r, std::span<const std::int32_t> hashes, int differing,
                 ProgressSteps& steps, bool parallel) {
    const std::size_t n = hashes.size();
    auto records = makeLargeArray<Record>(n);
    mapAheadOnEveryCore(records.get(), n * sizeof(Record));
    const Spread spread = spreadByTopBits(
        n, differing, [hashes](std::size_t i) { return record(signedOrderKey(hashes[i]), i); },
        high, records.get(), parallel);
    const std::vector<BucketCounts> counts =
        countBuckets(records.get(), spread, n, steps, parallel);
    std::vector<Record> colliding = gatherBuckets(r, records.get(), spread, counts);
    records.reset();

    // The colliding values in the order of their first occurrence, so that
    // among equal counts the value met first in the list is reported.
    std::vector<Record> other(colliding.size());
    const Record* ordered = radixSortBy(colliding.data(), other.data(), colliding.size(), high);
    addColliding(r, hashes, ordered, colliding.size());
}

} // namespace

CollResult collTest(std::span<const std::int32_t> hashes, const Progress& progress,
                    std::size_t serialUpTo) {
    CollResult r;
    const std::size_t n = hashes.size();
    if (n == 0)
        return r;

    // Both passes share one step counter; the divisor is twice the last
    // index, as in the statistics test, although this test takes n + D steps.
    ProgressSteps steps(progress, 2 * static_cast<std::int64_t>(n - 1));

    // Counting pass: one step per list element, taken in the one pass that
    // writes no memory, where the step counter can stay in registers.
    //
    // Bits that every value shares separate none of them: the table's places
    // and the sort's buckets are cut by the bits that differ.
    std::uint32_t all = ~std::uint32_t{0};
    std::uint32_t any = 0;
    for (const std::int32_t v : hashes) {
        all &= signedOrderKey(v);
        any |= signedOrderKey(v);
        steps.step();
    }
    const int differing = static_cast<int>(std::bit_width(all ^ any));
    if (countsByValue(differing, n)) {
        countByTable(r, hashes, differing, steps);
    } else if (n > serialUpTo && everyCoreThreads() > 1) {
        onEveryCore([&] { countBySort(r, hashes, differing, steps, true); });
    } else {
        countBySort(r, hashes, differing, steps, false);
    }
    r.rate = r.colliding == 0 ? 0 : r.distinct / r.colliding;
    return r;
}

std::array<std::string, 6> collTexts(const CollResult& r) {
    std::array<std::string, 6> texts = {
        Format(r.unique, "#########0"),
        Format(r.colliding, "#########0"),
        "none",
        "none",
        "none",
        "0",
    };
    // With no collision the scan leaves its starting values (hash 0 at count
    // 1 and at 2147483647, a rate of 0), which mean nothing to a reader.
    if (r.colliding > 0) {
        texts[2] = Format(r.mostHash, "-##########") + " @ " + Format(r.mostCount, "##########");
        texts[3] = Format(r.leastHash, "-##########") + " @ " + Format(r.leastCount, "##########");
        texts[4] = "1 per " + Format(r.rate, "##########") + " words";
        texts[5] = Format(static_cast<double>(r.chiSquared), "##########");
    }
    return texts;
}

} // namespace hashdemo
