#include "analysis/stat_test.h"

#include "analysis/format.h"
#include "analysis/radix_sort.h"

#include <cmath>
#include <cstddef>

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
    for (const std::int32_t h : hashes) {
        mean += static_cast<double>(h) / count;
        steps.step();
    }

    const std::vector<std::int32_t> sorted = sortedCopy(hashes);
    const std::size_t m = (n - 1) / 2;
    if (n % 2 == 0)
        r.median = (static_cast<double>(sorted[m]) + static_cast<double>(sorted[m + 1])) / 2;
    else
        r.median = sorted[m];

    // Over the hash list, not the sorted copy: a floating-point sum depends
    // on the order of its terms, and list order is the one the result means.
    double squares = 0;
    for (const std::int32_t h : hashes) {
        const double d = static_cast<double>(h) - mean;
        squares += d * d;
        steps.step();
    }

    r.minimum = sorted.front();
    r.maximum = sorted.back();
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
