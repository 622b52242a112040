#pragma once
// The hash functions of Debian's hashing libraries, as the registry's second
// group (libraryHashFunctions() in hash_functions.h). Each calls its library
// from the Debian package, linked (the header-only wyhash from the package's
// header), and gives the low 32 bits of the library's result as a signed
// value, like the nine. No type code selects them: they are chosen by
// name only.

#include "hash/hash_functions.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hashdemo {

// The header-only wyhash rows, each in a source of its own (see detail below).
std::int32_t hashWyhash32(std::string_view s); // wyhash32, seed 0
std::int32_t hashWyhash(std::string_view s);   // wyhash, seed 0, _wyp; low half
// Their seeded calls: the key's low 32 bits, or its first 64-bit word.
std::int32_t hashWyhash32Seeded(std::string_view s, const SeedKey& key);
std::int32_t hashWyhashSeeded(std::string_view s, const SeedKey& key);

// HighwayHash's key: the one of its published vectors (bytes 00 to 1f), so
// that they pin this row's function as it runs.
inline constexpr std::uint64_t kHighwayHashKey[4] = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull,
                                                     0x1716151413121110ull, 0x1F1E1D1C1B1A1918ull};

// SipHash's key, bytes 00 to 0f: the key of the vectors of its paper.
inline constexpr unsigned char kSipHashKey[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                  8, 9, 10, 11, 12, 13, 14, 15};

namespace detail {
// Whether the CPU runs AVX instructions (and the system saves their state).
extern const bool kCpuHasAvx;
} // namespace detail

// Clears the upper halves of the vector registers. A library built for
// several CPUs picks AVX code at run time and may return with them dirty;
// every SSE instruction after it, in the next library or in ours, then waits
// on those halves, and a function's speed would depend on which function ran
// before it. The library rows call it after every call of their function
// pointer and at the end of every loop (hashWith and kLoops in
// library_hashes.cpp), so a row added there has it too; where the CPU has no
// AVX it does nothing.
[[gnu::always_inline]] inline void clearVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    if (detail::kCpuHasAvx) {
        // Nothing this build's compiler keeps in a vector register lives in
        // an upper half, unless it targets AVX itself: then it is told.
#if defined(__AVX__)
        __asm__ volatile("vzeroupper" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                               "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14",
                               "xmm15");
#else
        __asm__ volatile("vzeroupper");
#endif
    }
#endif
}

namespace detail {
// wyhash's two headers define the same helpers (wyrand, wy2u01, ...), so each
// is compiled in a source of its own, with the loops that inline it.
std::uint32_t wyhash32KeysIndependent(const char* base, std::size_t length, std::uint64_t count);
std::uint32_t wyhash32KeysChained(const char* base, std::size_t length, std::uint64_t count);
void wyhash32Words(const std::string_view* words, std::size_t n, std::uint32_t* out);
std::uint32_t wyhashKeysIndependent(const char* base, std::size_t length, std::uint64_t count);
std::uint32_t wyhashKeysChained(const char* base, std::size_t length, std::uint64_t count);
void wyhashWords(const std::string_view* words, std::size_t n, std::uint32_t* out);
} // namespace detail

} // namespace hashdemo
