/*
 * Scales Boost's Poisson probabilities by the bucket count, one entry per load.
 */
#include "report/figures.h"

#include <boost/math/distributions/poisson.hpp>

namespace hashdemo::report {

std::vector<double> poissonLoads(std::size_t values, int bits, std::size_t loads) {
    // `bits` must be non-negative and below the width of std::size_t.
    const double buckets = static_cast<double>(std::size_t{1} << bits);
    std::vector<double> expected(loads, 0.0);
    // Without values all buckets have load 0; the distribution never sees a zero mean.
    if (values == 0) {
        if (loads > 0) {
            expected[0] = buckets;
        }
        return expected;
    }
    const boost::math::poisson_distribution<double> poisson(static_cast<double>(values) / buckets);
    for (std::size_t j = 0; j < loads; ++j) {
        // 8 values, 2 bits: mean 2, expected[0] = 4 * e^-2, about 0.54.
        expected[j] = buckets * boost::math::pdf(poisson, static_cast<double>(j));
    }
    return expected;
}

} // namespace hashdemo::report
