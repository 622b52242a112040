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

// The rounds of a throughput measure in MB/s: the fastest, the median and
// the spread from the slowest to the fastest, in per cent of the median. The
// median is the figure to compare: the best round is the one least disturbed
// by the rest of the machine, and the spread tells how much that was.
struct Throughput {
    double bestMBs = 0;
    double medianMBs = 0;
    double spreadPercent = 0;
};

// The number of timed rounds, after one warm-up round.
inline constexpr int kThroughputRounds = 5;

// The same over the list itself, a block of words at a time: only one
// block's views exist at once, each block is hashed in all six rounds while
// it is at hand, and only the hashing is timed. The blocks from the start of
// the list that hold the first 4 MiB of words are timed, all words of a
// smaller list.
double measureThroughput(const WordList& words, HashFn fn);

// The same measure with all its rounds' figures; bestMBs is what
// measureThroughput(words, fn) returns. All zero when the words hold no
// byte; infinite where a round took no measurable time.
Throughput measureThroughputRounds(const WordList& words, HashFn fn);

} // namespace hashdemo::engine
