#include "analysis/coll_test.h"

#include "analysis/format.h"
#include "analysis/large_buffer.h"
#include "analysis/radix_sort.h"

#include <cstddef>
#include <memory>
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

} // namespace

// The counting table is a sort, not a hash table: (value, position) records
// sorted by value with a linear-time radix sort. For lists of mostly distinct
// values, which a good hash gives, this is faster than any hash table, whose
// inserts all miss the cache once it outgrows it. Positions are kept in 32
// bits, as the program's lists are indexed.
CollResult collTest(std::span<const std::int32_t> hashes, const Progress& progress) {
    CollResult r;
    const std::size_t n = hashes.size();
    if (n == 0)
        return r;

    // Both passes share one step counter; the divisor is twice the last
    // index, as in the statistics test, although this test takes n + D steps.
    ProgressSteps steps(progress, 2 * static_cast<std::int64_t>(n - 1));

    // Counting pass: one step per list element.
    auto records = makeLargeArray<Record>(n);
    auto scratch = makeLargeArray<Record>(n);
    for (std::size_t i = 0; i < n; ++i) {
        records[i] = record(signedOrderKey(hashes[i]), i);
        steps.step();
    }
    // Stable, and the records start in position order: each run of equal
    // values starts at the value's first position.
    const Record* sorted = sortByHigh(records.get(), scratch.get(), n);

    // One step per distinct value, each run of equal values being one. A value
    // that occurs once is only counted: it is no collision and adds (1 - 1)^2 =
    // 0 to the chi-squared sum, so where it stands in the order cannot change
    // a result. The colliding ones are kept as (first position, count).
    std::vector<Record> colliding;
    std::int32_t distinct = 0;
    for (std::size_t run = 0; run < n;) {
        std::size_t end = run + 1;
        while (end < n && high(sorted[end]) == high(sorted[run]))
            ++end;
        ++distinct;
        if (end - run == 1)
            ++r.unique;
        else
            colliding.push_back(record(low(sorted[run]), end - run));
        steps.step();
        run = end;
    }

    // The colliding values in the order of their first occurrence, so that
    // among equal counts the value met first in the list is reported.
    std::vector<Record> other(colliding.size());
    const Record* ordered = sortByHigh(colliding.data(), other.data(), colliding.size());
    for (std::size_t j = 0; j < colliding.size(); ++j) {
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
    r.distinct = distinct;
    r.rate = r.colliding == 0 ? 0 : distinct / r.colliding;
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
