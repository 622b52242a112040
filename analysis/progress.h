#pragma once
#include <cstdint>
#include <functional>

namespace hashdemo {

// Receives every progress value a loop computes, one call per step, in order.
// Values may exceed 100 at the end of short lists. An empty function is fine:
// the loops then report nothing.
using Progress = std::function<void(std::int32_t value)>;

// (100 * step) / divisor, truncated, or 0 for a zero divisor. Computed in 64
// bits so that lists long enough to overflow 100 * step in 32 bits still get
// the value the formula means.
inline std::int32_t progressPercent(std::int64_t step, std::int64_t divisor) {
    return divisor == 0 ? 0 : static_cast<std::int32_t>((100 * step) / divisor);
}

} // namespace hashdemo
