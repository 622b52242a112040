#pragma once
// The hash functions of the demonstration and the one table that lists them:
// the generator's dispatch, the popup, the batch tool, its help and report,
// the tests and the benchmarks all walk hashFunctions(). Words are byte
// strings: every byte 0-255 counts as unsigned, NUL included. Results are
// signed 32-bit values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hashdemo {

using HashFn = std::int32_t (*)(std::string_view word);

// The functions of our own. Signed state, arithmetic right shifts and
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

// The code space: codes kFirstOwnCode to kLastOwnCode name the functions of
// our own, one each and without gaps, in popup order; every other code
// selects the built-in hash. A new function of our own takes the next code:
// kLastOwnCode grows by one with its registry row.
inline constexpr std::int32_t kFirstOwnCode = 1;
inline constexpr std::int32_t kLastOwnCode = 8;

constexpr bool isOwnCode(std::int32_t code) {
    return code >= kFirstOwnCode && code <= kLastOwnCode;
}

// The code of a row that no type code selects: the library functions
// (libraryHashFunctions()) are chosen by name only. It is an "every other
// code" of the rule above, so the dispatch gives the built-in for it, never
// a library row.
inline constexpr std::int32_t kNoCode = 0;
static_assert(!isOwnCode(kNoCode), "a row without a code must not take an own code");

// Type code used for the built-in hash in tables and the popup ("Orvane").
inline constexpr std::int32_t kBuiltinCode = 10;
static_assert(!isOwnCode(kBuiltinCode), "the built-in's code must select the built-in");
static_assert(kNoCode != kBuiltinCode, "the built-in's row must keep its own code");

// The words every registry row gives its known answers for: empty, one byte,
// a word longer than a 4-byte block, a UTF-8 word with bytes of 0x80 and
// above, and a sentence long enough for negative states and wrap-around.
inline constexpr std::string_view kKnownAnswerWords[] = {
    "", "a", "hello", "caf\xc3\xa9", "The quick brown fox jumps over the lazy dog"};
inline constexpr std::size_t kKnownAnswerCount = std::size(kKnownAnswerWords);

// The speed test's keys of one length start at base + 0 to
// base + kKeyLoopOffsets - 1; each is `length` bytes long.
inline constexpr std::size_t kKeyLoopOffsets = 1024;

// A loop that hashes `count` of those keys and returns a value made of every
// hash, so that no call can be left out.
using KeyLoop = std::uint32_t (*)(const char* base, std::size_t length, std::uint64_t count);

// A loop that hashes words[0], ..., words[n - 1] into out[0], ...,
// out[n - 1], each the 32-bit pattern of the function's result: one call for
// a whole block of words, for the passes that time no single call.
using WordsLoop = void (*)(const std::string_view* words, std::size_t n, std::uint32_t* out);

// One function's loops (hash/key_loops.h), with the function inlined into
// them: the loop's own cost is then a cycle or so, where a call through a
// pointer costs about as much as hashing a short key. The speed test's two
// key loops, and the loop over many words.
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
    // The words given, in their order; WordsHasher below calls fn word by
    // word for a row without it.
    WordsLoop words = nullptr;
};

// A published test vector of a library function: its full result (32 or 64
// bits) for `input`, with the seed or key that the row's function uses.
struct PublishedAnswer {
    std::string_view input;
    std::uint64_t value;
};

// A seed or key of up to kMaxSeedBits bits, as 64-bit words: a 32-bit seed
// is the low half of words[0], a 64-bit seed words[0], a key of 128 or 256
// bits words[0] first, each word's bytes least significant first.
inline constexpr int kMaxSeedBits = 256;
struct SeedKey {
    std::array<std::uint64_t, kMaxSeedBits / 64> words = {};

    friend bool operator==(const SeedKey&, const SeedKey&) = default;
};

// A library function's seeded call: the same hash as its row's fn, under the
// seed or key given. Only the low seedBits bits of the key reach it.
using SeededHashFn = std::int32_t (*)(std::string_view word, const SeedKey& key);

// A published vector of a seeded call: its full result for `input` under
// the 64-bit `seed` as the tool's --seed expands it (for the functions whose
// vectors have one: a 32-bit or 64-bit seed taken as it is).
struct SeededAnswer {
    std::string_view input;
    std::uint64_t seed;
    std::uint64_t value;
};

// The --seed whose results every seeded row gives as seededKnownAnswers, for
// kKnownAnswerWords: bits set in both halves and in every byte, so that a
// call that drops the high half or a byte of its seed gives other values.
inline constexpr std::uint64_t kKnownAnswerSeed = 0x0123456789ABCDEFull;

