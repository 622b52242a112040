#pragma once
// What the generator's per-call timing adds to every time it records: two
// readings of its clock around a call. A word's time is that cost plus the
// hash's, and the cost alone can be larger than a short word's hash.

#include <cstddef>
#include <span>

namespace hashdemo {

// The mean of the middle half of `times` (those between the quartiles, the
// sorted times [n/4, n - n/4)); 0 when there is none. Reorders `times`.
//
// The per-call figures use it rather than the median: a clock that ticks in
// steps of several nanoseconds gives every call a whole number of steps, so
// that the median of short calls is the same step for every function, while
// the mean of many calls falls between steps. Trimming a quarter at each end
// keeps out the calls an interruption made long.
double middleHalfMean(std::span<float> times);

// middleHalfMean() of `calls` back-to-back timings of a call that does
// nothing, timed as mxc_hashGene::hash() times a hash: the same clock, its two
// readings as close around the call, the duration narrowed to a
// single-precision count of microseconds. In nanoseconds. calls >= 1.
double clockPairNs(std::size_t calls = 10001);

} // namespace hashdemo
