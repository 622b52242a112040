#pragma once
// splitmix64 (Steele, Lea and Flood; Vigna's reference code): each output is
// a Weyl sequence step, state += 0x9E3779B97F4A7C15, through a 64-bit
// finaliser. Its stream depends on the seed alone, so generated keys and word
// lists are the same on every run and every machine.

#include <cstdint>

namespace hashdemo {

class SplitMix64 {
public:
    explicit constexpr SplitMix64(std::uint64_t seed) : state_(seed) {}

    constexpr std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

} // namespace hashdemo
