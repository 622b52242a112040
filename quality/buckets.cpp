/*
 * Counts how evenly hashes fall into 2^k buckets by their top k bits and turns each k into a
 * chi-squared row. bucketBits picks the finest split, bucketRows derives the coarser ones from it,
 * and bucketQuality joins both sides' rows before scaling.
 */
#include "quality/analyses.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hashdemo::quality::detail {

namespace {

constexpr int kMaxBucketBits = 20;
constexpr std::size_t kMinPerBucket = 5;

} // namespace

void bucketRows(std::span<const std::uint32_t> sorted, int bits, Side side,
                std::vector<BucketRow>& rows) {
    const std::size_t m = sorted.size();
    std::vector<std::int64_t> counts(std::size_t{1} << bits, 0);
    for (const std::uint32_t v : sorted) {
        // With bits = 4, 0xA0000000 lands in bucket 10.
        ++counts[v >> (32 - bits)];
    }
    std::vector<BucketRow> found;
    for (int k = bits; k >= 1; --k) {
        const std::size_t buckets = std::size_t{1} << k;
        // sum (B - lambda)^2 / lambda with lambda = m / 2^k is
        // 2^k sum B^2 / m - m. With sum B^2 = q m + r exactly, that is the
        // integer 2^k q - m plus 2^k r / m: one rounding, in any order of
        // buckets.
        std::uint64_t squares = 0;
        std::int64_t largest = 0;
        for (std::size_t j = 0; j < buckets; ++j) {
            const auto b = static_cast<std::uint64_t>(counts[j]);
            squares += b * b;
            largest = std::max(largest, counts[j]);
        }
        // For m = 10 and counts 7 and 3, squares is 58, q 5, r 8: chi2 = (10 - 10) + 16 / 10 =
        // 1.6.
        const std::uint64_t q = squares / m;
        const std::uint64_t r = squares % m;
        BucketRow row;
        row.bits = k;
        row.side = side;
        row.chi2 =
            static_cast<double>(static_cast<std::int64_t>(q << k) - static_cast<std::int64_t>(m)) +
            std::ldexp(static_cast<double>(r), k) / static_cast<double>(m);
        row.df = static_cast<std::int64_t>(buckets) - 1;
        const Tail t = chiSquaredUpperTail(row.chi2, row.df);
        row.p = t.p;
        row.log2p = t.log2p;
        row.largest = largest;
        found.push_back(row);
        for (std::size_t j = 0; j < buckets / 2; ++j) {
            // Merging in place is sound in ascending j: slot j is written only after it was read.
            counts[j] = counts[2 * j] + counts[2 * j + 1];
        }
    }
    // Found finest first, appended from k = 1 up.
    rows.insert(rows.end(), found.rbegin(), found.rend());
}

int bucketBits(std::size_t m) {
    int bits = 0;
    // m = 100 gives 4 bits, as 100 >= 80 but < 160; below 10 gives 0.
    while (bits < kMaxBucketBits && m >= kMinPerBucket << (bits + 1)) {
        ++bits;
    }
    return bits;
}

BucketQuality bucketQuality(std::vector<BucketRow> low, const std::vector<BucketRow>& high) {
    BucketQuality q;
    q.rows = std::move(low);
    q.rows.insert(q.rows.end(), high.begin(), high.end());
    scale(q);
    return q;
}

} // namespace hashdemo::quality::detail
