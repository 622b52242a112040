/*
 * Tests whether hashes cut to k bits, from either end, collide more often than an ideal hash's
 * would. Each width and side gives one row, and scale() runs once all rows are in.
 */
#include "quality/analyses.h"

#include <cmath>

namespace hashdemo::quality::detail {

namespace {

constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 32;

} // namespace

WidthQuality widthQuality(std::size_t m, const PrefixBreaks& lowBreaks,
                          const PrefixBreaks& highBreaks) {
    WidthQuality q;
    for (const Side side : {Side::Low, Side::High}) {
        for (int k = kMinWidth; k <= kMaxWidth; ++k) {
            // A table at most a quarter full: 2^k >= 4m.
            if (std::ldexp(1.0, k) < 4.0 * static_cast<double>(m)) {
                continue;
            }
            WidthRow row;
            row.bits = k;
            row.side = side;
            row.observed = prefixCollisions(side == Side::Low ? lowBreaks : highBreaks, m, k);
            row.expected = expectedCollisions(m, k);
            // Only an excess counts: at or below the expected number p is 1.
            const Tail t = poissonUpperTail(row.observed, row.expected);
            row.p = t.p;
            row.log2p = t.log2p;
            q.rows.push_back(row);
        }
    }
    scale(q);
    return q;
}

} // namespace hashdemo::quality::detail
