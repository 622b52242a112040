#pragma once
// The bound on the words the avalanche test flips. A flipped word is hashed
// from a copy that each thread keeps: a word of any length would take a copy
// as long as itself beside the loaded list, so longer words stay out of the
// sample and each thread's copy stays within this many bytes.

#include <cstddef>

namespace hashdemo::quality {

// The longest word the avalanche test flips: 256 KiB, more than the longest
// key of SMHasher3's keysets (zeroes:204800), so that only a word file's
// very long lines are left out.
inline constexpr std::size_t kAvalancheLongestWord = std::size_t{1} << 18;

} // namespace hashdemo::quality
