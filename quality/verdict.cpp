/*
 * Turns a scaled log2 p or a cost ratio into a verdict, and words the same rules for readers. The
 * numbers in the rule texts are formatted from the constants the comparisons use, so a changed
 * threshold reaches both.
 */
#include "quality/verdict.h"

#include <charconv>

namespace hashdemo::quality {

const char* verdictName(Verdict v) {
    switch (v) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Warn:
        return "warn";
    case Verdict::Fail:
        return "fail";
    }
    return "pass";
}

Verdict verdictFor(double log2pScaled) {
    // The stricter bound goes first: -21 is also below -16 and would otherwise stop at warn.
    if (log2pScaled <= kFailLog2p) {
        return Verdict::Fail;
    }
    if (log2pScaled <= kWarnLog2p) {
        return Verdict::Warn;
    }
    return Verdict::Pass;
}

// NaN compares false with both bounds and so falls through to pass.
Verdict costVerdict(double ratio) {
    if (ratio >= kCostFailRatio) {
        return Verdict::Fail;
    }
    if (ratio >= kCostWarnRatio) {
        return Verdict::Warn;
    }
    return Verdict::Pass;
}

std::string costRule() {
    // The shortest text that reads back as the value, whatever the locale.
    const auto text = [](double v) {
        // The shortest form of any double fits in 32 characters, so to_chars cannot run out of
        // room; 1.25 gives "1.25" and 2 gives "2".
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    const std::string warn = text(kCostWarnRatio);
    return "pass below " + warn + ", warn from " + warn + ", fail from " + text(kCostFailRatio);
}

std::string verdictRule(RuleTerms terms) {
    const std::string warn = std::to_string(kWarnLog2p);
    const std::string fail = std::to_string(kFailLog2p);
    std::string rule;
    if (terms == RuleTerms::P) {
        rule += "pass, warn at scaled p <= 2^";
        rule += warn;
        rule += ", fail at scaled p <= 2^";
        rule += fail;
    } else {
        rule += "pass while the scaled log2 p is above ";
        rule += warn;
        rule += ", warn down to ";
        rule += fail;
        rule += ", fail below";
    }
    return rule;
}

std::string verdictScaling() {
    // The example worked out: 1-(1-2^-12)^4096 is about 0.63, a log2 near -0.7, far above the warn
    // bound.
    return "Verdicts read the worst sub-test's p scaled for the number T of sub-tests "
           "(truncated widths, bucket rows or heat-map cells), 1-(1-p)^T, not that p "
           "itself: among T sub-tests of an ideal hash the smallest p is near 1/T by chance "
           "alone, so a worst cell at 2^-12 among 4096 cells is ordinary and passes.";
}

} // namespace hashdemo::quality
