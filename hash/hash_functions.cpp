#include "hash/hash_functions.h"

#include "hash/hash_algorithms.h"
#include "hash/key_loops.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <cstddef>
#include <iterator>
#include <utility>

namespace hashdemo {

// The bodies live in hash_algorithms.h, so that the key loops of the table
// below can have them inlined; these out-of-line functions are what every
// other caller uses.
std::int32_t hashAdditive(std::string_view s) {
    return algorithms::additive(s);
}

std::int32_t hashRotating(std::string_view s) {
    return algorithms::rotating(s);
}

std::int32_t hashOneAtATime(std::string_view s) {
    return algorithms::oneAtATime(s);
}

std::int32_t hashBernstein(std::string_view s) {
    return algorithms::bernstein(s);
}

std::int32_t hashSdbm(std::string_view s) {
    return algorithms::sdbm(s);
}

std::int32_t hashShiftAddXor(std::string_view s) {
    return algorithms::shiftAddXor(s);
}

std::int32_t hashFnv(std::string_view s) {
    return algorithms::fnv(s);
}

std::int32_t hashMurmur(std::string_view s) {
    return algorithms::murmur(s);
}

namespace {

// Inline here so that the built-in's key loops call Qt's qHash directly, as a
// plain loop over it would: through hashBuiltin, a second call per key cost
// about a nanosecond of a 4-byte key's five.
[[gnu::always_inline]] inline std::int32_t builtin(std::string_view s) {
    // Seed 0 keeps Qt's per-process random seed out, so a word hashes to the
    // same value in every run.
    const std::size_t h = qHash(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())), 0);
    if constexpr (sizeof(std::size_t) > sizeof(std::uint32_t))
        return algorithms::toSigned(static_cast<std::uint32_t>(h) ^
                                    static_cast<std::uint32_t>(h >> 32));
    else
        return algorithms::toSigned(static_cast<std::uint32_t>(h));
}

} // namespace

std::int32_t hashBuiltin(std::string_view s) {
    return builtin(s);
}

namespace detail {

// One key's hash with Hash inlined into the key loops (for the built-in
// hash, what remains is the call of qHash in Qt Core).
template <std::int32_t (*Hash)(std::string_view)> struct Inlined {
    std::int32_t operator()(std::string_view s) const { return Hash(s); }
};

template <std::int32_t (*Hash)(std::string_view)>
constexpr KeyLoops kLoops = kKeyLoopsOf<Inlined<Hash>>;

// One row per function: code, popup name, function, key loops and the known
// answers for kKnownAnswerWords ("", "a", "hello", "caf\xc3\xa9", the fox
// sentence), each computed apart from this code.
constexpr HashFunctionInfo kHashFunctionTable[kHashFunctionRows] = {
    {1,
     "Additive",
     hashAdditive,
     kLoops<algorithms::additive>,
     {0x00000000, 0x00000062, 0x00000219, 0x0000029b, 0x00001004}},
    {2,
     "Rotating",
     hashRotating,
     kLoops<algorithms::rotating>,
     {0x00000000, 0x00000071, 0x003e3aaf, 0x00357a99, 0xf837e98e}},
    {3,
     "One-at-a-Time",
     hashOneAtATime,
     kLoops<algorithms::oneAtATime>,
     {0x00000000, 0xca2e9442, 0xb4f47a1b, 0xfd683cba, 0x7647f758}},
    {4,
     "Bernstein",
     hashBernstein,
     kLoops<algorithms::bernstein>,
     {0x00000000, 0x00000082, 0x133cfb99, 0x12e0417b, 0x08573844}},
    {5,
     "SDBM",
     hashSdbm,
     kLoops<algorithms::sdbm>,
     {0x00000000, 0x00000061, 0x28d19932, 0x187b33ce, 0x8ca77173}},
    {6,
     "Shift-add-XOR",
     hashShiftAddXor,
     kLoops<algorithms::shiftAddXor>,
     {0x00000000, 0x00000061, 0x06a8783a, 0x06525535, 0x6b0e3f02}},
    {7,
     "Fowler-Noll-Vo",
     hashFnv,
     kLoops<algorithms::fnv>,
     {0x811c9dc5, 0x050c5d7e, 0xb6fa7167, 0x6683d371, 0xe9c86c6e}},
    {8,
     "Murmur",
     hashMurmur,
     kLoops<algorithms::murmur>,
     {0x00000000, 0x67a9edf0, 0xbc733290, 0x9c0d4492, 0x7d9fa16b}},
    // Qt's qHash with seed 0 (a MurmurHash64A variant up to 8 bytes,
    // SipHash-1-2 beyond), folded: a Qt that hashes otherwise changes every
    // figure of Orvane, and these answers say so.
    {kBuiltinCode,
     "Orvane",
     hashBuiltin,
     kLoops<builtin>,
     {0x00000000, 0xd47c7cc3, 0x777223cc, 0x99d33915, 0x247d6bfe}},
};

// hashFunctionFor() indexes the table by code, so row i must carry the own
// code kFirstOwnCode + i, and the last row the built-in.
constexpr bool codesMatchRows() {
    for (std::size_t i = 0; i + 1 < kHashFunctionRows; ++i)
        if (kHashFunctionTable[i].code != kFirstOwnCode + static_cast<std::int32_t>(i))
            return false;
    return true;
}
static_assert(codesMatchRows(), "the own codes must sit in rows 0, 1, ... in order");
static_assert(kHashFunctionTable[kHashFunctionRows - 1].code == kBuiltinCode);

// Row i's loops inline the body that algorithms::kBodies gives for its
// code, so that loops built from that list measure the row's function.
template <std::size_t... I> constexpr bool loopsMatchBodies(std::index_sequence<I...>) {
    return (
        (kHashFunctionTable[I].keyLoops.independent == kLoops<algorithms::kBodies[I]>.independent &&
         kHashFunctionTable[I].keyLoops.chained == kLoops<algorithms::kBodies[I]>.chained &&
         kHashFunctionTable[I].keyLoops.words == kLoops<algorithms::kBodies[I]>.words) &&
        ...);
}
static_assert(std::size(algorithms::kBodies) == kHashFunctionRows - 1, "one body per own code");
static_assert(loopsMatchBodies(std::make_index_sequence<kHashFunctionRows - 1>{}),
              "row i's loops must inline algorithms::kBodies[i]");

} // namespace detail

std::span<const HashFunctionInfo> hashFunctions() {
    return detail::kHashFunctionTable;
}

namespace {

WordsLoop wordsLoopOf(HashFn fn) {
    for (const HashFunctionInfo& row : everyHashFunction())
        if (row.fn == fn)
            return row.keyLoops.words;
    return nullptr;
}

} // namespace

WordsHasher::WordsHasher(HashFn fn) : fn_(fn), loop_(wordsLoopOf(fn)) {}

void WordsHasher::operator()(const std::string_view* words, std::size_t n,
                             std::uint32_t* out) const {
    if (loop_ != nullptr)
        loop_(words, n, out);
    else
        hashWordsWith(fn_, words, n, out);
}

} // namespace hashdemo
