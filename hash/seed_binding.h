#pragma once
// A seeded call bound to one seed or key, as the plain HashFn that the
// engine, the quality tests and the generator's callers take: one of a fixed
// set of trampolines, each reading its own slot, so that no signature of the
// core changes for a seed. A slot is taken while its binding lives and is
// written before its function is handed out, and only read while taken, so
// any number of threads may call a bound function at once.

#include "hash/hash_functions.h"

#include <cstddef>

namespace hashdemo {

// Bindings that can live at once: one per seeded function of a run under
// --seed, and a few per function while it runs under many seeds.
inline constexpr std::size_t kMaxSeedBindings = 64;

class SeedBinding {
public:
    // Throws std::length_error when kMaxSeedBindings bindings live already.
    SeedBinding(SeededHashFn fn, const SeedKey& key);
    ~SeedBinding();
    SeedBinding(SeedBinding&& other) noexcept;
    SeedBinding& operator=(SeedBinding&& other) noexcept;
    SeedBinding(const SeedBinding&) = delete;
    SeedBinding& operator=(const SeedBinding&) = delete;

    // fn(word, key), as a HashFn; valid while this binding lives.
    HashFn fn() const;
    const SeedKey& key() const;

private:
    std::size_t slot_;
};

} // namespace hashdemo
