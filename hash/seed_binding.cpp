/*
 * Turns a seeded function and its key into a plain function pointer, which can carry no data, by
 * compiling one trampoline per slot index. The constructor claims the first free slot and fills
 * it, calls through fn() read it, and the destructor or a move assignment frees it.
 */
#include "hash/seed_binding.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace hashdemo {

namespace {

constexpr std::size_t kNoSlot = kMaxSeedBindings;

struct Slot {
    std::atomic<bool> taken{false};
    SeededHashFn fn = nullptr;
    SeedKey key;
};

std::array<Slot, kMaxSeedBindings>& slots() {
    static std::array<Slot, kMaxSeedBindings> table;
    return table;
}

template <std::size_t I> std::int32_t trampoline(std::string_view word) {
    const Slot& slot = slots()[I];
    return slot.fn(word, slot.key);
}

template <std::size_t... I>
constexpr std::array<HashFn, kMaxSeedBindings> trampolines(std::index_sequence<I...>) {
    return {&trampoline<I>...};
}

constexpr std::array<HashFn, kMaxSeedBindings> kTrampolines =
    trampolines(std::make_index_sequence<kMaxSeedBindings>{});

} // namespace

SeedBinding::SeedBinding(SeededHashFn fn, const SeedKey& key) : slot_(kNoSlot) {
    for (std::size_t i = 0; i < kMaxSeedBindings; ++i) {
        bool expected = false;
        // Test and claim are one atomic step, so two threads constructing at once cannot get the
        // same slot; the loser tries the next.
        if (slots()[i].taken.compare_exchange_strong(expected, true)) {
            slot_ = i;
            break;
        }
    }
    if (slot_ == kNoSlot) {
        throw std::length_error("more seed bindings at once than kMaxSeedBindings");
    }
    slots()[slot_].fn = fn;
    slots()[slot_].key = key;
}

SeedBinding::~SeedBinding() {
    if (slot_ != kNoSlot) {
        slots()[slot_].taken.store(false);
    }
}

// The slot keeps its index, so pointers already taken from fn() stay valid; `other` is left with
// kNoSlot and frees nothing.
SeedBinding::SeedBinding(SeedBinding&& other) noexcept
    : slot_(std::exchange(other.slot_, kNoSlot)) {}

SeedBinding& SeedBinding::operator=(SeedBinding&& other) noexcept {
    if (this != &other) {
        if (slot_ != kNoSlot) {
            slots()[slot_].taken.store(false);
        }
        slot_ = std::exchange(other.slot_, kNoSlot);
    }
    return *this;
}

HashFn SeedBinding::fn() const {
    return kTrampolines[slot_];
}

const SeedKey& SeedBinding::key() const {
    return slots()[slot_].key;
}

} // namespace hashdemo
