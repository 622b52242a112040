#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hashdemo {

// The values sorted ascending by signed value: the same result as std::sort,
// in linear time. Needs one scratch list of the same size besides the result.
std::vector<std::int32_t> sortedCopy(std::span<const std::int32_t> values);

// Flipping the sign bit turns signed order into unsigned order.
inline std::uint32_t signedOrderKey(std::int32_t v) {
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

// Sorts data[0, n) stably by key(item), a std::uint32_t compared unsigned:
// a least-significant-digit radix sort of three 11-bit digits (11 + 11 + 10),
// which skips a digit that every item shares. scratch[0, n) is the other
// buffer of the passes; the result ends in one of the two, and that one is
// returned.
template <typename T, typename Key> T* radixSortBy(T* data, T* scratch, std::size_t n, Key key) {
    constexpr int kBits = 11;
    constexpr int kDigits = 3;
    constexpr std::uint32_t kBuckets = 1u << kBits;
    auto digit = [](std::uint32_t k, int d) { return (k >> (d * kBits)) & (kBuckets - 1); };
    if (n == 0)
        return data;

    // All three histograms in one read of the items.
    std::vector<std::array<std::size_t, kBuckets>> count(kDigits);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = key(data[i]);
        for (int d = 0; d < kDigits; ++d)
            ++count[d][digit(k, d)];
    }

    T* src = data;
    T* dst = scratch;
    const std::uint32_t first = key(data[0]);
    for (int d = 0; d < kDigits; ++d) {
        std::array<std::size_t, kBuckets>& next = count[d];
        if (next[digit(first, d)] == n)
            continue; // one bucket holds everything: the order stays
        std::size_t sum = 0;
        for (std::size_t& c : next)
            sum += std::exchange(c, sum);
        for (std::size_t i = 0; i < n; ++i)
            dst[next[digit(key(src[i]), d)]++] = src[i];
        std::swap(src, dst);
    }
    return src;
}

// Sorts data[0, m) stably by the low `bits` bits of key(item), at most 24,
// the bits above being the same for every item: a part of a list already
// split by its top bits. Passes of at most 8 bits keep their counts in the
// first-level cache, and a pass whose digit every item shares is skipped.
// scratch[0, m) is the other buffer; the result ends in one of the two, and
// that one is returned. Counts are kept in 32 bits: m < 2^32.
template <typename T, typename Key>
T* sortLowBits(T* data, T* scratch, std::size_t m, int bits, Key key) {
    constexpr int kPassBits = 8;
    constexpr int kMaxPasses = 3;
    constexpr std::size_t kPlaces = std::size_t{1} << kPassBits;
    const int passes = (bits + kPassBits - 1) / kPassBits;
    if (passes == 0 || m < 2)
        return data;
    const int width = (bits + passes - 1) / passes;
    const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
    const std::size_t places = std::size_t{1} << width;
    std::array<std::array<std::uint32_t, kPlaces>, kMaxPasses> count;
    for (int p = 0; p < passes; ++p)
        std::fill_n(count[p].begin(), places, 0u);
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t k = key(data[i]);
        for (int p = 0; p < passes; ++p)
            ++count[p][(k >> (p * width)) & mask];
    }
    T* src = data;
    T* dst = scratch;
    const std::uint32_t first = key(data[0]);
    for (int p = 0; p < passes; ++p) {
        std::array<std::uint32_t, kPlaces>& next = count[p];
        const int shift = p * width;
        if (next[(first >> shift) & mask] == m)
            continue; // one digit throughout: the order stays
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < places; ++d)
            sum += std::exchange(next[d], sum);
        for (std::size_t i = 0; i < m; ++i)
            dst[next[(key(src[i]) >> shift) & mask]++] = src[i];
        std::swap(src, dst);
    }
    return src;
}

} // namespace hashdemo
