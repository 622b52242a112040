#pragma once
// The distinct words of a word list, exactly by their bytes, found on every
// core: the words are grouped by a key that equal words always share (a
// hash), and only words with equal keys are compared byte by byte. The batch
// tool's distinct-word figures and the quality tests' distinct words come
// from here.

#include "analysis/every_core.h"
#include "hash/hash_functions.h"
#include "run/word_list.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hashdemo {

// The distinct words of a list, found by grouping the words by a key that
// equal words always share (their hash under any function).
struct DistinctWords {
    std::size_t count = 0;       // distinct byte strings among the words
    std::int64_t sharedKeys = 0; // key values given to two or more distinct words
    // Bit i % 64 of firstBits[i / 64] is set when word i is the first of its
    // bytes; empty when not asked for or when no word repeats.
    std::vector<std::uint64_t> firstBits;
    bool isFirst(std::size_t i) const {
        return firstBits.empty() || ((firstBits[i / 64] >> (i % 64)) & 1u) != 0;
    }
    // Keys and words compared: the search's work, a few per word however
    // the words repeat.
    std::int64_t comparisons = 0;
};

// The second key: of a word's bytes alone. Words that share a key are
// grouped again by it when they are too many to sort at once, or on a key
// such as a sum of bytes that gives long runs; words that share both are
// compared byte by byte.
std::uint32_t bytesKey(std::string_view word);

// Keyed by the given hashes, one per word; `markFirsts` fills `firstBits`.
// Under a function's own hashes, `sharedKeys` counts the values that say
// something about the function. The same on any number of threads.
DistinctWords findDistinctWords(const WordList& words, std::span<const std::int32_t> hashes,
                                bool markFirsts = false);

// The same with at most `mostAtOnce` records sorted at a time (0 for the
// default, an eighth of the words): a short list takes the paths of a long
// one, where a key is shared by more words than that.
DistinctWords findDistinctWords(const WordList& words, std::span<const std::int32_t> hashes,
                                bool markFirsts, std::size_t mostAtOnce);

// Keyed by a hash that spreads any words well, computed here with no clock:
// it needs no hash list, so it can run beside the timed loop that fills one,
// its phases on every core once `widening` (when given) says the loop is over.
// Marks the first occurrences; `sharedKeys` stays 0.
DistinctWords findDistinctWords(const WordList& words, const Widening* widening = nullptr);

// Hash values that `fn` gives to two or more distinct words, `fn` called here
// on every first occurrence: what the timed loop's hashes would give. Its
// phases run as `widening` says, as above. `collided`, when given, gets the
// distinct words less the distinct values among their hashes: the count the
// quality tests' collisions test judges.
std::int64_t sharedByDistinctWords(const WordList& words, const DistinctWords& distinct, HashFn fn,
                                   const Widening* widening = nullptr,
                                   std::int64_t* collided = nullptr);

} // namespace hashdemo
