// wyhash32 from Debian's wyhash (header-only), alone in this source: see
// library_hashes.h.

#include "hash/key_loops.h"
#include "hash/library_hashes.h"

#include <wyhash/wyhash32.h>

namespace hashdemo {

namespace {
// Holds the fixed seed 0 in one place, so hashWyhash32() and the loops in detail give a word the
// same value.
struct Wyhash32 {
    std::int32_t operator()(std::string_view s) const {
        // Already 32 bits wide, so only the sign is reinterpreted: 0xffffffff becomes -1.
        return static_cast<std::int32_t>(wyhash32(s.data(), s.size(), 0));
    }
};
} // namespace

std::int32_t hashWyhash32(std::string_view s) {
    return Wyhash32{}(s);
}

// The seed is 32 bits here, so the upper half of key.words[0] is dropped: 1 and 0x100000001 give
// the same hashes.
std::int32_t hashWyhash32Seeded(std::string_view s, const SeedKey& key) {
    return static_cast<std::int32_t>(
        wyhash32(s.data(), s.size(), static_cast<std::uint32_t>(key.words[0])));
}

namespace detail {
std::uint32_t wyhash32KeysIndependent(const char* base, std::size_t length, std::uint64_t count) {
    return hashKeysIndependentWith(Wyhash32{}, base, length, count);
}
std::uint32_t wyhash32KeysChained(const char* base, std::size_t length, std::uint64_t count) {
    return hashKeysChainedWith(Wyhash32{}, base, length, count);
}
void wyhash32Words(const std::string_view* words, std::size_t n, std::uint32_t* out) {
    hashWordsWith(Wyhash32{}, words, n, out);
}
} // namespace detail

} // namespace hashdemo
