#pragma once
// The ranking's speed: each function's words loop (hash/key_loops.h, no
// clock read per word) over the file's distinct words, in rounds interleaved
// across the functions run, so that whatever else the machine does slows
// them alike. Each function's figure is the median of its rounds in ns per
// word, with a 95 % interval of that median from the order statistics of
// the rounds (the binomial rule: no assumption about how the rounds are
// spread). The window's figures, the mean of the per-call times with the
// clock read in each, stay beside it, as they are.

#include "hash/hash_functions.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace hashdemo::engine {

// A function's speed on the file, in ns per word: the median of its rounds
// and the interval. NaN where nothing was measured.
struct WordSpeed {
    double medianNs = 0;
    double lowNs = 0;
    double highNs = 0;
    int rounds = 0; // timed rounds behind the figures
    // The rounds of all functions together: the budget they had and the
    // time they took, warm-up included; the same in every function's.
    double budgetSeconds = 0;
    double spentSeconds = 0;
};

// The most words the rounds hash: a file with more distinct words gives
// this many, evenly spaced over them in list order, so that it keeps its mix
// of lengths at a bounded cost.
inline constexpr std::size_t kMaxSpeedWords = std::size_t{1} << 17;
// A round hashes the words as many times as it takes to last this long, far
// above the steady clock's resolution (1 ns on Linux) and its cost.
inline constexpr double kMinRoundSeconds = 0.002;
// The rounds stop once every function's interval lies within this fraction
// of its median on both sides, or when the budget is spent: this long for
// all functions together, or the run's own time before the rounds where
// that is longer.
inline constexpr double kSpeedTolerance = 0.02;
inline constexpr double kSpeedBudgetSeconds = 0.5;
// The fewest rounds that give a 95 % interval of a median (six: all six
// rounds on one side of it has chance 2 / 64); taken whatever the budget.
inline constexpr int kMinSpeedRounds = 6;

// The indices, among `count` distinct words, that the rounds hash: all of
// them up to kMaxSpeedWords, else kMaxSpeedWords of them evenly spaced,
// ascending.
std::vector<std::size_t> speedSample(std::size_t count);

// The 95 % interval of the median of `rounds` (ns per word, any order):
// the k-th smallest and the k-th largest, k the largest for which the
// binomial chance of fewer than k rounds below the median is at most 2.5 %.
// Fewer than kMinSpeedRounds rounds give the smallest and the largest (a
// narrower cover); none gives NaN.
WordSpeed medianInterval(std::vector<double> rounds);

// Whether `s`'s interval lies within kSpeedTolerance of its median.
bool settled(const WordSpeed& s);

// Every function of `fns` over `words` in interleaved rounds, each round
// every function once, starting one function later than the round before;
// at least kMinSpeedRounds rounds, then until settled() holds for all or
// until another round as long as the last would end past `budgetSeconds`
// from the start. In the order of `fns`.
std::vector<WordSpeed> measureWordSpeeds(std::span<const std::string_view> words,
                                         std::span<const HashFn> fns, double budgetSeconds);

} // namespace hashdemo::engine
