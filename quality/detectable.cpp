#include "quality/detectable.h"

#include "quality/tails.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/poisson.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace hashdemo::quality {

namespace {

// Quantiles of the discrete distributions as real numbers: only a first
// guess, which the walks below correct against the tests' own tails.
using RealQuantile = boost::math::policies::policy<
    boost::math::policies::discrete_quantile<boost::math::policies::real>>;

bool fails(double log2p, std::int64_t subTests) {
    return verdictFor(log2Scaled(log2p, subTests)) == Verdict::Fail;
}

// The p of one sub-test that scales to exactly the fail line: 1 - (1 - p)^T
// = 2^kFailLog2p.
double subTestFailP(std::int64_t subTests) {
    return -std::expm1(std::log1p(-std::exp2(kFailLog2p)) / static_cast<double>(subTests));
}

template <typename Guess> double guessOr(Guess guess, double fallback) {
    try {
        const double g = guess();
        return std::isfinite(g) ? g : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

std::optional<double> Detectable::departure() const {
    if (!figure) {
        return std::nullopt;
    }
    return kind == DetectableKind::Ratio ? *figure - 1 : *figure;
}

bool Detectable::weak() const {
    const std::optional<double> d = departure();
    return !d || *d > kWeakDeparture;
}

std::optional<double> detectableCountRatio(double expected, std::int64_t subTests) {
    if (!(expected > 0) || !std::isfinite(expected) || subTests < 1) {
        return std::nullopt;
    }
    const double guess = guessOr(
        [&] {
            return boost::math::quantile(boost::math::complement(
                boost::math::poisson_distribution<double, RealQuantile>(expected),
                subTestFailP(subTests)));
        },
        expected);
    // The count c with P(X >= c): the tails fall as c grows, so the walk ends
    // at the first count that fails.
    auto c = static_cast<std::int64_t>(std::max(1.0, std::floor(guess)));
    const auto failsAt = [&](std::int64_t count) {
        return fails(poissonUpperTail(count, expected).log2p, subTests);
    };
    while (!failsAt(c)) {
        ++c;
    }
    while (c > 1 && failsAt(c - 1)) {
        --c;
    }
    return static_cast<double>(c) / expected;
}

std::optional<double> detectableChiSquaredRatio(std::int64_t df, std::int64_t subTests) {
    if (df < 1 || subTests < 1) {
        return std::nullopt;
    }
    const auto d = static_cast<double>(df);
    const double chi2 = boost::math::quantile(boost::math::complement(
        boost::math::chi_squared_distribution<double>(d), subTestFailP(subTests)));
    return chi2 / d;
}

std::optional<double> detectableBias(std::int64_t trials, std::int64_t subTests) {
    if (trials < 1 || subTests < 1) {
        return std::nullopt;
    }
    // j = min(f, n - f): the further below n / 2, the smaller the p.
    const auto failsAt = [&](std::int64_t j) {
        return fails(binomialTwoSided(j, trials).log2p, subTests);
    };
    if (!failsAt(0)) {
        return std::nullopt;
    }
    const auto n = static_cast<double>(trials);
    const double guess = guessOr(
        [&] {
            return boost::math::quantile(
                boost::math::binomial_distribution<double, RealQuantile>(n, 0.5),
                subTestFailP(subTests) / 2);
        },
        0.0);
    auto j =
        std::clamp(static_cast<std::int64_t>(std::floor(guess)), std::int64_t{0}, (trials - 1) / 2);
    while (j > 0 && !failsAt(j)) {
        --j;
    }
    while (2 * (j + 1) < trials && failsAt(j + 1)) {
        ++j;
    }
    return (n - 2 * static_cast<double>(j)) / n;
}

namespace {

// The smallest figure over rows of sub-tests, each scaled for all of them.
template <typename Row, typename Figure>
std::optional<double> smallestOver(const std::vector<Row>& rows, Figure figure) {
    std::optional<double> least;
    const auto subTests = static_cast<std::int64_t>(rows.size());
    for (const Row& r : rows) {
        const std::optional<double> f = figure(r, subTests);
        if (f && (!least || *f < *least)) {
            least = f;
        }
    }
    return least;
}

std::optional<double> avalancheBias(const AvalancheQuality& a) {
    // Every cell of an input bit has the trials of that bit; the typical
    // cell's is the median over the tested input bits (the upper one of an
    // even count).
    std::vector<std::int64_t> trials;
    for (int in = 0; in < a.inputRows; ++in) {
        if (a.cell(in, 0).trials > 0) {
            trials.push_back(a.cell(in, 0).trials);
        }
    }
    if (trials.empty()) {
        return std::nullopt;
    }
    std::sort(trials.begin(), trials.end());
    const auto cells = static_cast<std::int64_t>(trials.size()) * kAvalancheOutputBits;
    return detectableBias(trials[trials.size() / 2], cells);
}

// The smallest |phi| whose chi-squared (df 1, n phi^2) would fail among
// the pairs tested, at the median trials of the input bits tested (the
// upper one of an even count).
std::optional<double> bicCorrelation(const BicQuality& b) {
    std::vector<std::int64_t> trials;
    for (int in = 0; in < b.inputRows; ++in) {
        if (b.trials[static_cast<std::size_t>(in)] > 0) {
            trials.push_back(b.trials[static_cast<std::size_t>(in)]);
        }
    }
    const std::optional<double> chi2 = detectableChiSquaredRatio(1, b.pairs);
    if (trials.empty() || !chi2) {
        return std::nullopt;
    }
    std::sort(trials.begin(), trials.end());
    const double phi = std::sqrt(*chi2 / static_cast<double>(trials[trials.size() / 2]));
    return phi <= 1 ? std::optional<double>(phi) : std::nullopt;
}

} // namespace

std::optional<Detectable> detectable(std::string_view key, const QualityResult& q) {
    if (key == "collisions") {
        return Detectable{DetectableKind::Ratio, detectableCountRatio(q.collisions.expected, 1)};
    }
    if (key == "widths") {
        return Detectable{DetectableKind::Ratio,
                          smallestOver(q.widths.rows, [](const WidthRow& r, std::int64_t t) {
                              return detectableCountRatio(r.expected, t);
                          })};
    }
    if (key == "buckets") {
        return Detectable{DetectableKind::Ratio,
                          smallestOver(q.buckets.rows, [](const BucketRow& r, std::int64_t t) {
                              return detectableChiSquaredRatio(r.df, t);
                          })};
    }
    if (key == "avalanche") {
        return Detectable{DetectableKind::Bias, avalancheBias(q.avalanche)};
    }
    if (key == "bic") {
        return Detectable{DetectableKind::Bias, bicCorrelation(q.bic)};
    }
    return std::nullopt;
}

} // namespace hashdemo::quality
