// bench_library's plain loop of wyhash32: wyhash32.h and wyhash.h define the
// same helpers, so they cannot share a source.

#include <wyhash/wyhash32.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

void wyhash32Plain(const std::vector<std::string_view>& words, std::uint32_t* out) {
    for (std::size_t i = 0; i < words.size(); ++i)
        out[i] = wyhash32(words[i].data(), words[i].size(), 0);
}
