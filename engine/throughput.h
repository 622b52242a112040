#pragma once
// The hashing throughput of a registry function over the words, with no
// clock read per call: the figure beside the generator's per-call times.

#include "hash/hash_functions.h"
#include "run/word_list.h"

#include <span>
#include <string_view>
#include <vector>

namespace hashdemo::engine {

// The words as views into the list's bytes, taken once so that the throughput
// rounds time the hashing and not the look-up of each word.
std::vector<std::string_view> wordViews(const WordList& words);

// MB/s (10^6 bytes of words per second) of hashing every word through the
// registry function in one batch: best of five rounds after one warm-up
// round. 0 when the words hold no byte.
double measureThroughput(std::span<const std::string_view> words, HashFn fn);

// The same over the list itself, a block of words at a time: only one
// block's views exist at once, each block is hashed in all six rounds while
// it is at hand, and only the hashing is timed. The blocks from the start of
// the list that hold the first 4 MiB of words are timed, all words of a
// smaller list.
double measureThroughput(const WordList& words, HashFn fn);

} // namespace hashdemo::engine
