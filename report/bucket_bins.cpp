#include "report/bucket_bins.h"

#include "report/figures.h"

#include <boost/math/distributions/poisson.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hashdemo::report {

namespace {

// P(a <= X <= b) for X ~ Poisson(lambda), a <= b. Above the mean from the
// upper tails, so that a bar far out is not the difference of two numbers
// near 1.
double poissonBetween(const boost::math::poisson_distribution<double>& poisson, double lambda,
                      std::int64_t a, std::int64_t b) {
    using boost::math::cdf;
    using boost::math::complement;
    const auto upperFrom = [&](std::int64_t j) { // P(X >= j)
        return j <= 0 ? 1.0 : cdf(complement(poisson, static_cast<double>(j - 1)));
    };
    if (static_cast<double>(a) > lambda) {
        return std::max(0.0, upperFrom(a) - upperFrom(b + 1));
    }
    const double below = a <= 0 ? 0.0 : cdf(poisson, static_cast<double>(a - 1));
    return std::max(0.0, cdf(poisson, static_cast<double>(b)) - below);
}

} // namespace

BucketBins bucketBins(std::span<const std::int64_t> loads, std::size_t values, int bits) {
    if (bits < 0 || bits > 62) {
        throw std::invalid_argument("bucket width out of range");
    }
    const double buckets = std::ldexp(1.0, bits);
    BucketBins r;
    r.lambda = valuesPerBucket(values, bits);
    const double spread = 5 * std::sqrt(r.lambda);
    r.from = static_cast<std::int64_t>(std::max(0.0, std::floor(r.lambda - spread)));
    const auto top = static_cast<std::int64_t>(std::ceil(r.lambda + spread));
    const std::int64_t span = top - r.from + 1;
    r.width = (span + kMostRangeBars - 1) / kMostRangeBars;
    const std::int64_t bars = (span + r.width - 1) / r.width;
    r.to = r.from + bars * r.width - 1;

    // The buckets holding a load in a..b, both within loads.
    const auto count = [&](std::int64_t a, std::int64_t b) {
        std::int64_t n = 0;
        const auto end = std::min<std::int64_t>(b, static_cast<std::int64_t>(loads.size()) - 1);
        for (std::int64_t j = std::max<std::int64_t>(a, 0); j <= end; ++j) {
            n += loads[static_cast<std::size_t>(j)];
        }
        return n;
    };
    // An empty table is every bucket at load 0: Boost's Poisson has no mean 0.
    const auto expected = [&](std::int64_t a, std::int64_t b) {
        if (values == 0) {
            return a <= 0 ? buckets : 0.0;
        }
        const boost::math::poisson_distribution<double> poisson(r.lambda);
        return buckets * poissonBetween(poisson, r.lambda, a, b);
    };

    const std::int64_t fullest = static_cast<std::int64_t>(loads.size()) - 1;
    if (r.from > 0) {
        if (const std::int64_t fewer = count(0, r.from - 1); fewer > 0) {
            r.bins.push_back({BinKind::Fewer, 0, r.from - 1, fewer, expected(0, r.from - 1)});
        }
    }
    for (std::int64_t a = r.from; a <= r.to; a += r.width) {
        const std::int64_t b = a + r.width - 1;
        r.bins.push_back({BinKind::Range, a, b, count(a, b), expected(a, b)});
    }
    if (fullest > r.to) {
        if (const std::int64_t more = count(r.to + 1, fullest); more > 0) {
            // The expectation of the whole tail, not only up to the fullest.
            const double tail =
                values == 0 ? 0.0
                            : buckets * boost::math::cdf(boost::math::complement(
                                            boost::math::poisson_distribution<double>(r.lambda),
                                            static_cast<double>(r.to)));
            r.bins.push_back({BinKind::More, r.to + 1, fullest, more, tail});
        }
    }
    return r;
}

} // namespace hashdemo::report
