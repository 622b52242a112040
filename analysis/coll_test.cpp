#include "analysis/coll_test.h"

#include "analysis/format.h"
#include "analysis/radix_sort.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace hashdemo {

const std::array<const char*, 6> kCollLabels = {
    "Number of unique hashes",  "Number of colliding hashes",
    "Most frequent collisions", "Least frequent collisions",
    "Collision rate",           "Pearson Chi-squared",
};

namespace {

// For every position of the list, the number of times its value occurs if
// this is the value's first occurrence, else 0. Walking it in list order
// visits the distinct values in the order of their first occurrence.
//
// The count is a stable radix sort of (value, position) records by value:
// linear time, and for lists of mostly distinct values (what a good hash
// gives) several times faster than any hash table, whose every insert is a
// cache miss once the table outgrows the cache. One step per list element.
// Positions are kept in 32 bits, as the program's lists are indexed.
std::vector<std::int32_t> firstOccurrenceCounts(std::span<const std::int32_t> hashes,
                                                const std::function<void()>& step) {
    const std::size_t n = hashes.size();
    auto records = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    for (std::size_t i = 0; i < n; ++i) {
        records[i] = std::uint64_t{signedOrderKey(hashes[i])} << 32 | i;
        if (step)
            step();
    }
    // Stable, and the records start in position order: equal values keep
    // their positions ascending, so each run of them starts at the first.
    const std::uint64_t* sorted = radixSortBy(records.get(), scratch.get(), n, [](std::uint64_t r) {
        return static_cast<std::uint32_t>(r >> 32);
    });

    std::vector<std::int32_t> counts(n, 0);
    for (std::size_t run = 0; run < n;) {
        const std::uint64_t value = sorted[run] >> 32;
        std::size_t end = run + 1;
        while (end < n && sorted[end] >> 32 == value)
            ++end;
        counts[static_cast<std::uint32_t>(sorted[run])] = static_cast<std::int32_t>(end - run);
        run = end;
    }
    return counts;
}

} // namespace

CollResult collTest(std::span<const std::int32_t> hashes, const Progress& progress) {
    CollResult r;
    const std::size_t n = hashes.size();
    if (n == 0)
        return r;

    // Both passes share one step counter; the divisor is twice the last
    // index, as in the statistics test, although this test takes n + D steps.
    const std::int64_t divisor = 2 * static_cast<std::int64_t>(n - 1);
    std::int64_t steps = 0;
    std::function<void()> step;
    if (progress)
        step = [&] { progress(progressPercent(++steps, divisor)); };

    const std::vector<std::int32_t> counts = firstOccurrenceCounts(hashes, step);

    std::int32_t distinct = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t c = counts[i];
        if (c == 0)
            continue;
        ++distinct;
        const std::int32_t v = hashes[i];
        if (c == 1) {
            ++r.unique;
        } else {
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
        }
        // Every distinct value is a bin expecting one occurrence. The term is
        // exact in 64 bits, and still exact in double up to 2^53 (counts of
        // about 94 million); the sum is kept in single precision, each
        // addition done in double and rounded once to float.
        const std::uint64_t excess = static_cast<std::uint32_t>(c - 1);
        r.chiSquared = static_cast<float>(static_cast<double>(r.chiSquared) +
                                          static_cast<double>(excess * excess));
        if (step)
            step();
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
