// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include "quality/analyses.h"

#include "analysis/parallel_sort.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <utility>

namespace hashdemo::quality::detail {

// Counts neighbours by how many leading bits they share, so `sorted` must be in order: 0x00000000,
// 0x40000000, 0x80000000 gives breaks[1] = 1, then breaks[0] = 1.
PrefixBreaks prefixBreaks(std::span<const std::uint32_t> sorted) {
    PrefixBreaks breaks{};
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const std::uint32_t x = sorted[i - 1] ^ sorted[i];
        // Equal neighbours break no prefix, and their zero xor would give index 32.
        if (x != 0) {
            ++breaks[static_cast<std::size_t>(std::countl_zero(x))];
        }
    }
    return breaks;
}

std::int64_t prefixCollisions(const PrefixBreaks& breaks, std::size_t m, int k) {
    if (m == 0) {
        return 0;
    }
    // In sorted order a new k-bit prefix starts just where neighbours share fewer than k leading
    // bits; the first value opens one unaided. Those three values at k = 1 give 2 prefixes, so 1
    // collision.
    std::int64_t distinct = 1;
    for (int z = 0; z < k; ++z) {
        distinct += breaks[static_cast<std::size_t>(z)];
    }
    return static_cast<std::int64_t>(m) - distinct;
}

void sortValues(std::vector<std::uint32_t>& values) {
    parallelSortInPlace(std::span<std::uint32_t>(values), [](std::uint32_t v) { return v; });
}

SideFigures sideFigures(std::vector<std::uint32_t>& values, Side side, int bucketBits) {
    // Reorders the caller's vector, and must finish before the two tasks below, which share it and
    // fill separate members of `f`.
    sortValues(values);
    SideFigures f;
    tbb::parallel_invoke([&] { f.breaks = prefixBreaks(values); },
                         [&] {
                             if (bucketBits > 0) {
                                 bucketRows(values, bucketBits, side, f.buckets);
                             }
                         });
    return f;
}

} // namespace hashdemo::quality::detail
