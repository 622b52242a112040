#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace hashdemo {

// The values sorted ascending by signed value: the same result as std::sort,
// in linear time (a least-significant-digit radix sort of three 11-bit digits,
// skipping a digit that all values share). Needs one scratch list of the same
// size besides the result.
std::vector<std::int32_t> sortedCopy(std::span<const std::int32_t> values);

} // namespace hashdemo
