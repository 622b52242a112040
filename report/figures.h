#pragma once
// The report's chart figures: those the engine keeps from its run (histogram,
// bucket loads, time by length), and the ideal hash's bucket loads that a
// chart draws beside them.

#include "engine/figures.h"

#include <cstddef>
#include <vector>

namespace hashdemo::report {

using engine::bucketLoads;
using engine::distributionBins;
using engine::groupByLength;
using engine::HashBins;
using engine::hashBins;
using engine::kDistributionBins;
using engine::LengthGroups;
using engine::LengthTime;
using engine::timeByLength;
using engine::worstBucketRow;

// The Poisson expectation of the same counts for an ideal hash: buckets *
// P(X = j), X ~ Poisson(values / buckets), for j in [0, loads).
std::vector<double> poissonLoads(std::size_t values, int bits, std::size_t loads);

} // namespace hashdemo::report
