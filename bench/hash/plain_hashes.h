#pragma once
// The yardstick of the hash benchmarks: each algorithm written out once more,
// on bytes and a length, with nothing around it, so that a benchmark loop can
// inline it. They stay as simple as the algorithm. Each carries the registry
// code of its function; All lists them, and the benchmarks take their cases
// from it. tests/hash checks that All covers every own code of the registry
// and that each yardstick gives its row's hashes.

#include <cstddef>
#include <cstdint>

namespace plain {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
inline u32 asr(u32 v, int k) {
    return static_cast<u32>(static_cast<std::int32_t>(v) >> k);
}

struct PlainAdditive {
    static constexpr std::int32_t code = 1;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = static_cast<u32>(n);
        for (std::size_t i = 0; i < n; ++i)
            h += p[i];
        return h;
    }
};
struct PlainRotating {
    static constexpr std::int32_t code = 2;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = static_cast<u32>(n);
        for (std::size_t i = 0; i < n; ++i)
            h = (h << 4) ^ asr(h, 28) ^ p[i];
        return h % 0xFFFFFFFFu;
    }
};
struct PlainOneAtATime {
    static constexpr std::int32_t code = 3;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = 0;
        for (std::size_t i = 0; i < n; ++i) {
            h += p[i];
            h += h << 10;
            h ^= asr(h, 6);
        }
        h += h << 3;
        h ^= asr(h, 11);
        h += h << 15;
        return h;
    }
};
struct PlainBernstein {
    static constexpr std::int32_t code = 4;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = static_cast<u32>(n);
        for (std::size_t i = 0; i < n; ++i)
            h = 33 * h + p[i];
        return h;
    }
};
struct PlainSdbm {
    static constexpr std::int32_t code = 5;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = 0;
        for (std::size_t i = 0; i < n; ++i)
            h = p[i] + (h << 6) + (h << 16) - h;
        return h;
    }
};
struct PlainShiftAddXor {
    static constexpr std::int32_t code = 6;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = 0;
        for (std::size_t i = 0; i < n; ++i)
            h ^= (h << 5) + asr(h, 2) + p[i];
        return h;
    }
};
struct PlainFnv {
    static constexpr std::int32_t code = 7;
    static u32 hash(const unsigned char* p, std::size_t n) {
        u32 h = 0x811C9DC5u;
        for (std::size_t i = 0; i < n; ++i)
            h = (h * 0x01000193u) ^ p[i];
        return h;
    }
};
struct PlainMurmur {
    static constexpr std::int32_t code = 8;
    static u32 hash(const unsigned char* p, std::size_t n) {
        constexpr u64 m = 0xC6A4A793u;
        u64 h = static_cast<u64>(static_cast<std::int64_t>(
            static_cast<std::int32_t>(static_cast<u32>(n) * static_cast<u32>(m))));
        for (std::size_t i = 0; i < n; i += 4) {
            u64 v = 0;
            for (std::size_t k = i; k < i + 4; ++k)
                v = v * 16 + (k < n ? p[k] : 0);
            h = (h + v) * m;
            h ^= h >> 16;
        }
        return static_cast<u32>(h % 0xFFFFFFFFu);
    }
};

// A list of yardsticks as a type, for the benchmarks to expand.
template <class... Algos> struct List {};

// Every yardstick, one per own code of the registry, in code order.
using All = List<PlainAdditive, PlainRotating, PlainOneAtATime, PlainBernstein, PlainSdbm,
                 PlainShiftAddXor, PlainFnv, PlainMurmur>;

} // namespace plain
