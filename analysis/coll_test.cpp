#include "analysis/coll_test.h"

#include "analysis/format.h"
#include "analysis/large_buffer.h"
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

// Sorts records stably by their high half; returns where the result is.
Record* sortByHigh(Record* data, Record* scratch, std::size_t n) {
    return radixSortBy(data, scratch, n, high);
}

// The first split of the records: by the top kTopBits of the bits that
// differ somewhere in the list. 2048 places filled at once stay in the
// second-level cache, and a good hash leaves about n / 2048 records in each.
constexpr int kTopBits = 11;
constexpr std::size_t kTopBuckets = std::size_t{1} << kTopBits;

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
    return differing <= kTopBits ||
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
// their values' top bits, and each bucket is then sorted on its own while it
// sits in the cache. Besides the records this needs scratch only for the
// largest bucket, where sorting the whole list from the bottom needs a
// second list as long as the first.
void countBySort(CollResult& r, std::span<const std::int32_t> hashes, int differing,
                 ProgressSteps& steps) {
    const std::size_t n = hashes.size();
    const int below = std::max(differing - kTopBits, 0);
    const auto bucketOf = [below](std::uint32_t key) { return (key >> below) & (kTopBuckets - 1); };
    std::vector<std::size_t> start(kTopBuckets + 1, 0);
    for (const std::int32_t v : hashes)
        ++start[bucketOf(signedOrderKey(v)) + 1];
    std::size_t largest = 0;
    for (std::size_t b = 0; b < kTopBuckets; ++b) {
        largest = std::max(largest, start[b + 1]);
        start[b + 1] += start[b];
    }

    // The records enter each bucket in position order and the sorts are
    // stable, so each run of equal values starts at the value's first
    // position.
    auto records = makeLargeArray<Record>(n);
    mapAheadOnEveryCore(records.get(), n * sizeof(Record));
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t key = signedOrderKey(hashes[i]);
            records[next[bucketOf(key)]++] = record(key, i);
        }
    }
    auto scratch = makeLargeArray<Record>(largest);

    // One step per distinct value, each run of equal values being one. A value
    // that occurs once is only counted: it is no collision and adds (1 - 1)^2 =
    // 0 to the chi-squared sum, so where it stands in the order cannot change
    // a result. The colliding ones are kept as (first position, count).
    std::vector<Record> colliding;
    std::int32_t distinct = 0;
    for (std::size_t b = 0; b < kTopBuckets; ++b) {
        const std::size_t m = start[b + 1] - start[b];
        const Record* sorted = sortLowBits(records.get() + start[b], scratch.get(), m, below, high);
        for (std::size_t run = 0; run < m;) {
            std::size_t end = run + 1;
            while (end < m && high(sorted[end]) == high(sorted[run]))
                ++end;
            ++distinct;
            if (end - run == 1)
                ++r.unique;
            else
                colliding.push_back(record(low(sorted[run]), end - run));
            steps.step();
            run = end;
        }
    }
    records.reset();
    scratch.reset();

    // The colliding values in the order of their first occurrence, so that
    // among equal counts the value met first in the list is reported.
    std::vector<Record> other(colliding.size());
    const Record* ordered = sortByHigh(colliding.data(), other.data(), colliding.size());
    addColliding(r, hashes, ordered, colliding.size());
    r.distinct = distinct;
}

} // namespace

CollResult collTest(std::span<const std::int32_t> hashes, const Progress& progress) {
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
    if (countsByValue(differing, n))
        countByTable(r, hashes, differing, steps);
    else
        countBySort(r, hashes, differing, steps);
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
