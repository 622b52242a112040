// wyhash32 called directly, for tst_library_hashes: wyhash32.h and wyhash.h
// define the same helpers, so they cannot share a source.

#include <wyhash/wyhash32.h>

#include <cstdint>
#include <string_view>

std::uint64_t wyhash32Direct(std::string_view s) {
    return wyhash32(s.data(), s.size(), 0);
}

std::uint64_t wyhash32SeededDirect(std::string_view s, std::uint32_t seed) {
    return wyhash32(s.data(), s.size(), seed);
}
