#include "engine/figures.h"

#include <algorithm>
#include <stdexcept>

namespace hashdemo::engine {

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

const quality::BucketRow* worstBucketRow(const quality::BucketQuality& buckets) {
    const quality::BucketRow* worst = nullptr;
    for (const auto& index : {buckets.worstLow, buckets.worstHigh}) {
        if (index && *index < buckets.rows.size()) {
            const quality::BucketRow& row = buckets.rows[*index];
            if (worst == nullptr || row.p < worst->p) {
                worst = &row;
            }
        }
    }
    return worst;
}

LengthGroups groupByLength(const WordList& words) {
    // A counting sort by length keeps this linear in the words.
    const std::size_t n = words.size();
    std::vector<std::size_t> lengthOf(n);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lengthOf[i] = words[i].size();
        longest = std::max(longest, lengthOf[i]);
    }
    std::vector<std::size_t> first(n == 0 ? 1 : longest + 2, 0);
    for (const std::size_t l : lengthOf) {
        ++first[l + 1];
    }
    for (std::size_t l = 1; l < first.size(); ++l) {
        first[l] += first[l - 1];
    }
    LengthGroups groups;
    groups.order.resize(n);
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        groups.order[next[lengthOf[i]]++] = i;
    }
    for (std::size_t l = 0; l + 1 < first.size(); ++l) {
        if (first[l + 1] > first[l]) {
            groups.lengths.push_back(l);
            groups.starts.push_back(first[l]);
        }
    }
    groups.starts.push_back(n);
    return groups;
}

std::vector<LengthTime> timeByLength(const LengthGroups& groups,
                                     std::span<const float> microseconds) {
    std::vector<LengthTime> rows;
    std::vector<float> times;
    for (std::size_t g = 0; g < groups.lengths.size(); ++g) {
        times.clear();
        for (std::size_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k) {
            const std::size_t i = groups.order[k];
            if (i < microseconds.size()) {
                times.push_back(microseconds[i]);
            }
        }
        if (times.empty()) {
            continue;
        }
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        double median = *middle;
        if (times.size() % 2 == 0) {
            median = (median + static_cast<double>(*std::max_element(times.begin(), middle))) / 2.0;
        }
        rows.push_back({groups.lengths[g], times.size(), 1000.0 * median});
    }
    return rows;
}

} // namespace hashdemo::engine
