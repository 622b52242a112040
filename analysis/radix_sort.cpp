/*
 * Sorts a copy of the list, by comparison when it is short and otherwise by radix passes between
 * two buffers.
 */
#include "analysis/radix_sort.h"

#include "analysis/large_buffer.h"

namespace hashdemo {

// Below this size the histograms cost more than comparison sorting.
constexpr std::size_t kSmallList = 256;

std::vector<std::int32_t> sortedCopy(std::span<const std::int32_t> values) {
    std::vector<std::int32_t> out;
    reserveLarge(out, values.size());
    out.assign(values.begin(), values.end());
    if (out.size() < kSmallList) {
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::int32_t> scratch;
    reserveLarge(scratch, out.size());
    scratch.resize(out.size());
    const std::int32_t* result =
        radixSortBy(out.data(), scratch.data(), out.size(), signedOrderKey);
    // Each pass that is not skipped swaps the buffers, so after one or three the result lies in
    // scratch.
    if (result == out.data())
        return out;
    return scratch;
}

} // namespace hashdemo
