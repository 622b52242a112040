// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include "quality/analyses.h"

#include "analysis/radix_sort.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <utility>

namespace hashdemo::quality::detail {

PrefixBreaks prefixBreaks(std::span<const std::uint32_t> sorted) {
    PrefixBreaks breaks{};
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const std::uint32_t x = sorted[i - 1] ^ sorted[i];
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
    std::int64_t distinct = 1;
    for (int z = 0; z < k; ++z) {
        distinct += breaks[static_cast<std::size_t>(z)];
    }
    return static_cast<std::int64_t>(m) - distinct;
}

void sortValues(std::vector<std::uint32_t>& values) {
    constexpr int kPartBits = 8;
    constexpr std::size_t kParts = std::size_t{1} << kPartBits;
    const std::size_t n = values.size();
    if (n == 0) {
        return;
    }
    // Bits every value shares with the first are left out of the part, so
    // that hashes of few bits (small sums) still spread over the parts.
    const std::uint32_t first = values[0];
    const std::uint32_t differing = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, kGrain), std::uint32_t{0},
        [&](const auto& range, std::uint32_t bits) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                bits |= values[i] ^ first;
            }
            return bits;
        },
        std::bit_or<>());
    if (differing == 0) {
        return;
    }
    const int shift = std::max(0, static_cast<int>(std::bit_width(differing)) - kPartBits);
    const auto part = [shift](std::uint32_t v) {
        return static_cast<std::size_t>(v >> shift) & (kParts - 1);
    };
    const std::size_t chunks = std::clamp<std::size_t>(n / (4 * kGrain), 1, 64);
    const auto chunkStart = [&](std::size_t c) { return n * c / chunks; };

    // next[c][p]: where chunk c writes its next value of part p.
    std::vector<std::array<std::size_t, kParts>> next(chunks);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::size_t, kParts>& counts = next[c];
        counts.fill(0);
        for (std::size_t i = chunkStart(c); i != chunkStart(c + 1); ++i) {
            ++counts[part(values[i])];
        }
    });
    std::array<std::size_t, kParts + 1> bounds{};
    std::size_t sum = 0;
    for (std::size_t p = 0; p < kParts; ++p) {
        bounds[p] = sum;
        for (std::size_t c = 0; c < chunks; ++c) {
            sum += std::exchange(next[c][p], sum);
        }
    }
    bounds[kParts] = n;

    const auto dealt = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::size_t, kParts>& at = next[c];
        for (std::size_t i = chunkStart(c); i != chunkStart(c + 1); ++i) {
            dealt[at[part(values[i])]++] = values[i];
        }
    });
    tbb::parallel_for(std::size_t{0}, kParts, [&](std::size_t p) {
        const std::size_t size = bounds[p + 1] - bounds[p];
        std::uint32_t* const from = dealt.get() + bounds[p];
        std::uint32_t* const to = values.data() + bounds[p];
        const std::uint32_t* sorted =
            radixSortBy(from, to, size, [](std::uint32_t v) { return v; });
        if (sorted != to) {
            std::copy(sorted, sorted + size, to);
        }
    });
}

SideFigures sideFigures(std::vector<std::uint32_t>& values, Side side, int bucketBits) {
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
