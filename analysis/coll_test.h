#pragma once
#include "analysis/progress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace hashdemo {

struct CollResult {
    std::int32_t distinct = 0;  // D, distinct hash values
    std::int32_t unique = 0;    // values that occur once
    std::int32_t colliding = 0; // values that occur more than once
    std::int32_t mostHash = 0;
    std::int32_t mostCount = 1;
    std::int32_t leastHash = 0;
    std::int32_t leastCount = 2147483647;
    std::int32_t rate = 0;   // distinct / colliding, 0 when nothing collides
    float chiSquared = 0.0f; // sum of (count - 1)^2, kept in single precision
};

// Lists longer than this, of values spread too wide to be counted in a table,
// are sorted on every core. Shorter ones stay on one: waking the other cores
// costs time of its own, most on a busy host. The limit lies where every core
// is clearly faster than one (bench_analysis's BM_CollTestOneCore against
// BM_CollTestEveryCore; the figures are in
// bench/results/2027-01-05-choices-in-code.md).
inline constexpr std::size_t kSerialCollUpTo = std::size_t{1} << 18;

// Counts a non-empty hash list. Distinct values are walked in the order of
// their first occurrence, so ties are settled the same way on every run, and
// on any number of threads. n + D progress steps, taken on the calling
// thread.
CollResult collTest(std::span<const std::int32_t> hashes, const Progress& progress = {},
                    std::size_t serialUpTo = kSerialCollUpTo);

// The six texts of the Collisions page, in field order.
std::array<std::string, 6> collTexts(const CollResult& r);

// The page's heading and the labels beside its fields, as the window shows
// them; the window's layout table and the batch tool both take them from here.
inline constexpr const char* kCollHeading = "COLLISION TEST RESULTS";
inline constexpr std::array<const char*, 6> kCollLabels = {
    "Number of unique hashes",  "Number of colliding hashes",
    "Most frequent collisions", "Least frequent collisions",
    "Collision rate",           "Pearson Chi-squared",
};

} // namespace hashdemo
