#pragma once
// The verdict of a quality test and the rule that gives it, in one place: the
// tests apply the thresholds below, and the --help and the report state the
// rule from the same constants, so that the three cannot disagree.

#include <string>

namespace hashdemo::quality {

// pass; warn when the scaled p <= 2^-16; fail when it is <= 2^-20.
enum class Verdict { Pass, Warn, Fail };
// "pass", "warn", "fail": the names scripts read.
const char* verdictName(Verdict v);

// The base-2 logarithms of the scaled p at and below which a test warns or
// fails.
inline constexpr int kWarnLog2p = -16;
inline constexpr int kFailLog2p = -20;

// Fail at or below kFailLog2p, warn at or below kWarnLog2p, else pass.
Verdict verdictFor(double log2pScaled);

// A test whose verdict is a cost, not a significance (the hash tables): an
// observed cost against an ideal hash's at the same load, warn from
// kCostWarnRatio, fail from kCostFailRatio; read at the load kCostLoad.
inline constexpr double kCostLoad = 0.75;
inline constexpr double kCostWarnRatio = 1.25;
inline constexpr double kCostFailRatio = 2;

// Fail at or above kCostFailRatio, warn at or above kCostWarnRatio, else
// pass. Not a number passes: no table to judge.
Verdict costVerdict(double ratio);

// That rule as a sentence part: "pass below 1.25, warn from 1.25, fail from 2".
std::string costRule();

// The rule as a sentence part, for readers of p (the --help: "pass, warn at
// scaled p <= 2^-16, fail at scaled p <= 2^-20") or of log2 p (the report:
// "pass while the scaled log2 p is above -16, warn down to -20, fail below").
enum class RuleTerms { P, Log2p };
std::string verdictRule(RuleTerms terms);

// Which p the rule reads, and why, in whole sentences: a test of many
// sub-tests (widths, bucket rows, heat-map cells) is judged by its worst p
// scaled for their number, since among many sub-tests of an ideal hash one
// small p is expected by chance.
std::string verdictScaling();

} // namespace hashdemo::quality
