#include "analysis/format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

// A mask is read as placeholders only: a leading "-" (sign), "#" and "0"
// (digits) and the first "." (decimal point). Any other character is no
// placeholder and is skipped; the program's own masks hold none.
//
// The rules, for a finite number:
// - the absolute value is rounded to nearest at the last fraction placeholder;
// - every integer digit is written, however few placeholders stand before the
//   point; a zero integer part is written only when the last placeholder
//   before the point (or the last placeholder, without a point) is "0";
// - after the point, one digit per fraction placeholder, the digits under the
//   trailing "#" placeholders losing their trailing zeros;
// - "-" in front only when the mask starts with "-" and the number is negative
//   and does not round to zero (so -0.001 by "-##" is empty, not "-").

namespace hashdemo {

namespace {

struct Mask {
    bool sign = false;
    bool point = false;
    bool zeroInteger = false; // the integer part is written even when it is 0
    int fractionPlaces = 0;   // placeholders after the point
    int fractionRequired = 0; // up to and including the last "0" after the point
};

Mask readMask(std::string_view mask) {
    Mask m;
    std::size_t i = 0;
    if (!mask.empty() && mask.front() == '-') {
        m.sign = true;
        i = 1;
    }
    char lastBeforePoint = 0;
    for (; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '.' && !m.point) {
            m.point = true;
        } else if (c == '#' || c == '0') {
            if (m.point) {
                ++m.fractionPlaces;
                if (c == '0')
                    m.fractionRequired = m.fractionPlaces;
            } else {
                lastBeforePoint = c;
            }
        }
    }
    m.zeroInteger = lastBeforePoint == '0';
    return m;
}

// Fixed notation with exactly `places` decimals, correctly rounded. std::to_chars
// is used rather than printf because it ignores the C locale, which the Qt
// application sets from the environment (a decimal comma would creep in).
std::string fixed(double value, int places) {
    // 309 integer digits for the largest double, the point and the decimals.
    std::string buffer(static_cast<std::size_t>(places) + 320, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, places);
    if (result.ec != std::errc{})
        return {};
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

} // namespace

std::string Format(double number, std::string_view mask) {
    const Mask m = readMask(mask);

    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return (m.sign && number < 0) ? "-inf" : "inf";

    const std::string digits = fixed(std::fabs(number), m.fractionPlaces);
    const std::size_t dot = digits.find('.');
    std::string_view integer(digits);
    std::string_view fraction;
    if (dot != std::string::npos) {
        integer = std::string_view(digits).substr(0, dot);
        fraction = std::string_view(digits).substr(dot + 1);
    }

    while (integer.size() > 1 && integer.front() == '0')
        integer.remove_prefix(1);
    const bool integerZero = integer == "0";

    std::size_t keep = fraction.size();
    while (keep > static_cast<std::size_t>(m.fractionRequired) && fraction[keep - 1] == '0')
        --keep;
    fraction = fraction.substr(0, keep);

    const bool shownAsZero =
        integerZero && fraction.find_first_not_of('0') == std::string_view::npos;

    std::string text;
    if (m.sign && number < 0 && !shownAsZero)
        text += '-';
    if (!integerZero || m.zeroInteger)
        text += integer;
    if (m.point) {
        text += '.';
        text += fraction;
    }
    return text;
}

} // namespace hashdemo
