#pragma once
// How far from an ideal hash a function must be for this file to show it:
// for each test with a verdict, the smallest departure that would have
// reached the fail line, given the test's own expectation, trial counts and
// number of sub-tests. A pass says little when that departure is large: a
// small file cannot see a modest bias, however biased the function is.

#include "quality/quality.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace hashdemo::quality {

// A pass is weak when the smallest detectable departure (ratio - 1, or the
// bias) exceeds this: the file cannot see a 10 % excess or bias.
inline constexpr double kWeakDeparture = 0.10;

// What the figure measures: a ratio of observed to expected (1 is ideal), or
// a bias |2f/n - 1| or a correlation |phi| (bit independence; 0 is ideal).
enum class DetectableKind { Ratio, Bias };

struct Detectable {
    DetectableKind kind = DetectableKind::Ratio;
    // The smallest figure that would have failed; nothing where no outcome of
    // this file's size can reach the fail line.
    std::optional<double> figure;

    // figure - 1 for a ratio, the figure for a bias; nothing without a figure.
    std::optional<double> departure() const;
    // No figure, or a departure above kWeakDeparture.
    bool weak() const;
};

// The smallest count c >= 1 whose Poisson upper tail P(X >= c), X ~
// Poisson(expected), scaled for `subTests` as log2Scaled() scales it, reaches
// kFailLog2p, divided by `expected`. Nothing for expected <= 0 or no
// sub-test.
std::optional<double> detectableCountRatio(double expected, std::int64_t subTests);

// The smallest chi2 / df whose chi-squared upper tail, scaled for
// `subTests`, reaches kFailLog2p. Nothing for df < 1 or no sub-test.
std::optional<double> detectableChiSquaredRatio(std::int64_t df, std::int64_t subTests);

// The smallest bias |2f/n - 1| of a cell of `trials` trials whose two-sided
// binomial p, scaled for `subTests` cells, reaches kFailLog2p. Nothing when
// not even f = 0 reaches it (too few trials).
std::optional<double> detectableBias(std::int64_t trials, std::int64_t subTests);

// The figure of the test whose row of kQualityTests has `key`: collisions
// (the 32-bit expectation), widths (the smallest ratio over its rows),
// buckets (the smallest chi-squared ratio over its rows) and avalanche (the
// median trial count of the tested input bits, scaled for the tested cells).
// Nothing for a test without a figure.
std::optional<Detectable> detectable(std::string_view key, const QualityResult& q);

} // namespace hashdemo::quality
