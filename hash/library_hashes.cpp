#include "hash/library_hashes.h"

#include "hash/hash_functions.h"
#include "hash/key_loops.h"

#include <farmhash.h>
#include <highwayhash/c_bindings.h>
#include <isa-l.h>
#include <isa-l/crc.h>
#include <metrohash/metrohash64.h>
#include <murmurhash.h>
#include <sodium.h>
#include <xxhash.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <string_view>

// The versions of the libraries without a version macro come from the build:
// pkg-config's, or the Debian package's that hash/CMakeLists.txt names and
// checks against the installed one.
#ifndef HASHDEMO_MURMURHASH_VERSION
#error "hash/CMakeLists.txt defines the libraries' versions"
#endif

#define HASHDEMO_STR2(x) #x
#define HASHDEMO_STR(x) HASHDEMO_STR2(x)

namespace hashdemo {

namespace detail {
// libgcc's CPU model is filled by a constructor of its own, which may not
// have run when this one does: __builtin_cpu_init() makes sure it has. A
// call before this is set clears nothing, which costs a call its speed at
// worst, never its result.
const bool kCpuHasAvx = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
#else
    return false;
#endif
}();
} // namespace detail

namespace {

using namespace std::string_view_literals;

// The signed value of the low 32 bits, as the nine give theirs.
[[gnu::always_inline]] inline std::int32_t signedLow32(std::uint64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The low 32 bits of a 64-bit result that the library writes as eight
// bytes, least significant first: its first four. Written as one expression
// so that the compiler makes it a single load where bytes are in that order.
[[gnu::always_inline]] inline std::uint32_t low32OfBytes(const unsigned char* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// One struct per function, the library call in its call operator: the key
// loops inline it, so that what remains in them is the library's own call.
struct Xxh32 {
    std::int32_t operator()(std::string_view s) const {
        return signedLow32(XXH32(s.data(), s.size(), 0));
    }
};
struct Xxh3 {
    std::int32_t operator()(std::string_view s) const {
        return signedLow32(XXH3_64bits(s.data(), s.size()));
    }
};
struct Murmur3 {
    std::int32_t operator()(std::string_view s) const {
        std::uint32_t out[1];
        // libmurmurhash's name for MurmurHash3_x86_32; its length is an
        // unsigned int, as words are far shorter than 4 GiB.
        lmmh_x86_32(s.data(), static_cast<unsigned int>(s.size()), 0, out);
        return signedLow32(out[0]);
    }
};
struct FarmHash32 {
    std::int32_t operator()(std::string_view s) const {
        return signedLow32(util::Fingerprint32(s.data(), s.size()));
    }
};
struct MetroHash64Fn {
    std::int32_t operator()(std::string_view s) const {
        unsigned char out[8];
        MetroHash64::Hash(bytes(s), s.size(), out, 0);
        return signedLow32(low32OfBytes(out));
    }
};
struct HighwayHash64Fn {
    std::int32_t operator()(std::string_view s) const {
        return signedLow32(HighwayHash64(kHighwayHashKey, s.data(), s.size()));
    }
};
struct SipHash24 {
    std::int32_t operator()(std::string_view s) const {
        // crypto_shorthash keeps no state and needs no sodium_init(): the
        // initialisation picks implementations for other primitives only.
        unsigned char out[8];
        crypto_shorthash_siphash24(out, bytes(s), s.size(), kSipHashKey);
        return signedLow32(low32OfBytes(out));
    }
};
struct Crc32 {
    std::int32_t operator()(std::string_view s) const {
        // zlib's crc32 inverts in and out itself; its length is a uInt.
        return signedLow32(crc32(0, bytes(s), static_cast<uInt>(s.size())));
    }
};
struct Crc32c {
    std::int32_t operator()(std::string_view s) const {
        // ISA-L's crc32_iscsi does not invert: starting from all ones and
        // inverting the result gives the standard CRC-32C.
        return signedLow32(~crc32_iscsi(const_cast<unsigned char*>(bytes(s)),
                                        static_cast<int>(s.size()), 0xFFFFFFFFu));
    }
};

// FarmHash's seeded 32-bit hash with seed 0, the row FarmHash32-seeded: not
// the fingerprint of the FarmHash32 row, whose value is stable by design.
struct FarmHash32Seed0 {
    std::int32_t operator()(std::string_view s) const {
        return signedLow32(util::Hash32WithSeed(s.data(), s.size(), 0));
    }
};

// The seeded calls. A 32-bit seed is the key's low half of its first word,
// a 64-bit seed that word; a key is the key's words, bytes least significant
// first.
std::uint32_t low32(const SeedKey& key) {
    return static_cast<std::uint32_t>(key.words[0]);
}

std::int32_t xxh32Seeded(std::string_view s, const SeedKey& key) {
    return signedLow32(XXH32(s.data(), s.size(), low32(key)));
}
std::int32_t xxh3Seeded(std::string_view s, const SeedKey& key) {
    return signedLow32(XXH3_64bits_withSeed(s.data(), s.size(), key.words[0]));
}
std::int32_t murmur3Seeded(std::string_view s, const SeedKey& key) {
    std::uint32_t out[1];
    lmmh_x86_32(s.data(), static_cast<unsigned int>(s.size()), low32(key), out);
    return signedLow32(out[0]);
}
std::int32_t farmHash32Seeded(std::string_view s, const SeedKey& key) {
    return signedLow32(util::Hash32WithSeed(s.data(), s.size(), low32(key)));
}
std::int32_t metroHash64Seeded(std::string_view s, const SeedKey& key) {
    unsigned char out[8];
    MetroHash64::Hash(bytes(s), s.size(), out, key.words[0]);
    return signedLow32(low32OfBytes(out));
}
std::int32_t highwayHash64Seeded(std::string_view s, const SeedKey& key) {
    return signedLow32(HighwayHash64(key.words.data(), s.data(), s.size()));
}
std::int32_t sipHash24Seeded(std::string_view s, const SeedKey& key) {
    unsigned char k[16];
    for (std::size_t i = 0; i < 16; ++i) {
        k[i] = static_cast<unsigned char>(key.words[i / 8] >> (8 * (i % 8)));
    }
    unsigned char out[8];
    crypto_shorthash_siphash24(out, bytes(s), s.size(), k);
    return signedLow32(low32OfBytes(out));
}

// Every library row's function and loops leave the vector state cleared,
// so that no row's figures depend on the rows run before it: the function
// pointer after each call, each loop once at its end. Within a loop the
// state is what the library leaves it in between its own calls, as in a
// program of its user's; clearing after every call there would add the
// clearing's cost to every word.
template <class Fn>
HASHDEMO_KEY_LOOP_ALIGN std::uint32_t clearedKeysIndependent(const char* base, std::size_t length,
                                                             std::uint64_t count) {
    const std::uint32_t h = hashKeysIndependentWith(Fn{}, base, length, count);
    clearVectorState();
    return h;
}

template <class Fn>
HASHDEMO_KEY_LOOP_ALIGN std::uint32_t clearedKeysChained(const char* base, std::size_t length,
                                                         std::uint64_t count) {
    const std::uint32_t h = hashKeysChainedWith(Fn{}, base, length, count);
    clearVectorState();
    return h;
}

template <class Fn>
HASHDEMO_KEY_LOOP_ALIGN void clearedWords(const std::string_view* words, std::size_t n,
                                          std::uint32_t* out) {
    hashWordsWith(Fn{}, words, n, out);
    clearVectorState();
}

template <class Fn>
constexpr KeyLoops kLoops{clearedKeysIndependent<Fn>, clearedKeysChained<Fn>, clearedWords<Fn>};

// A row's seeded call as the rows hold it: called through a pointer, one
// call at a time, so it leaves the vector state cleared after each, as the
// row's own function does.
template <std::int32_t (*F)(std::string_view, const SeedKey&)>
std::int32_t clearedSeeded(std::string_view s, const SeedKey& key) {
    const std::int32_t h = F(s, key);
    clearVectorState();
    return h;
}

// A row's function: its struct's call, out of line, for the function pointer.
template <class Fn> std::int32_t hashWith(std::string_view s) {
    const std::int32_t h = Fn{}(s);
    clearVectorState();
    return h;
}

// The published vectors, one list per function, each cited where it is
// published. Their inputs and seeds or keys are those of the row's function.

// xxhash.h's documentation of XXH32 and of XXH3_64bits: the empty input.
constexpr PublishedAnswer kXxh32Vectors[] = {{""sv, 0x02CC5D05}};
constexpr PublishedAnswer kXxh3Vectors[] = {{""sv, 0x2D06800538D394C2}};

// xxHash's cli/xsum_sanity_check.c: XXH32 with seed PRIME32 and XXH3_64bits
// with seed PRIME64, of the first len bytes of its sanity buffer (byte i the
// top byte of PRIME32 * PRIME64^i modulo 2^64).
constexpr std::uint64_t kXxhPrime32 = 2654435761u;
constexpr std::uint64_t kXxhPrime64 = 11400714785074694797u;
constexpr std::string_view kXxhSanity = "\x00\x52\x92\x9b\xb7\x32\xa3\x24\x2d\x00\xaf\x95"
                                        "\x0e\xec\xb8\x93\xe3\xdf\xef\x93\xaa\xd6\xcd\x2a"sv;
constexpr SeededAnswer kXxh32SeededVectors[] = {
    {kXxhSanity.substr(0, 0), kXxhPrime32, 0x36B78AE7},
    {kXxhSanity.substr(0, 1), kXxhPrime32, 0xB4545AA4},
    {kXxhSanity.substr(0, 14), kXxhPrime32, 0x6AF1D1FE}};
constexpr SeededAnswer kXxh3SeededVectors[] = {
    {kXxhSanity.substr(0, 0), kXxhPrime64, 0xA8A6B918B2F0364A},
    {kXxhSanity.substr(0, 1), kXxhPrime64, 0x032BE332DD766EF8},
    {kXxhSanity.substr(0, 6), kXxhPrime64, 0x84589C116AB59AB9},
    {kXxhSanity.substr(0, 12), kXxhPrime64, 0xE7303E1B2336DE0E},
    {kXxhSanity.substr(0, 24), kXxhPrime64, 0x850E80FC35BDD690}};

// MurmurHash3_x86_32 with seed 0: the vectors ports of SMHasher's
// MurmurHash3.cpp check against (empty, four NULs, "abc").
constexpr PublishedAnswer kMurmur3Vectors[] = {
    {""sv, 0x00000000}, {"\0\0\0\0"sv, 0x2362F9DE}, {"abc"sv, 0xB3DD93FA}};

// farmhash.cc's farmhashmkTest (farmhashmk::Hash32, which Fingerprint32
// is): expected[1], [3], [5], [7], [9], [13] and [17], the hashes of len
// bytes at data + len * len for len 0 to 4, 6 and 8, over the bytes that its
// Setup() makes.
constexpr PublishedAnswer kFarmHash32Vectors[] = {
    {""sv, 3696677242u},
    {"\xe4"sv, 2576519988u},
    {"\x3b\xe7"sv, 1112731063u},
    {"\xaa\xb0\xce"sv, 3955445564u},
    {"\x3b\x30\xa7\x2c"sv, 653440099u},
    {"\xee\xe8\x84\x54\x99\x9e"sv, 3879448744u},
    {"\x1f\x41\x24\x60\xc1\xcd\xf8\xa0"sv, 3363804638u}};

// metrohash64.cpp: MetroHash64::test_string with seed 0 gives the bytes
// 6B 75 3D AE 06 70 4B AD (test_seed_0), read least significant first.
constexpr PublishedAnswer kMetroHash64Vectors[] = {
    {"012345678901234567890123456789012345678901234567890123456789012"sv, 0xAD4B7006AE3D756B}};

// HighwayHash's c/highwayhash_test.c, kExpected64[n] for the n bytes
// 00 01 02 ... with kTestKey1 (kHighwayHashKey): n = 0 to 3, 16 and 33.
constexpr PublishedAnswer kHighwayHash64Vectors[] = {
    {""sv, 0x907A56DE22C26E53},
    {"\x00"sv, 0x7EAB43AAC7CDDD78},
    {"\x00\x01"sv, 0xB8D0569AB0B53D62},
    {"\x00\x01\x02"sv, 0x5C6BEFAB8A463D80},
    {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"sv, 0xCFAB3489F97EB832},
    {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
     "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20"sv,
     0x2C90F73CA03181FC}};

// SipHash-2-4 with key 00 ... 0f, the paper's Appendix A (message 00 ... 0e,
// output bytes e5 45 be 49 61 ca 29 a1) and the first of its 64 vectors,
// the empty message (HighwayHash's sip_hash_test.cc lists them as words).
constexpr PublishedAnswer kSipHash24Vectors[] = {
    {""sv, 0x726FDB47DD0E0E31},
    {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e"sv, 0xA129CA6149BE45E5}};

// The check values of the CRC catalogues ("123456789"): CRC-32 (ISO-HDLC)
// 0xCBF43926; CRC-32C 0xE3069283, and RFC 3720 B.4's 32 zero bytes and 32
// ascending bytes.
constexpr PublishedAnswer kCrc32Vectors[] = {{""sv, 0x00000000}, {"123456789"sv, 0xCBF43926}};
constexpr PublishedAnswer kCrc32cVectors[] = {
    {""sv, 0x00000000},
    {"123456789"sv, 0xE3069283},
    {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv, 0x8A9136AA},
    {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
     "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"sv,
     0x46DD794E}};

constexpr const char kXxhashVersion[] = HASHDEMO_STR(XXH_VERSION_MAJOR) "." HASHDEMO_STR(
    XXH_VERSION_MINOR) "." HASHDEMO_STR(XXH_VERSION_RELEASE);
constexpr const char kIsalVersion[] = HASHDEMO_STR(ISAL_MAJOR_VERSION) "." HASHDEMO_STR(
    ISAL_MINOR_VERSION) "." HASHDEMO_STR(ISAL_PATCH_VERSION);

// One row per library function: name, function, key loops, the known
// answers for kKnownAnswerWords ("", "a", "hello", "caf\xc3\xa9", the fox
// sentence), library, version, width, seeded, published vectors; for a
// seeded one its seeded call, the bits of its seed, the seeded call's known
// answers under kKnownAnswerSeed and its published vectors. The known
// answers are the library's own results, from a separate program calling it
// directly; the published vectors tie the library to its algorithm, and
// tests/hash checks both against the library again. Those of wyhash32,
// wyhash (which publishes no expected values), Murmur3 and CRC-32C were
// also computed by a separate implementation of the published steps.
constexpr HashFunctionInfo kLibraryTable[] = {
    {kNoCode,
     "XXH32",
     hashWith<Xxh32>,
     kLoops<Xxh32>,
     {0x02cc5d05, 0x550d7456, 0xfb0077f9, 0x3fdd39c1, 0xe85ea4de},
     "xxHash",
     kXxhashVersion,
     32,
     true,
     kXxh32Vectors,
     clearedSeeded<xxh32Seeded>,
     32,
     {0xfb243d70, 0x5c8acbc1, 0x31340cd7, 0x409bfc1d, 0x7b562205},
     kXxh32SeededVectors},
    {kNoCode,
     "XXH3",
     hashWith<Xxh3>,
     kLoops<Xxh3>,
     {0x38d394c2, 0x1e964e1f, 0x5c62dcfd, 0xf29d367f, 0x418fb365},
     "xxHash",
     kXxhashVersion,
     64,
     true,
     kXxh3Vectors,
     clearedSeeded<xxh3Seeded>,
     64,
     {0x1b089c5c, 0xe7541d1b, 0x203e5d15, 0xe13eb2de, 0x9dae9886},
     kXxh3SeededVectors},
    {kNoCode,
     "Murmur3",
     hashWith<Murmur3>,
     kLoops<Murmur3>,
     {0x00000000, 0x3c2569b2, 0x248bfa47, 0x241c0f08, 0x2e4ff723},
     "libmurmurhash",
     HASHDEMO_MURMURHASH_VERSION,
     32,
     true,
     kMurmur3Vectors,
     clearedSeeded<murmur3Seeded>,
     32,
     {0x4da77f7e, 0xfb9b79eb, 0xd1601747, 0x9e513de2, 0xbef6c499}},
    {kNoCode,
     "wyhash32",
     hashWyhash32,
     {detail::wyhash32KeysIndependent, detail::wyhash32KeysChained, detail::wyhash32Words},
     {0xa45f982f, 0x21ee1f81, 0x2091e74e, 0xf732b2be, 0x88ca02ad},
     "wyhash",
     HASHDEMO_WYHASH_VERSION,
     32,
     true,
     {},
     clearedSeeded<hashWyhash32Seeded>,
     32,
     {0x7489c7ad, 0x931de891, 0x4276aa3d, 0x197a05bd, 0xf6cfb78d}},
    {kNoCode,
     "wyhash",
     hashWyhash,
     {detail::wyhashKeysIndependent, detail::wyhashKeysChained, detail::wyhashWords},
     {0xc5eec4d3, 0x2465e867, 0x5be59d42, 0x928651ec, 0x9d91e00a},
     "wyhash",
     HASHDEMO_WYHASH_VERSION,
     64,
     true,
     {},
     clearedSeeded<hashWyhashSeeded>,
     64,
     {0xa0b997d2, 0x2eb55404, 0x40e57b18, 0x049f9694, 0x484ff234}},
    {kNoCode,
     "FarmHash32",
     hashWith<FarmHash32>,
     kLoops<FarmHash32>,
     {0xdc56d17a, 0x3c973d4d, 0x79969366, 0xdc7524d9, 0xec998320},
     "FarmHash",
     HASHDEMO_FARMHASH_VERSION,
     32,
     false,
     kFarmHash32Vectors},
    {kNoCode,
     "FarmHash32-seeded",
     hashWith<FarmHash32Seed0>,
     kLoops<FarmHash32Seed0>,
     {0x65466984, 0xa211d90c, 0xb96e7ece, 0x563287fd, 0xf454781e},
     "FarmHash",
     HASHDEMO_FARMHASH_VERSION,
     32,
     true,
     {},
     clearedSeeded<farmHash32Seeded>,
     32,
     {0xf90c11f3, 0xc77b3cad, 0xef87fdd8, 0xcb1dc7f2, 0x738c1e82}},
    {kNoCode,
     "MetroHash64",
     hashWith<MetroHash64Fn>,
     kLoops<MetroHash64Fn>,
     {0x071e967d, 0x7ed32bcb, 0x6d1f90fc, 0x16462423, 0x1571b837},
     "MetroHash",
     HASHDEMO_METROHASH_VERSION,
     64,
     true,
     kMetroHash64Vectors,
     clearedSeeded<metroHash64Seeded>,
     64,
     {0xfdcb998f, 0x466e23ac, 0x5246d368, 0x17c93108, 0x1cd2d0c2}},
    {kNoCode,
     "HighwayHash64",
     hashWith<HighwayHash64Fn>,
     kLoops<HighwayHash64Fn>,
     {0x22c26e53, 0x7e45b0b0, 0x4c700985, 0x6a094163, 0xccc174af},
     "HighwayHash",
     HASHDEMO_HIGHWAYHASH_VERSION,
     64,
     true,
     kHighwayHash64Vectors,
     clearedSeeded<highwayHash64Seeded>,
     256,
     {0x4d7823fc, 0x5451131a, 0x2974cd66, 0x2168aaf9, 0x336feb09}},
    {kNoCode,
     "SipHash-2-4",
     hashWith<SipHash24>,
     kLoops<SipHash24>,
     {0xdd0e0e31, 0xa71148ca, 0x5767df81, 0xda310075, 0xdc1f6fe4},
     "libsodium",
     SODIUM_VERSION_STRING,
     64,
     true,
     kSipHash24Vectors,
     clearedSeeded<sipHash24Seeded>,
     128,
     {0x9d444ce2, 0xedbfb4d3, 0x3c65a199, 0xe310dd4f, 0x5c321c05}},
    {kNoCode,
     "CRC-32",
     hashWith<Crc32>,
     kLoops<Crc32>,
     {0x00000000, 0xe8b7be43, 0x3610a686, 0x98ad42b5, 0x414fa339},
     "zlib",
     ZLIB_VERSION,
     32,
     false,
     kCrc32Vectors},
    {kNoCode,
     "CRC-32C",
     hashWith<Crc32c>,
     kLoops<Crc32c>,
     {0x00000000, 0xc1d04330, 0x9a71bb4c, 0x9d248f38, 0x22620404},
     "ISA-L",
     kIsalVersion,
     32,
     false,
     kCrc32cVectors},
};

constexpr bool noRowHasACode() {
    for (const HashFunctionInfo& info : kLibraryTable)
        if (info.code != kNoCode)
            return false;
    return true;
}
static_assert(noRowHasACode(), "library functions are chosen by name; no code selects them");

constexpr std::size_t kLibraryRows = std::size(kLibraryTable);
constexpr std::size_t kOwnRows = detail::kHashFunctionRows;

} // namespace

std::span<const HashFunctionInfo> libraryHashFunctions() {
    return kLibraryTable;
}

std::span<const HashFunctionInfo> everyHashFunction() {
    // Copies of the rows, built on first use (the nine live in another
    // source, so no constant can hold them both).
    static const std::array<HashFunctionInfo, kOwnRows + kLibraryRows> every = [] {
        std::array<HashFunctionInfo, kOwnRows + kLibraryRows> rows{};
        std::size_t at = 0;
        for (const HashFunctionInfo& info : hashFunctions())
            rows[at++] = info;
        for (const HashFunctionInfo& info : kLibraryTable)
            rows[at++] = info;
        return rows;
    }();
    return every;
}

const HashFunctionInfo* hashFunctionNamed(std::string_view name) {
    for (const HashFunctionInfo& info : everyHashFunction())
        if (name == info.name)
            return &info;
    return nullptr;
}

} // namespace hashdemo
