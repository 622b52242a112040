#include "report/figures.h"

#include <boost/math/distributions/poisson.hpp>

#include <algorithm>
#include <stdexcept>

namespace hashdemo::report {

std::array<std::int64_t, kDistributionBins> distributionBins(std::span<const std::int32_t> hashes) {
    std::array<std::int64_t, kDistributionBins> bins{};
    for (const std::int32_t h : hashes) {
        // Flipping the sign bit orders the signed values as unsigned ones.
        ++bins[(static_cast<std::uint32_t>(h) ^ 0x80000000u) >> 26];
    }
    return bins;
}

std::vector<std::int64_t> bucketLoads(std::span<const std::int32_t> hashes, int bits,
                                      quality::Side side) {
    if (bits < 1 || bits > 24) {
        throw std::invalid_argument("bucket width out of range");
    }
    const std::uint32_t mask = (1u << bits) - 1u;
    std::vector<std::uint32_t> buckets(std::size_t{1} << bits, 0);
    for (const std::int32_t h : hashes) {
        const auto u = static_cast<std::uint32_t>(h);
        ++buckets[side == quality::Side::Low ? u & mask : u >> (32 - bits)];
    }
    const std::uint32_t fullest = *std::max_element(buckets.begin(), buckets.end());
    std::vector<std::int64_t> loads(std::size_t{fullest} + 1, 0);
    for (const std::uint32_t b : buckets) {
        ++loads[b];
    }
    return loads;
}

std::vector<double> poissonLoads(std::size_t values, int bits, std::size_t loads) {
    const double buckets = static_cast<double>(std::size_t{1} << bits);
    std::vector<double> expected(loads, 0.0);
    if (values == 0) {
        if (loads > 0) {
            expected[0] = buckets;
        }
        return expected;
    }
    const boost::math::poisson_distribution<double> poisson(static_cast<double>(values) / buckets);
    for (std::size_t j = 0; j < loads; ++j) {
        expected[j] = buckets * boost::math::pdf(poisson, static_cast<double>(j));
    }
    return expected;
}

std::vector<LengthTime> timeByLength(const WordList& words, std::span<const float> microseconds) {
    const std::size_t n = std::min(words.size(), microseconds.size());
    // A counting sort of the times by length keeps this linear in the words.
    std::size_t longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        longest = std::max(longest, words[i].size());
    }
    std::vector<std::size_t> start(n == 0 ? 1 : longest + 2, 0);
    for (std::size_t i = 0; i < n; ++i) {
        ++start[words[i].size() + 1];
    }
    for (std::size_t l = 1; l < start.size(); ++l) {
        start[l] += start[l - 1];
    }
    std::vector<float> sorted(n);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[next[words[i].size()]++] = microseconds[i];
    }
    std::vector<LengthTime> rows;
    for (std::size_t l = 0; l + 1 < start.size(); ++l) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start[l]);
        const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(start[l + 1]);
        const std::size_t count = start[l + 1] - start[l];
        if (count == 0) {
            continue;
        }
        const auto middle = first + static_cast<std::ptrdiff_t>(count / 2);
        std::nth_element(first, middle, last);
        double median = *middle;
        if (count % 2 == 0) {
            median = (median + static_cast<double>(*std::max_element(first, middle))) / 2.0;
        }
        rows.push_back({l, count, 1000.0 * median});
    }
    return rows;
}

} // namespace hashdemo::report
