#pragma once
// A stable radix sort on every core, for lists too long to sort on one while
// the others wait.
//
// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "analysis/radix_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hashdemo {

// Sorts data[0, n) stably by key(item), a std::uint32_t compared unsigned.
// The items are spread over 2048 buckets by the top 11 of the bits that
// differ somewhere in the list, a chunk of the list per task, and each bucket
// is then sorted on its own by the bits below, while it sits in the cache. A
// stable sort has one result, so it is the same on any number of threads.
// scratch[0, n) is the other buffer; the result ends in one of the two, and
// that one is returned.
//
// Lists of up to `serialUpTo` items are sorted here, on one core: each of the
// four rounds of tasks costs the waking of the other cores, which on a busy
// host can take longer than sorting a list that fits the cache.
inline constexpr std::size_t kSerialSortUpTo = std::size_t{1} << 20;
template <typename T, typename Key>
T* parallelSortBy(T* data, T* scratch, std::size_t n, Key key,
                  std::size_t serialUpTo = kSerialSortUpTo) {
    constexpr std::size_t kMinChunk = std::size_t{1} << 16;
    constexpr std::size_t kMaxChunks = 128; // their counts take 8 KiB each
    constexpr int kTopBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kTopBits;
    if (n <= std::max(serialUpTo, kMinChunk))
        return radixSortBy(data, scratch, n, key);
    if (n > std::size_t{0xffffffffu})
        throw std::length_error("more than 2^32 items to sort"); // positions are 32-bit
    const std::size_t chunk = std::max(kMinChunk, (n + kMaxChunks - 1) / kMaxChunks);
    const std::size_t chunks = (n + chunk - 1) / chunk;

    struct Bits {
        std::uint32_t all = ~std::uint32_t{0};
        std::uint32_t any = 0;
    };
    const Bits bits = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, chunk), Bits{},
        [&](const tbb::blocked_range<std::size_t>& range, Bits b) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                b.all &= key(data[i]);
                b.any |= key(data[i]);
            }
            return b;
        },
        [](Bits a, Bits b) {
            return Bits{a.all & b.all, a.any | b.any};
        });
    const int below = std::max(static_cast<int>(std::bit_width(bits.all ^ bits.any)) - kTopBits, 0);
    const auto bucketOf = [below, &key](const T& item) {
        return (key(item) >> below) & (kBuckets - 1);
    };

    // Each chunk's counts per bucket, then where its items go: the buckets in
    // order, and within each the chunks in order, which keeps the sort stable.
    std::vector<std::array<std::uint32_t, kBuckets>> next(chunks);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::uint32_t, kBuckets>& count = next[c];
        count.fill(0);
        for (std::size_t i = c * chunk, last = std::min(n, i + chunk); i < last; ++i)
            ++count[bucketOf(data[i])];
    });
    std::vector<std::size_t> start(kBuckets + 1, 0);
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        start[b] = sum;
        for (std::size_t c = 0; c < chunks; ++c)
            sum += std::exchange(next[c][b], sum);
    }
    start[kBuckets] = n;
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::uint32_t, kBuckets>& at = next[c];
        for (std::size_t i = c * chunk, last = std::min(n, i + chunk); i < last; ++i)
            scratch[at[bucketOf(data[i])]++] = data[i];
    });

    tbb::parallel_for(std::size_t{0}, kBuckets, [&](std::size_t b) {
        T* bucket = scratch + start[b];
        const std::size_t m = start[b + 1] - start[b];
        const T* sorted = sortLowBits(bucket, data + start[b], m, below, key);
        if (sorted != bucket)
            std::copy(sorted, sorted + m, bucket);
    });
    return scratch;
}

} // namespace hashdemo
