#pragma once
// The hash generator: holds the selected type code, hashes one word at a time
// with the function it selects and times each call.

#include "hash/hash_functions.h"

#include <cstdint>
#include <string_view>

class mxc_hashGene {
public:
    mxc_hashGene();
    virtual ~mxc_hashGene() = default;

    // Hashes with the current code and records the call's duration.
    std::int32_t hash(std::string_view s);
    // Stored unchanged, no range check: a code that is not an own code
    // (hashdemo::isOwnCode) picks the built-in hash.
    void setType(std::int32_t code);
    // Microseconds the last hash() call took, rounded to single precision.
    float time() const { return pMsc; }

    // A steady clock as a double count of microseconds.
    static double clockMicroseconds();

protected:
    std::int32_t hash_type() const { return pTyp; }

    // Runs call() between two readings of `clock` (microseconds) and puts the
    // duration in `micros`. The readings stay double and only their
    // difference is narrowed: a steady clock's origin may lie weeks back,
    // where a float has no microseconds left. A template, inlined into hash(),
    // so that tests can give a clock of their own at no cost to a run.
    template <class Call, class Clock>
    static std::int32_t timedHash(Call call, Clock clock, float& micros) {
        const double start = clock();
        const std::int32_t result = call();
        const double stop = clock();
        micros = static_cast<float>(stop - start);
        return result;
    }

    static std::int32_t hash_addi(std::string_view s) { return hashdemo::hashAdditive(s); }
    static std::int32_t hash_rota(std::string_view s) { return hashdemo::hashRotating(s); }
    static std::int32_t hash_oaat(std::string_view s) { return hashdemo::hashOneAtATime(s); }
    static std::int32_t hash_bern(std::string_view s) { return hashdemo::hashBernstein(s); }
    static std::int32_t hash_sdbm(std::string_view s) { return hashdemo::hashSdbm(s); }
    static std::int32_t hash_sax(std::string_view s) { return hashdemo::hashShiftAddXor(s); }
    static std::int32_t hash_fnv(std::string_view s) { return hashdemo::hashFnv(s); }
    static std::int32_t hash_murm(std::string_view s) { return hashdemo::hashMurmur(s); }

    std::int32_t pTyp = 1;
    float pMsc = 0.0f;
};
