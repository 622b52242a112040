#pragma once
// The speed test's two loops over keys of one length and the loop over many
// words (KeyLoops in hash_functions.h), written once as templates over the
// hash. A hash given as an object of a class type is inlined into the loop; a
// function pointer is called through.

#include "hash/hash_functions.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each loop starts on a 64-byte boundary, so that its code lies the same way
// across cache lines and fetch blocks wherever the linker puts it, in every
// build and beside the benchmark's own copy of it (bench_key_speed).
#if defined(__GNUC__) || defined(__clang__)
#define HASHDEMO_KEY_LOOP_ALIGN [[gnu::aligned(64)]]
#else
#define HASHDEMO_KEY_LOOP_ALIGN
#endif

namespace hashdemo {

template <class Hash>
inline std::uint32_t hashKeysIndependentWith(const Hash& hash, const char* base, std::size_t length,
                                             std::uint64_t count) {
    constexpr std::uint64_t mask = kKeyLoopOffsets - 1;
    static_assert((kKeyLoopOffsets & mask) == 0, "offsets are masked, so their count is 2^k");
    std::uint32_t acc = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        acc ^= static_cast<std::uint32_t>(hash(std::string_view(base + (i & mask), length)));
    return acc;
}

template <class Hash>
inline std::uint32_t hashKeysChainedWith(const Hash& hash, const char* base, std::size_t length,
                                         std::uint64_t count) {
    constexpr std::uint64_t mask = kKeyLoopOffsets - 1;
    std::uint32_t h = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        h = static_cast<std::uint32_t>(hash(std::string_view(base + ((h + i) & mask), length)));
    return h;
}

template <class Hash>
inline void hashWordsWith(const Hash& hash, const std::string_view* words, std::size_t n,
                          std::uint32_t* out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint32_t>(hash(words[i]));
}

// The loops of a hash known when they are built: Hash is an empty class
// whose call operator hashes one key.
template <class Hash>
HASHDEMO_KEY_LOOP_ALIGN std::uint32_t hashKeysIndependentOf(const char* base, std::size_t length,
                                                            std::uint64_t count) {
    return hashKeysIndependentWith(Hash{}, base, length, count);
}

template <class Hash>
HASHDEMO_KEY_LOOP_ALIGN std::uint32_t hashKeysChainedOf(const char* base, std::size_t length,
                                                        std::uint64_t count) {
    return hashKeysChainedWith(Hash{}, base, length, count);
}

template <class Hash>
HASHDEMO_KEY_LOOP_ALIGN void hashWordsOf(const std::string_view* words, std::size_t n,
                                         std::uint32_t* out) {
    hashWordsWith(Hash{}, words, n, out);
}

template <class Hash>
inline constexpr KeyLoops kKeyLoopsOf{hashKeysIndependentOf<Hash>, hashKeysChainedOf<Hash>,
                                      hashWordsOf<Hash>};

} // namespace hashdemo
