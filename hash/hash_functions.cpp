#include "hash/hash_functions.h"

#include "hash/hash_algorithms.h"
#include "hash/key_loops.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <cstddef>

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

constexpr HashFunctionInfo kHashFunctionTable[kHashFunctionRows] = {
    {1, "Additive", hashAdditive, kLoops<algorithms::additive>},
    {2, "Rotating", hashRotating, kLoops<algorithms::rotating>},
    {3, "One-at-a-Time", hashOneAtATime, kLoops<algorithms::oneAtATime>},
    {4, "Bernstein", hashBernstein, kLoops<algorithms::bernstein>},
    {5, "SDBM", hashSdbm, kLoops<algorithms::sdbm>},
    {6, "Shift-add-XOR", hashShiftAddXor, kLoops<algorithms::shiftAddXor>},
    {7, "Fowler-Noll-Vo", hashFnv, kLoops<algorithms::fnv>},
    {8, "Murmur", hashMurmur, kLoops<algorithms::murmur>},
    {kBuiltinCode, "Orvane", hashBuiltin, kLoops<builtin>},
};

// hashFunctionFor() indexes the table by code, so row i must carry code i + 1.
constexpr bool codesMatchRows() {
    for (std::size_t i = 0; i + 1 < kHashFunctionRows; ++i)
        if (kHashFunctionTable[i].code != static_cast<std::int32_t>(i + 1))
            return false;
    return true;
}
static_assert(codesMatchRows(), "codes 1 to 8 must sit in rows 0 to 7");
static_assert(kHashFunctionTable[kHashFunctionRows - 1].code == kBuiltinCode);

} // namespace detail

std::span<const HashFunctionInfo> hashFunctions() {
    return detail::kHashFunctionTable;
}

} // namespace hashdemo
