/*
 * Formats numbers in two ways: the shortest text that reads back, through std::to_chars, and a
 * chosen number of digits, through QString::number. Both turn values that are not finite over to
 * one function first and keep a zero from showing a minus sign.
 */
#include "engine/number_text.h"

#include <QString>

#include <charconv>
#include <cmath>

namespace hashdemo::text {

namespace {

template <typename T> std::string shortest(T v) {
    if (!std::isfinite(v)) {
        return nonFiniteText(v, NonFinite::Raw);
    }
    // Adding +0 to -0 gives +0 and leaves other values as they are.
    v += T(0); // -0 reads 0
    // Ample: the shortest form of a double takes at most 24 characters.
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// QString::number ignores the user's locale.
std::string qtNumber(double v, char format, int precision, NonFinite policy) {
    if (!std::isfinite(v)) {
        return nonFiniteText(v, policy);
    }
    // The sign can appear by rounding alone: -0.04 with one decimal becomes "-0.0", then "0.0".
    return withoutNegativeZero(QString::number(v, format, precision).toStdString());
}

} // namespace

// Expects a value that is not finite; a finite one would read as an infinity.
std::string nonFiniteText(double v, NonFinite policy) {
    if (std::isnan(v)) {
        return policy == NonFinite::Raw ? "nan" : "n/a";
    }
    if (policy == NonFinite::Unavailable) {
        return "n/a";
    }
    return v < 0 ? "-inf" : "inf";
}

std::string withoutNegativeZero(std::string text) {
    // "-0", "-0.0", "-0.00": a figure rounded to zero has no sign.
    if (text.size() > 1 && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string shortestText(double v) {
    return shortest(v);
}

std::string shortestFloatText(float v) {
    return shortest(v);
}

std::string fixedText(double v, int decimals, NonFinite policy) {
    return qtNumber(v, 'f', decimals, policy);
}

std::string significantText(double v, int digits, NonFinite policy) {
    return qtNumber(v, 'g', digits, policy);
}

std::string seedText(std::uint64_t seed) {
    // Sixteen hexadecimal digits hold 64 bits; to_chars writes no terminator, so the length comes
    // from `end`.
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, seed, 16).ptr;
    return "0x" + std::string(digits, static_cast<std::size_t>(end - digits));
}

} // namespace hashdemo::text
