// bench_library's plain loop of wyhash32: wyhash32.h and wyhash.h define the
// same helpers, so they cannot share a source.

#include <wyhash/wyhash32.h>

#include <cstdint>
#include <string_view>
#include <vector>

std::uint32_t wyhash32Plain(const std::vector<std::string_view>& words) {
    std::uint32_t sum = 0;
    for (std::string_view w : words)
        sum += wyhash32(w.data(), w.size(), 0);
    return sum;
}
