#pragma once
// The one home of a number's text in every output: the tool's text, JSON
// and CSV, its listings, and the report. Each output keeps one spelling of
// a value that is not finite, chosen by its policy here, and figures are
// written independently of the user's locale.

#include <cstdint>
#include <string>

namespace hashdemo::text {

// How a number that is not finite reads.
enum class NonFinite {
    Named,       // "inf", "-inf", and NaN as "n/a": the figures of the text tables
    Unavailable, // "n/a" for every one: the quality sections' figures
    Raw,         // "inf", "-inf", "nan": the shortest form, as CSV writes it
};
std::string nonFiniteText(double v, NonFinite policy);

// A figure's text without the sign of a negative zero: "-0.0" reads "0.0",
// while "-0.01" keeps its sign.
std::string withoutNegativeZero(std::string text);

// The shortest decimal form that reads back to the same double, -0 as 0;
// not finite: NonFinite::Raw.
std::string shortestText(double v);
// The same for a float, which reads back to the same float: 0.1f is "0.1",
// where as a double it would be 0.10000000149011612.
std::string shortestFloatText(float v);

// `decimals` digits after the point, as QString::number writes them.
std::string fixedText(double v, int decimals, NonFinite policy);
// `digits` significant digits, as QString::number writes them ('g').
std::string significantText(double v, int digits, NonFinite policy);

// A seed as --seed takes it back: "0x" and lower-case hexadecimal digits,
// no leading zeros ("0x0" for 0).
std::string seedText(std::uint64_t seed);

} // namespace hashdemo::text
