#pragma once
// Generated key sets: the structured key families of the public hash test
// suites (SMHasher3's keyset tests), built in memory as a word list so that
// every test that runs on a word file runs on them unchanged. Each family
// gives its keys in the suite's order and with its bytes (the cyclic keys
// from the suite's own generator and default seed), so that the collision
// counts equal the suite's for the same function and keys.

#include "run/word_list.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hashdemo {

enum class KeyFamily {
    Text,          // text:PREFIX:SUFFIX
    TextNum,       // textnum
    TextNumCommas, // textnum-commas
    Sparse,        // sparse:BITS:K
    Zeroes,        // zeroes:N
    TwoBytes,      // twobytes:MAXLEN, twobytes:LEN:LEN
    Permutation,   // permutation:NAME
    Cyclic,        // cyclic:CYCLELEN:REPEATS:COUNT
};

// One key set as parsed: its family, parameters and sizes.
struct KeySet {
    KeyFamily family = KeyFamily::Text;
    std::string text; // as written, "sparse:16:6"
    // Text
    std::string prefix;
    std::string suffix;
    // Sparse: BITS bits, at most K of them set
    std::uint32_t bits = 0;
    std::uint32_t setBits = 0;
    // TwoBytes: the key lengths; one non-zero byte only for the suite's long
    // fixed lengths
    std::uint32_t minLength = 0;
    std::uint32_t maxLength = 0;
    bool oneByteOnly = false;
    // Permutation: the row of permutationFamilies()
    std::size_t permutation = 0;
    // Cyclic: each key CYCLELEN bytes repeated REPEATS times
    std::uint32_t cycleLength = 0;
    std::uint32_t repeats = 0;

    std::uint64_t keys = 0;        // how many keys
    std::uint64_t keyBytes = 0;    // their lengths added up
    std::uint64_t bufferBytes = 0; // the bytes the list holds them in (shared prefixes once)
    bool sharesPrefixes = false;   // keys are prefixes of one buffer (a start per key)
    // The memory the list takes: the buffer and its index.
    std::uint64_t heldBytes() const;
};

struct KeySetParse {
    std::optional<KeySet> set;
    std::string error; // one line, when `set` is empty
};

// Parses a FAMILY:PARAMETERS text (not "standard", which names the battery).
// Pure: refuses an unknown family, a missing, extra or non-numeric
// parameter, a parameter out of range and a set of more than kMaxWords keys,
// without allocating the keys. Safe on any bytes.
KeySetParse parseKeySet(std::string_view text);

// Why a parsed set cannot be held: the memory it takes with the run's own
// lists (28 bytes a key, the tool's promise for --quality and --report)
// exceeds `available`. Nothing when it fits or nothing is known.
std::optional<std::string> keySetTooLarge(const KeySet& set,
                                          std::optional<std::uint64_t> available);

// Empties `words` and fills it with the set's keys, in the suite's order.
// Returns the key count. Throws std::bad_alloc when memory runs out.
std::int64_t generateKeys(const KeySet& set, WordList& words);

struct PermutationFamily {
    std::string_view name; // as the suite prints it, "4-bytes [3 low bits; LE]"
    std::uint32_t maxBlocks;
    std::uint32_t blockBytes;
    std::uint32_t lowBlocks;  // blocks 1, 2, ... in the lowest byte
    std::uint32_t highBlocks; // blocks highStep, 2 highStep, ... in the highest byte
    std::uint32_t highStep;
    bool bigEndian; // the lowest byte is the block's last
};

// The suite's Combination families, in its order.
std::span<const PermutationFamily> permutationFamilies();

// The name that --keys takes for the battery.
inline constexpr const char* kStandardKeys = "standard";

// The battery of --keys standard, in its order.
std::span<const std::string_view> standardKeySets();

} // namespace hashdemo
