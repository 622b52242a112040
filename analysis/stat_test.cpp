#include "analysis/stat_test.h"

#include "analysis/format.h"
#include "analysis/large_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace hashdemo {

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
    for (const std::int32_t h : hashes) {
        mean += static_cast<double>(h) / count;
        minimum = std::min(minimum, h);
        maximum = std::max(maximum, h);
        steps.step();
    }

    // The median is the middle element of the sorted list, or the mean of
    // the middle two, and needs no more of the order than that: a selection
    // in a copy finds them in a fraction of a sort's time and memory.
    const std::unique_ptr<std::int32_t[]> copy = makeLargeArray<std::int32_t>(n);
    std::copy(hashes.begin(), hashes.end(), copy.get());
    const std::size_t m = (n - 1) / 2;
    std::nth_element(copy.get(), copy.get() + m, copy.get() + n);
    // Everything after the m-th is at least as large: the next in order is
    // the least of them.
    if (n % 2 == 0)
        r.median = (static_cast<double>(copy[m]) +
                    static_cast<double>(*std::min_element(copy.get() + m + 1, copy.get() + n))) /
                   2;
    else
        r.median = copy[m];

    // Over the hash list, not the copy: a floating-point sum depends
    // on the order of its terms, and list order is the one the result means.
    double squares = 0;
    for (const std::int32_t h : hashes) {
        const double d = static_cast<double>(h) - mean;
        squares += d * d;
        steps.step();
    }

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
