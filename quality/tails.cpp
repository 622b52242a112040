#include "quality/tails.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/fraction.hpp>
#include <boost/math/tools/series.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

namespace hashdemo::quality {

namespace {

// Below this a double loses precision (and soon becomes 0): from here on the
// logarithm comes from log-space terms.
constexpr double kSmallest = 1e-300;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr std::uintmax_t kMaxTerms = 10'000'000;

// ln P(a, x), the regularized lower incomplete gamma function, for x < a:
// x^a e^-x / Gamma(a + 1) times the series sum_n x^n / ((a+1)...(a+n)),
// whose terms fall at least by x / (a + 1) each.
double logLowerGamma(double a, double x) {
    struct Terms {
        double a, x, term = 1, n = 0;
        using result_type = double;
        double operator()() {
            const double t = term;
            n += 1;
            term *= x / (a + n);
            return t;
        }
    } terms{a, x};
    std::uintmax_t maxTerms = kMaxTerms;
    const double sum = boost::math::tools::sum_series(terms, kEpsilon, maxTerms);
    return a * std::log(x) - x - boost::math::lgamma(a + 1) + std::log(sum);
}

// ln Q(a, x), the regularized upper incomplete gamma function, for x > a:
// x^a e^-x / Gamma(a) over Legendre's continued fraction
// x - a + 1 + 1(a-1)/(x - a + 3 + 2(a-2)/(x - a + 5 + ...)).
double logUpperGamma(double a, double x) {
    struct Fraction {
        double a, z;
        int k = 0;
        using result_type = std::pair<double, double>;
        result_type operator()() {
            ++k;
            z += 2;
            return {k * (a - k), z};
        }
    } fraction{a, x - a + 1};
    std::uintmax_t maxTerms = kMaxTerms;
    const double tail = boost::math::tools::continued_fraction_a(fraction, kEpsilon, maxTerms);
    return a * std::log(x) - x - boost::math::lgamma(a) - std::log(x - a + 1 + tail);
}

// ln P(X <= j), X ~ Binomial(n, 1/2), for j < n / 2: C(n, j) / 2^n times the
// sum of C(n, j - i) / C(n, j), whose terms fall by (j - i) / (n - j + i + 1).
double logBinomialLower(double j, double n) {
    struct Terms {
        double j, n, term = 1, i = 0;
        using result_type = double;
        double operator()() {
            const double t = term;
            term *= (j - i) / (n - j + i + 1);
            i += 1;
            return t;
        }
    } terms{j, n};
    std::uintmax_t maxTerms = kMaxTerms;
    const double sum = boost::math::tools::sum_series(terms, kEpsilon, maxTerms);
    const double logChoose =
        boost::math::lgamma(n + 1) - boost::math::lgamma(j + 1) - boost::math::lgamma(n - j + 1);
    return logChoose - n * kLn2 + std::log(sum);
}

// The hypergeometric law of the top left cell of a 2x2 table with `total`
// entries, `column` of them in the first column and `row` in the first row.
struct Hypergeometric {
    double total, column, row;

