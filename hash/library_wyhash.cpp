// wyhash from Debian's wyhash (header-only), alone in this source: see
// library_hashes.h.

#include "hash/key_loops.h"
#include "hash/library_hashes.h"

#include <wyhash/wyhash.h>

namespace hashdemo {

namespace {
// Seed 0 is the unseeded hash, shared by hashWyhash() and the loops in detail, so they agree on
// each word.
struct Wyhash {
    std::int32_t operator()(std::string_view s) const {
        // Keeps the low 32 of the 64 bits, then reads them as signed: 0x1ffffffff becomes
        // 0xffffffff, which is -1.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(wyhash(s.data(), s.size(), 0, _wyp)));
    }
};
} // namespace

std::int32_t hashWyhash(std::string_view s) {
    return Wyhash{}(s);
}

// Only key.words[0] reaches the hash; when it is 0 the result equals hashWyhash().
std::int32_t hashWyhashSeeded(std::string_view s, const SeedKey& key) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(wyhash(s.data(), s.size(), key.words[0], _wyp)));
}

namespace detail {
std::uint32_t wyhashKeysIndependent(const char* base, std::size_t length, std::uint64_t count) {
    return hashKeysIndependentWith(Wyhash{}, base, length, count);
}
std::uint32_t wyhashKeysChained(const char* base, std::size_t length, std::uint64_t count) {
    return hashKeysChainedWith(Wyhash{}, base, length, count);
}
void wyhashWords(const std::string_view* words, std::size_t n, std::uint32_t* out) {
    hashWordsWith(Wyhash{}, words, n, out);
}
} // namespace detail

} // namespace hashdemo
