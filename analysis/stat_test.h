#pragma once
#include "analysis/progress.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace hashdemo {

struct StatResult {
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    double median = 0;
    double deviation = 0; // population standard deviation
    double variation = 0; // deviation / mean, a plain ratio
};

// Statistics of a non-empty hash list; 2n progress steps.
StatResult statTest(std::span<const std::int32_t> hashes, const Progress& progress = {});

// The six texts of the Statistics page, in field order.
std::array<std::string, 6> statTexts(const StatResult& r);

// The page's heading and the labels beside its fields, as the window shows
// them; the window's layout table and the batch tool both take them from here.
inline constexpr const char* kStatHeading = "STATISTICS TEST RESULTS";
inline constexpr std::array<const char*, 6> kStatLabels = {
    "Minimum hash",
    "Maximum hash",
    "Mean",
    "Median",
    "Mean standard Deviation",
    "Coefficient of Variation",
};

} // namespace hashdemo
