#include "analysis/radix_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace hashdemo {

namespace {

constexpr int kDigitBits = 11;
constexpr int kDigits = 3; // 11 + 11 + 10 bits
constexpr std::uint32_t kBuckets = 1u << kDigitBits;
constexpr std::uint32_t kDigitMask = kBuckets - 1;

// Below this size the three histograms cost more than comparison sorting.
constexpr std::size_t kSmallList = 256;

// Flipping the sign bit turns signed order into unsigned order.
inline std::uint32_t key(std::int32_t v) {
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

inline std::uint32_t digit(std::uint32_t k, int d) {
    return (k >> (d * kDigitBits)) & kDigitMask;
}

} // namespace

std::vector<std::int32_t> sortedCopy(std::span<const std::int32_t> values) {
    const std::size_t n = values.size();
    if (n < kSmallList) {
        std::vector<std::int32_t> out(values.begin(), values.end());
        std::sort(out.begin(), out.end());
        return out;
    }

    // All three histograms in one read of the list.
    std::array<std::array<std::size_t, kBuckets>, kDigits> count{};
    for (const std::int32_t v : values) {
        const std::uint32_t k = key(v);
        for (int d = 0; d < kDigits; ++d)
            ++count[d][digit(k, d)];
    }

    // A digit that every value shares leaves the order as it is.
    std::array<int, kDigits> active{};
    int passes = 0;
    const std::uint32_t k0 = key(values[0]);
    for (int d = 0; d < kDigits; ++d)
        if (count[d][digit(k0, d)] != n)
            active[passes++] = d;
    if (passes == 0)
        return std::vector<std::int32_t>(values.begin(), values.end());

    // The first pass reads the input itself; the buffers alternate so that
    // the last pass writes into `out`.
    std::vector<std::int32_t> out(n);
    std::vector<std::int32_t> scratch(passes > 1 ? n : 0);
    const std::int32_t* src = values.data();
    for (int p = 0; p < passes; ++p) {
        std::int32_t* dst = (passes - 1 - p) % 2 == 0 ? out.data() : scratch.data();
        std::array<std::size_t, kBuckets>& next = count[active[p]];
        std::size_t sum = 0;
        for (std::size_t& c : next) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        const int d = active[p];
        for (std::size_t i = 0; i < n; ++i)
            dst[next[digit(key(src[i]), d)]++] = src[i];
        src = dst;
    }
    return out;
}

} // namespace hashdemo
