#pragma once
// The tool's seeds: how one 64-bit seed S becomes a function's seed or key
// (--seed), and the seeds a function runs under when it is judged across
// many (--seeds).

#include "analysis/splitmix64.h"
#include "hash/hash_functions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hashdemo {

// S as a seed of `bits` bits: a 32-bit seed takes S's low 32 bits, a 64-bit
// seed is S, a key of 128 or 256 bits is the outputs of SplitMix64 from
// state S, in order, as its 64-bit words.
inline SeedKey expandSeed(std::uint64_t s, int bits) {
    SeedKey key;
    if (bits <= 32) {
        key.words[0] = s & 0xFFFFFFFFu;
    } else if (bits <= 64) {
        key.words[0] = s;
    } else {
        SplitMix64 mix(s);
        for (std::size_t i = 0; i < static_cast<std::size_t>(bits / 64); ++i) {
            key.words[i] = mix.next();
        }
    }
    return key;
}

// The base of --seeds without --seed.
inline constexpr std::uint64_t kDefaultSeedBase = 0;

// `count` seeds: `base`, then the outputs of SplitMix64 from state `base`.
inline std::vector<std::uint64_t> seedSeries(std::uint64_t base, std::size_t count) {
    std::vector<std::uint64_t> seeds;
    seeds.reserve(count);
    SplitMix64 mix(base);
    for (std::size_t i = 0; i < count; ++i) {
        seeds.push_back(i == 0 ? base : mix.next());
    }
    return seeds;
}

} // namespace hashdemo
