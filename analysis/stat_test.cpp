#include "analysis/stat_test.h"

#include "analysis/format.h"
#include "analysis/radix_sort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hashdemo {

namespace {

// The median by counting: values are counted by the top half of their key
// (the key ordering like the signed value), which names the part each
// middle rank falls in, and then the values of those parts by the low half.
// Two passes over the list, which the mean and the squares make anyway, and
// no copy of it.
constexpr int kHalfBits = 16;
constexpr std::size_t kHalves = std::size_t{1} << kHalfBits;
using Counts = std::vector<std::uint32_t>; // fits: a list holds under 2^31 values

struct Place {
    std::uint32_t half = 0;   // the half-key holding the rank
    std::uint64_t within = 0; // the rank among the values with that half
};

// Where the rank-th smallest (from 0) lies among counted halves.
Place locate(const Counts& counts, std::uint64_t rank) {
    std::uint64_t below = 0;
    for (std::uint32_t half = 0;; ++half) {
        if (rank < below + counts[half])
            return {half, rank - below};
        below += counts[half];
    }
}

} // namespace

StatResult statTest(std::span<const std::int32_t> hashes, const Progress& progress) {
    StatResult r;
    const std::size_t n = hashes.size();
    if (n == 0)
        return r;

    // Both passes share one step counter; the divisor is twice the last
    // index, so the last steps of a short list go past 100.
    ProgressSteps steps(progress, 2 * static_cast<std::int64_t>(n - 1));

    // Each value is divided by n before it is added, in list order: the
    // running mean stays within the range of the values however long the
    // list, and the rounding is the same on every machine.
    const double count = static_cast<double>(n);
    double mean = 0;
    std::int32_t minimum = hashes[0];
    std::int32_t maximum = hashes[0];
    Counts tops(kHalves, 0);
    for (const std::int32_t h : hashes) {
        mean += static_cast<double>(h) / count;
        minimum = std::min(minimum, h);
        maximum = std::max(maximum, h);
        ++tops[signedOrderKey(h) >> kHalfBits];
        steps.step();
    }

    // The median is the middle element of the sorted list, or the mean of
    // the middle two: ranks m and, for an even count, m + 1.
    const std::size_t m = (n - 1) / 2;
    const Place lower = locate(tops, m);
    const Place upper = n % 2 == 0 ? locate(tops, m + 1) : lower;
    const bool onePart = upper.half == lower.half;
    Counts lowerLows(kHalves, 0);
    Counts upperLows(onePart ? 0 : kHalves, 0);

    // Over the hash list, not a sorted copy: a floating-point sum depends
    // on the order of its terms, and list order is the one the result means.
    double squares = 0;
    for (const std::int32_t h : hashes) {
        const double d = static_cast<double>(h) - mean;
        squares += d * d;
        const std::uint32_t key = signedOrderKey(h);
        const std::uint32_t top = key >> kHalfBits;
        if (top == lower.half)
            ++lowerLows[key & (kHalves - 1)];
        else if (top == upper.half)
            ++upperLows[key & (kHalves - 1)];
        steps.step();
    }
    const auto value = [](const Place& part, const Counts& lows) {
        const std::uint32_t key = part.half << kHalfBits | locate(lows, part.within).half;
        return static_cast<std::int32_t>(key ^ 0x80000000u);
    };
    const std::int32_t middle = value(lower, lowerLows);
    if (n % 2 == 0)
        r.median = (static_cast<double>(middle) +
                    static_cast<double>(value(upper, onePart ? lowerLows : upperLows))) /
                   2;
    else
        r.median = middle;

    r.minimum = minimum;
    r.maximum = maximum;
    r.mean = mean;
    r.deviation = std::sqrt(squares / count);
    // A plain ratio, negative for a negative mean; a zero mean gives a
    // non-finite ratio, which Format shows as such.
    r.variation = r.deviation / r.mean;
    return r;
}

std::array<std::string, 6> statTexts(const StatResult& r) {
    return {
        Format(r.minimum, "-##########"),
        Format(r.maximum, "-##########"),
        Format(r.mean, "-##########.00###"),
        Format(r.median, "-##########.00###"),
        "+/- " + Format(r.deviation, "##########.00###"),
        "+/- " + Format(r.variation, "##########.00###"),
    };
}

} // namespace hashdemo
