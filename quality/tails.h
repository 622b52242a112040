#pragma once
// The tail probabilities behind the quality verdicts, each as a number and
// as its base-2 logarithm. The number comes from Boost.Math; where it would
// underflow a double, the logarithm is taken from log-space terms instead, so
// that it stays finite however far a function is from an ideal hash.

#include "quality/verdict.h"

#include <cstddef>
#include <cstdint>

namespace hashdemo::quality {

struct Tail {
    double p = 1;     // 0 where the probability underflows a double
    double log2p = 0; // always finite
};

// P(X >= observed) for X ~ Poisson(mean); {1, 0} when observed <= mean.
Tail poissonUpperTail(std::int64_t observed, double mean);

// P(X >= chi2) for X ~ chi-squared(df); {1, 0} for df < 1 or chi2 <= 0.
Tail chiSquaredUpperTail(double chi2, std::int64_t df);

// Two-sided binomial test of `successes` among `trials` against trials / 2:
// min(1, 2 P(X <= min(s, n - s))), X ~ Binomial(n, 1/2). {1, 0} for no trial.
Tail binomialTwoSided(std::int64_t successes, std::int64_t trials);

// Fisher's exact test of the 2x2 table {{a, b}, {c, d}} (rows and columns
// independent), two-sided: the hypergeometric probability, given the
// table's margins, of every table no more likely than this one. {1, 0} when
// a margin is 0.
Tail fisherExactTwoSided(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// log2 of the hypergeometric probability of this very table given its
// margins: a lower bound of fisherExactTwoSided()'s log2 p (its sum holds
// this table), at a fraction of its cost. 0 when a margin is 0.
double fisherTableLog2(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// log2(1 - (1 - p)^subTests) for p = 2^log2p: the chance that the smallest p
// of that many sub-tests is at most p. 0 for no sub-test.
double log2Scaled(double log2p, std::int64_t subTests);

// Values an ideal hash onto 2^bits values leaves to collide among m distinct
// keys: m - N(1 - (1 - 1/N)^m), N = 2^bits.
double expectedCollisions(std::size_t m, int bits);

} // namespace hashdemo::quality
