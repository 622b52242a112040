#pragma once
// The bodies of the functions of our own, inline. Only for loops that
// must have a function inlined into them (the speed test's key loops, built in
// hash_functions.cpp); every other caller uses the out-of-line functions of
// hash_functions.h, which are these same bodies.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Forced: the out-of-line functions must stay what they were, and a key loop
// that calls its function instead of inlining it measures the call.
#if defined(__GNUC__) || defined(__clang__)
#define HASHDEMO_HASH_INLINE [[gnu::always_inline]] inline
#else
#define HASHDEMO_HASH_INLINE inline
#endif

namespace hashdemo::algorithms {

// Every function works on a signed 32-bit state that wraps modulo 2^32. Signed
// overflow is undefined in C++, so the state is kept unsigned and only the
// right shifts, which must be arithmetic (the sign bit comes in at the top),
// go through the signed view; C++20 defines both the conversion and the shift.
HASHDEMO_HASH_INLINE std::uint32_t sar(std::uint32_t v, int k) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> k);
}

HASHDEMO_HASH_INLINE std::int32_t toSigned(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// Bytes count as 0-255, never as negative chars.
HASHDEMO_HASH_INLINE const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The byte length as the functions see it: a signed 32-bit count, wrapped.
HASHDEMO_HASH_INLINE std::uint32_t length32(std::string_view s) {
    return static_cast<std::uint32_t>(s.size());
}

HASHDEMO_HASH_INLINE std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

HASHDEMO_HASH_INLINE std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The eight bytes of v as four 16-bit sums of neighbouring pairs (each <= 510).
HASHDEMO_HASH_INLINE std::uint64_t byteLanes(std::uint64_t v) {
    constexpr std::uint64_t evenBytes = 0x00FF00FF00FF00FFull;
    return (v & evenBytes) + ((v >> 8) & evenBytes);
}

// The total of four 16-bit lanes, widened to 32 bits before adding.
HASHDEMO_HASH_INLINE std::uint32_t laneSum(std::uint64_t lanes) {
    constexpr std::uint64_t lowHalves = 0x0000FFFF0000FFFFull;
    const std::uint64_t pairs = (lanes & lowHalves) + ((lanes >> 16) & lowHalves);
    return static_cast<std::uint32_t>(pairs) + static_cast<std::uint32_t>(pairs >> 32);
}

inline constexpr std::uint32_t kModulus32 = 0xFFFFFFFFu; // 2^32 - 1, not 2^32

inline constexpr std::uint32_t kFnvOffsetBasis = 0x811C9DC5u;
inline constexpr std::uint32_t kFnvPrime = 0x01000193u;

inline constexpr std::uint64_t kMurmurMultiplier = 0xC6A4A793u;

HASHDEMO_HASH_INLINE std::int32_t additive(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::size_t n = s.size();
    std::uint32_t h = length32(s);
    // The sum does not care about byte order, so whole 8-byte words are added
    // at once and a short word takes no loop at all: a loop over the bytes
    // costs a mispredicted exit per word of random length.
    if constexpr (std::endian::native == std::endian::little) {
        // Four 16-bit sums. Each chunk adds at most 510 to a lane and the
        // last two loads 1020, so flushing every 64 chunks keeps them below
        // 2^16.
        std::uint64_t lanes = 0;
        for (unsigned chunk = 0; n >= 16; n -= 8, p += 8) {
            lanes += byteLanes(load64(p));
            if (++chunk == 64) {
                h += laneSum(lanes);
                lanes = 0;
                chunk = 0;
            }
        }
        if (n >= 8) {
            // Two overlapping loads; the shift drops the bytes counted twice
            // (in two steps, since n == 8 would shift by 64).
            lanes += byteLanes(load64(p));
            lanes += byteLanes((load64(p + n - 8) >> (8 * (15 - n))) >> 8);
        } else if (n >= 4) {
            lanes += byteLanes(load32(p));
            lanes += byteLanes(std::uint64_t{load32(p + n - 4)} >> (8 * (8 - n)));
        } else if (n > 0) {
            // One to three bytes: p[0], then p[n - 1] and p[n / 2] where they
            // are further positions. Every load stays inside the word.
            h += p[0];
            h += n > 1 ? p[n - 1] : 0u;
            h += n > 2 ? p[n / 2] : 0u;
        }
        return toSigned(h + laneSum(lanes));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            h += p[i];
        return toSigned(h);
    }
}

HASHDEMO_HASH_INLINE std::int32_t rotating(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = length32(s);
    // While the state is negative the arithmetic shift fills bits 4-31 with
    // ones, so the step is a rotation with those bits inverted.
    for (std::size_t i = 0, n = s.size(); i < n; ++i)
        h = (h << 4) ^ sar(h, 28) ^ p[i];
    // Reducing modulo 2^32 - 1 changes exactly one state: all ones gives 0.
    return toSigned(h == kModulus32 ? 0u : h);
}

HASHDEMO_HASH_INLINE std::int32_t oneAtATime(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = 0;
    for (std::size_t i = 0, n = s.size(); i < n; ++i) {
        h += p[i];
        h += h << 10;
        h ^= sar(h, 6);
    }
    h += h << 3;
    h ^= sar(h, 11);
    h += h << 15;
    return toSigned(h);
}

HASHDEMO_HASH_INLINE std::int32_t bernstein(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = length32(s);
    for (std::size_t i = 0, n = s.size(); i < n; ++i)
        h = 33u * h + p[i];
    return toSigned(h);
}

HASHDEMO_HASH_INLINE std::int32_t sdbm(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = 0;
    for (std::size_t i = 0, n = s.size(); i < n; ++i)
        h = p[i] + (h << 6) + (h << 16) - h;
    return toSigned(h);
}

HASHDEMO_HASH_INLINE std::int32_t shiftAddXor(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = 0;
    for (std::size_t i = 0, n = s.size(); i < n; ++i)
        h ^= (h << 5) + sar(h, 2) + p[i];
    return toSigned(h);
}

HASHDEMO_HASH_INLINE std::int32_t fnv(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    std::uint32_t h = kFnvOffsetBasis;
    // FNV-1: multiply first, then XOR the byte in.
    for (std::size_t i = 0, n = s.size(); i < n; ++i)
        h = (h * kFnvPrime) ^ p[i];
    return toSigned(h);
}

HASHDEMO_HASH_INLINE std::int32_t murmur(std::string_view s) {
    const unsigned char* p = bytesOf(s);
    const std::size_t n = s.size();
    // n * m is taken as a signed 32-bit value and widened with its sign.
    const auto seed =
        static_cast<std::int32_t>(length32(s) * static_cast<std::uint32_t>(kMurmurMultiplier));
    std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::int64_t>(seed));
    const auto mix = [&h](std::uint64_t block) {
        h += block;
        h *= kMurmurMultiplier;
        h ^= h >> 16;
    };
    // A block combines its four bytes in 4-bit steps, so neighbours overlap.
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        mix(((std::uint64_t{p[i]} * 16 + p[i + 1]) * 16 + p[i + 2]) * 16 + p[i + 3]);
    // A short last block reads the positions past the end as 0.
    if (i < n) {
        const std::uint64_t b1 = i + 1 < n ? p[i + 1] : 0;
        const std::uint64_t b2 = i + 2 < n ? p[i + 2] : 0;
        mix(((std::uint64_t{p[i]} * 16 + b1) * 16 + b2) * 16);
    }
    return toSigned(static_cast<std::uint32_t>(h % kModulus32));
}

// The bodies in code order: kBodies[i] is the function of own code
// kFirstOwnCode + i (hash_functions.h), for loops that inline a function
// chosen by its code, such as the benchmarks'. hash_functions.cpp checks it
// against the registry's rows.
using Body = std::int32_t (*)(std::string_view);
inline constexpr Body kBodies[] = {additive, rotating,    oneAtATime, bernstein,
                                   sdbm,     shiftAddXor, fnv,        murmur};

} // namespace hashdemo::algorithms

#undef HASHDEMO_HASH_INLINE