    double lowest() const { return std::max(0.0, row + column - total); }
    double highest() const { return std::min(row, column); }
    // The lower of its modes.
    double mode() const { return std::floor((row + 1) * (column + 1) / (total + 2)); }
    static double logChoose(double n, double k) {
        return boost::math::lgamma(n + 1) - boost::math::lgamma(k + 1) -
               boost::math::lgamma(n - k + 1);
    }
    double logPmf(double x) const {
        return logChoose(column, x) + logChoose(total - column, row - x) - logChoose(total, row);
    }
    // pmf(x + 1) / pmf(x) and pmf(x - 1) / pmf(x).
    double up(double x) const {
        return (column - x) * (row - x) / ((x + 1) * (total - column - row + x + 1));
    }
    double down(double x) const {
        return x * (total - column - row + x) / ((column - x + 1) * (row - x + 1));
    }
};

// sum of pmf(y) / pmf(from) for y from `from` on by `step`, as long as y
// stays within [lowest, highest], from pmf(from) / pmf(x) = `first`; the
// terms fall (the walk leads away from the mode), so the sum stops once
// they are below a double's precision.
double tailSum(const Hypergeometric& h, double from, double step, double first) {
    struct Terms {
        const Hypergeometric& h;
        double y, step, term, end;
        using result_type = double;
        double operator()() {
            const double t = term;
            if ((step > 0 && y >= end) || (step < 0 && y <= end)) {
                term = 0;
            } else {
                term *= step > 0 ? h.up(y) : h.down(y);
                y += step;
            }
            return t;
        }
    } terms{h, from, step, first, step > 0 ? h.highest() : h.lowest()};
    std::uintmax_t maxTerms = kMaxTerms;
    return boost::math::tools::sum_series(terms, kEpsilon, maxTerms);
}

// The library's value where it is a normal double; otherwise (or if the
// library gives up) the logarithm from `logSpace`, in natural log.
template <typename Direct, typename LogSpace> Tail tail(Direct direct, LogSpace logSpace) {
    double p = 0;
    try {
        p = direct();
    } catch (const std::exception&) {
        p = 0;
    }
    if (p >= kSmallest) {
        p = std::min(p, 1.0);
        return {p, std::log2(p)};
    }
    const double lnP = logSpace();
    return {std::exp(lnP), std::min(lnP / kLn2, 0.0)};
}

} // namespace

Tail poissonUpperTail(std::int64_t observed, double mean) {
    const auto c = static_cast<double>(observed);
    if (c <= mean) {
        return {};
    }
    // P(X >= c) = P(c, mean) for an integer c >= 1.
    return tail([&] { return boost::math::gamma_p(c, mean); },
                [&] { return logLowerGamma(c, mean); });
}

Tail chiSquaredUpperTail(double chi2, std::int64_t df) {
    if (df < 1 || !(chi2 > 0)) {
        return {};
    }
    const double a = static_cast<double>(df) / 2;
    const double x = chi2 / 2;
    return tail([&] { return boost::math::gamma_q(a, x); }, [&] { return logUpperGamma(a, x); });
}

Tail binomialTwoSided(std::int64_t successes, std::int64_t trials) {
    if (trials <= 0) {
        return {};
    }
    const std::int64_t j = std::min(successes, trials - successes);
    if (2 * j >= trials) {
        return {};
    }
    const auto n = static_cast<double>(trials);
    const auto jd = static_cast<double>(j);
    Tail t = tail(
        [&] {
            return 2 * boost::math::cdf(boost::math::binomial_distribution<double>(n, 0.5), jd);
        },
        [&] { return kLn2 + logBinomialLower(jd, n); });
    return t;
}

Tail fisherExactTwoSided(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (a + b == 0 || c + d == 0 || a + c == 0 || b + d == 0) {
        return {};
    }
    const auto total = static_cast<double>(a + b + c + d);
    Hypergeometric h{total, static_cast<double>(a + c), static_cast<double>(a + b)};
    auto x = static_cast<double>(a);
    if (x > h.mode()) {
        // The same law mirrored, pmf'(row - x) = pmf(x) with the columns
        // swapped: x then lies at or below the lower mode.
        h.column = total - h.column;
        x = h.row - x;
    }
    // Tables as likely as this one within a double's rounding count as
    // being no more likely.
    constexpr double kTies = 1e-7;
    const double logX = h.logPmf(x);
    // At and below x the law only falls away from the mode.
    double sum = tailSum(h, x, -1, 1);
    // Above the mode it falls too: the first y there no more likely than x,
    // found by bisection (never below x + 1), and the tail from it.
    double lo = std::max(x + 1, h.mode());
    double hi = h.highest();
    if (lo <= hi && h.logPmf(hi) <= logX + kTies) {
        while (lo < hi) {
            const double mid = std::floor((lo + hi) / 2);
            if (h.logPmf(mid) <= logX + kTies) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        sum += tailSum(h, lo, 1, std::exp(std::min(h.logPmf(lo) - logX, 0.0)));
    }
    const double lnP = std::min(logX + std::log(sum), 0.0);
    return {std::exp(lnP), lnP / kLn2};
}

double fisherTableLog2(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (a + b == 0 || c + d == 0 || a + c == 0 || b + d == 0) {
        return 0;
    }
    const Hypergeometric h{static_cast<double>(a + b + c + d), static_cast<double>(a + c),
                           static_cast<double>(a + b)};
    return std::min(h.logPmf(static_cast<double>(a)) / kLn2, 0.0);
}

double log2Scaled(double log2p, std::int64_t subTests) {
    if (subTests <= 0) {
        return 0;
    }
    const double p = std::exp2(log2p);
    const auto t = static_cast<double>(subTests);
    if (p >= kSmallest) {
        const double scaled = -std::expm1(t * std::log1p(-p));
        if (scaled >= kSmallest) {
            return std::min(std::log2(scaled), 0.0);
        }
    }
    // Where p underflows, 1 - (1 - p)^T is T p to far below a double's precision.
    return std::min(std::log2(t) + log2p, 0.0);
}

double expectedCollisions(std::size_t m, int bits) {
    if (m < 2) {
        return 0;
    }
    const double n = std::ldexp(1.0, bits);
    const auto md = static_cast<double>(m);
    // With L = m log1p(-1/N), the count is N (e^L - 1 - L) + (m + N L). For
    // m far below N both parts are tiny next to m, so each comes from its own
    // series rather than from m minus a nearly equal number:
    // e^L - 1 - L = sum_{j>=2} L^j / j!, m + N L = -m sum_{j>=2} N^(1-j) / j.
    const double l = md * std::log1p(-1 / n);
    double curvature = 0;
    if (std::fabs(l) < 0.5) {
        double term = l;
        for (int j = 2; j <= 40; ++j) {
            term *= l / j;
            curvature += term;
            if (std::fabs(term) <= kEpsilon * curvature) {
                break;
            }
        }
    } else {
        curvature = std::expm1(l) - l;
    }
    double linear = 0;
    double power = 1 / n;
    for (int j = 2; j <= 40 && power / j > kEpsilon * linear; ++j, power /= n) {
        linear += power / j;
    }
    return std::max(n * curvature - md * linear, 0.0);
}

} // namespace hashdemo::quality
