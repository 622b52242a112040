#pragma once
// The nine hash functions of the demonstration and the one table that lists
// them. Words are byte strings: every byte 0-255 counts as unsigned, NUL
// included. Results are signed 32-bit values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hashdemo {

using HashFn = std::int32_t (*)(std::string_view word);

// The eight functions of our own. Signed state, arithmetic right shifts and
// wrap-around modulo 2^32 (computed in unsigned arithmetic, then converted).
std::int32_t hashAdditive(std::string_view s);
std::int32_t hashRotating(std::string_view s);
std::int32_t hashOneAtATime(std::string_view s);
std::int32_t hashBernstein(std::string_view s);
std::int32_t hashSdbm(std::string_view s);
std::int32_t hashShiftAddXor(std::string_view s);
std::int32_t hashFnv(std::string_view s);
std::int32_t hashMurmur(std::string_view s);

// Qt's qHash of the bytes with seed 0, folded to 32 bits by XOR of its halves:
// the same value for the same word in every process.
std::int32_t hashBuiltin(std::string_view s);

// Type code used for the built-in hash in tables and the popup ("Orvane").
// Every code outside 1 to 8 selects it.
inline constexpr std::int32_t kBuiltinCode = 10;

// The speed test's keys of one length start at base + 0 to
// base + kKeyLoopOffsets - 1; each is `length` bytes long.
inline constexpr std::size_t kKeyLoopOffsets = 1024;

// A loop that hashes `count` of those keys and returns a value made of every
// hash, so that no call can be left out.
using KeyLoop = std::uint32_t (*)(const char* base, std::size_t length, std::uint64_t count);

// One function's two key loops (hash/key_loops.h), with the function inlined
// into them: the loop's own cost is then a cycle or so, where a call through
// a pointer cost as much as hashing a short key.
struct KeyLoops {
    // The i-th key at offset i mod kKeyLoopOffsets; the XOR of the hashes.
    KeyLoop independent = nullptr;
    // Key i at (the previous hash as unsigned + i) mod kKeyLoopOffsets, the
    // first at 0; the last hash. Adding i keeps the chain from settling on
    // a few keys: offset = hash mod 1024 alone is a random map of 1024 offsets
    // onto themselves, and it falls into a cycle of about 20 (one or two for
    // some functions and lengths), and the figure would be that of those few
    // keys and of how they lie across cache lines.
    KeyLoop chained = nullptr;
};

struct HashFunctionInfo {
    std::int32_t code; // the type code the generator accepts
    const char* name;  // the popup entry
    HashFn fn;
    // Set in the registry's rows; a row made elsewhere may leave them out,
    // and the speed test then runs the same loops through fn.
    KeyLoops keyLoops = {};
};

// Codes 1 to 8 in popup order, then the built-in hash (code 10).
std::span<const HashFunctionInfo> hashFunctions();

namespace detail {
// The rows of hashFunctions(); row i holds code i + 1, the last the built-in.
// Visible here only so that the dispatch below inlines into every caller.
inline constexpr std::size_t kHashFunctionRows = 9;
extern const HashFunctionInfo kHashFunctionTable[kHashFunctionRows];
} // namespace detail

// The registry row a type code selects: 1 to 8 their own, any other the
// built-in's. Inline because the generator looks up the function for every
// word; the table lookup is one load, where an out-of-line call cost a tenth
// of a short word's hash.
inline const HashFunctionInfo& hashFunctionInfoFor(std::int32_t code) {
    constexpr std::uint32_t builtinRow = detail::kHashFunctionRows - 1;
    // One unsigned comparison covers both ends: codes below 1 wrap to huge.
    const std::uint32_t row = static_cast<std::uint32_t>(code) - 1u;
    return detail::kHashFunctionTable[row < builtinRow ? row : builtinRow];
}

// The function a type code selects.
inline HashFn hashFunctionFor(std::int32_t code) {
    return hashFunctionInfoFor(code).fn;
}

} // namespace hashdemo
