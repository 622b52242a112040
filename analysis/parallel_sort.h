#pragma once
// A stable radix sort on every core, for lists too long to sort on one while
// the others wait, and its first pass on its own for callers that build the
// items as they spread them and take each bucket as soon as it is sorted.
//
// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "analysis/large_buffer.h"
#include "analysis/radix_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hashdemo {

// The first split: by the top 11 of the bits that differ somewhere in the
// list. 2048 places filled at once stay in the second-level cache, and a good
// hash leaves about n / 2048 items in each.
inline constexpr int kSpreadBits = 11;
inline constexpr std::size_t kSpreadBuckets = std::size_t{1} << kSpreadBits;

// Where spreadByTopBits put the items: bucket b is [start[b], start[b + 1]),
// its items' keys alike but in their low `below` bits.
struct Spread {
    int below = 0;
    std::vector<std::size_t> start; // kSpreadBuckets + 1 bounds
    std::size_t largest = 0;        // items in the fullest bucket
};

// Bits that differ between the keys of data[0, n): the width of the XOR of
// their AND and their OR.
template <typename T, typename Key> int differingBits(const T* data, std::size_t n, Key key) {
    struct Bits {
        std::uint32_t all = ~std::uint32_t{0};
        std::uint32_t any = 0;
    };
    const Bits bits = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, std::size_t{1} << 16), Bits{},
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
    return static_cast<int>(std::bit_width(bits.all ^ bits.any));
}

// Writes itemAt(i) for every i in [0, n) to out[0, n), grouped into
// kSpreadBuckets buckets by the top 11 of the low `differing` bits of
// key(item) (the bits above being the same for every item), in index order
// within each bucket. The list is taken a chunk per task, each chunk's items
// counted per bucket and then placed: the buckets in order, and within each
// the chunks in order, so the result is the same on any number of threads.
// With `parallel` false it all runs on the calling thread. n < 2^32.
template <typename T, typename ItemAt, typename Key>
Spread spreadByTopBits(std::size_t n, int differing, ItemAt itemAt, Key key, T* out,
                       bool parallel) {
    constexpr std::size_t kMinChunk = std::size_t{1} << 16;
    constexpr std::size_t kMaxChunks = 128; // their counts take 8 KiB each
    if (n > std::size_t{0xffffffffu})
        throw std::length_error("more than 2^32 items to sort"); // positions are 32-bit
    Spread spread;
    spread.below = std::max(differing - kSpreadBits, 0);
    const auto bucketOf = [below = spread.below, &key](const T& item) {
        return (key(item) >> below) & (kSpreadBuckets - 1);
    };
    const auto forEach = [parallel](std::size_t count, const auto& body) {
        if (parallel)
            tbb::parallel_for(std::size_t{0}, count, body);
        else
            for (std::size_t i = 0; i < count; ++i)
                body(i);
    };
    const std::size_t chunk = parallel ? std::max(kMinChunk, (n + kMaxChunks - 1) / kMaxChunks)
                                       : std::max<std::size_t>(n, 1);
    const std::size_t chunks = (n + chunk - 1) / chunk;

    std::vector<std::array<std::uint32_t, kSpreadBuckets>> next(chunks);
    forEach(chunks, [&](std::size_t c) {
        std::array<std::uint32_t, kSpreadBuckets>& count = next[c];
        count.fill(0);
        for (std::size_t i = c * chunk, last = std::min(n, i + chunk); i < last; ++i)
            ++count[bucketOf(itemAt(i))];
    });
    spread.start.assign(kSpreadBuckets + 1, 0);
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < kSpreadBuckets; ++b) {
        spread.start[b] = sum;
        for (std::size_t c = 0; c < chunks; ++c)
            sum += std::exchange(next[c][b], sum);
        spread.largest = std::max(spread.largest, sum - spread.start[b]);
    }
    spread.start[kSpreadBuckets] = n;
    forEach(chunks, [&](std::size_t c) {
        std::array<std::uint32_t, kSpreadBuckets>& at = next[c];
        for (std::size_t i = c * chunk, last = std::min(n, i + chunk); i < last; ++i) {
            const T item = itemAt(i);
            out[at[bucketOf(item)]++] = item;
        }
    });
    return spread;
}

// Sorts each bucket of `spread` in items[] by the bits below, on every core,
// while it sits in the cache; other[] is the second buffer, as long as items[].
// Each sorted bucket ends in items[] or, with `intoOther`, at the same place
// in other[].
template <typename T, typename Key>
void sortEachBucket(T* items, T* other, const Spread& spread, Key key, bool intoOther) {
    tbb::parallel_for(std::size_t{0}, kSpreadBuckets, [&](std::size_t b) {
        T* bucket = items + spread.start[b];
        T* aside = other + spread.start[b];
        const std::size_t m = spread.start[b + 1] - spread.start[b];
        const T* sorted = sortLowBits(bucket, aside, m, spread.below, key);
        T* wanted = intoOther ? aside : bucket;
        if (sorted != wanted)
            std::copy(sorted, sorted + m, wanted);
    });
}

// Sorts data[0, n) stably by key(item), a std::uint32_t compared unsigned:
// the items spread over the buckets, then each bucket sorted on its own. A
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
    if (n <= std::max(serialUpTo, std::size_t{1} << 16))
        return radixSortBy(data, scratch, n, key);
    const Spread spread = spreadByTopBits(
        n, differingBits(data, n, key), [data](std::size_t i) { return data[i]; }, key, scratch,
        true);
    sortEachBucket(scratch, data, spread, key, false);
    return scratch;
}

// The same, the result in data[] itself, with scratch of its own.
template <typename T, typename Key>
void parallelSortInPlace(std::span<T> data, Key key, std::size_t serialUpTo = kSerialSortUpTo) {
    const std::size_t n = data.size();
    const auto scratch = makeLargeArray<T>(n);
    if (n <= std::max(serialUpTo, std::size_t{1} << 16)) {
        const T* sorted = radixSortBy(data.data(), scratch.get(), n, key);
        if (sorted != data.data())
            std::copy(sorted, sorted + n, data.data());
        return;
    }
    const Spread spread = spreadByTopBits(
        n, differingBits(data.data(), n, key), [&data](std::size_t i) { return data[i]; }, key,
        scratch.get(), true);
    sortEachBucket(scratch.get(), data.data(), spread, key, true);
}

} // namespace hashdemo