struct HashFunctionInfo {
    std::int32_t code; // the type code the generator accepts
    const char* name;  // the popup entry
    HashFn fn;
    // Set in the registry's rows; a row made elsewhere may leave them out,
    // and the speed test then runs the same loops through fn.
    KeyLoops keyLoops = {};
    // The 32-bit patterns of fn's results for kKnownAnswerWords, in that
    // order, computed apart from this code (tests/hash walks them).
    std::array<std::uint32_t, kKnownAnswerCount> knownAnswers = {};

    // Set on the library rows only (hash/library_hashes.h); the nine keep
    // these defaults.
    const char* library = nullptr;        // the library's own name, "xxHash"
    const char* libraryVersion = nullptr; // its version, as built against
    // The width of the library's result; fn gives the low 32 bits of a 64-bit
    // one.
    int bits = 32;
    // Whether the library function takes a seed or key (fn passes a fixed
    // one: 0, or the key of the library's published vectors).
    bool seeded = false;
    // The library's published vectors for the function as fn calls it.
    std::span<const PublishedAnswer> published = {};

    // The seeded call, on the rows with `seeded` only, and the bits of its
    // seed or key (32, 64, 128 or 256).
    SeededHashFn seededFn = nullptr;
    int seedBits = 0;
    // The 32-bit patterns of seededFn's results for kKnownAnswerWords under
    // --seed kKnownAnswerSeed (a key expanded from it by SplitMix64),
    // computed apart from this code by a separate program calling the
    // library.
    std::array<std::uint32_t, kKnownAnswerCount> seededKnownAnswers = {};
    // The library's published vectors of the seeded call, where it has them.
    std::span<const SeededAnswer> seededPublished = {};
};

// The own codes in popup order, then the built-in hash (code kBuiltinCode).
std::span<const HashFunctionInfo> hashFunctions();

// The library functions (hash/library_hashes.h), each with code kNoCode.
std::span<const HashFunctionInfo> libraryHashFunctions();

// hashFunctions(), then libraryHashFunctions(), in one table.
std::span<const HashFunctionInfo> everyHashFunction();

// The row of everyHashFunction() whose name is `name` (exact case);
// nullptr when none is.
const HashFunctionInfo* hashFunctionNamed(std::string_view name);

// One function's hashes of many words, as 32-bit patterns, for the passes
// that time no single call: through the words loop of the registry row whose
// function is `fn` (the function inlined, one call a block), or through `fn`
// word by word when no row of everyHashFunction() has it (a plugin, a test's
// own function). The same values either way.
class WordsHasher {
public:
    explicit WordsHasher(HashFn fn);

    // words[0], ..., words[n - 1] into out[0], ..., out[n - 1].
    void operator()(const std::string_view* words, std::size_t n, std::uint32_t* out) const;

    // list[begin], ..., list[end - 1] into out[0], ..., out[end - begin - 1],
    // for a list that gives its words by index as views (a word list, the
    // distinct words): taken kBlock at a time into views on the stack, each
    // block one call.
    template <class List>
    void hashRange(const List& list, std::size_t begin, std::size_t end, std::uint32_t* out) const {
        std::string_view views[kBlock];
        for (std::size_t at = begin; at < end;) {
            const std::size_t n = end - at < kBlock ? end - at : kBlock;
            for (std::size_t j = 0; j < n; ++j)
                views[j] = list[at + j];
            (*this)(views, n, out + (at - begin));
            at += n;
        }
    }

    // Words per call of hashRange: enough that the call is a small share of
    // a block, few enough that the views stay in the first-level cache.
    static constexpr std::size_t kBlock = 256;

    // The row's words loop; nullptr for a function of no row.
    WordsLoop loop() const { return loop_; }

private:
    HashFn fn_;
    WordsLoop loop_;
};

namespace detail {
// The rows of hashFunctions(); row i holds code kFirstOwnCode + i, the last
// the built-in. Visible here only so that the dispatch below inlines into
// every caller.
inline constexpr std::size_t kHashFunctionRows = kLastOwnCode - kFirstOwnCode + 2;
extern const HashFunctionInfo kHashFunctionTable[kHashFunctionRows];
} // namespace detail

// The registry row a type code selects: an own code its function's, any
// other the built-in's. Inline because the generator looks up the function
// for every word; the table lookup is one load, where an out-of-line call
// would add a noticeable share of a short word's hash.
inline const HashFunctionInfo& hashFunctionInfoFor(std::int32_t code) {
    constexpr std::uint32_t builtinRow = detail::kHashFunctionRows - 1;
    // One unsigned comparison covers both ends of isOwnCode(): codes below
    // the first wrap to huge.
    const std::uint32_t row =
        static_cast<std::uint32_t>(code) - static_cast<std::uint32_t>(kFirstOwnCode);
    return detail::kHashFunctionTable[row < builtinRow ? row : builtinRow];
}

// The function a type code selects.
inline HashFn hashFunctionFor(std::int32_t code) {
    return hashFunctionInfoFor(code).fn;
}

} // namespace hashdemo
