#pragma once
#include "analysis/progress.h"
#include "run/word_list.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace hashdemo {

struct TimeResult {
    std::int64_t words = 0; // words summed (n + 1)
    std::int64_t bytes = 0; // their byte lengths added up
    float total = 0.0f;     // single-precision running sum, microseconds
    float perWord = 0.0f;   // total / words, rounded to single precision; 0 for no word
    float perByte = 0.0f;   // total / bytes, rounded to single precision; 0 for no byte
};

// Sums the per-call times over the shorter of the two lists.
TimeResult timeTest(const WordList& words, std::span<const float> times,
                    const Progress& progress = {});

std::array<std::string, 3> timeTexts(const TimeResult& r);

// The page's heading and the labels beside its fields, as the window shows
// them; the window's layout table and the batch tool both take them from here.
inline constexpr const char* kTimeHeading = "TIMING TEST RESULTS";
inline constexpr std::array<const char*, 3> kTimeLabels = {
    "Total processing time (microseconds)",
    "Average time per word (microseconds)",
    "Average time per byte (microseconds)",
};

} // namespace hashdemo
