#pragma once
// The report's five charts of one function, drawn by Qt Charts off screen and
// written as SVG documents (writeCompactSvg() puts them into a page). A
// QApplication must exist: the charts are graphics widgets.

#include "quality/quality.h"
#include "report/figures.h"
#include "run/key_speed.h"

#include <QByteArray>
#include <QColor>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hashdemo::report {

// The bins of distributionBins() against the ideal count, words / 64.
QByteArray distributionChart(const std::array<std::int64_t, kDistributionBins>& bins,
                             std::size_t words);

// Observed collisions of the truncated hashes per width, low and high bits,
// against the ideal expectation, on a log scale.
QByteArray widthChart(const quality::WidthQuality& widths);

// Buckets holding j values at one width against the Poisson expectation.
// `loads` as bucketLoads() gives them; `row` the width's quality figures;
// an empty chart with its reason when `row` is null.
QByteArray bucketChart(const quality::BucketRow* row, const std::vector<std::int64_t>& loads,
                       std::size_t values);

// The avalanche bias per input bit and output bit as a heat map, with its
// colour scale.
QByteArray avalancheChart(const quality::AvalancheQuality& avalanche);

// Median per-call time per word length, and the time a word of each length
// takes at the batch throughput.
QByteArray timeChart(const std::vector<LengthTime>& lengths, double throughputMBs);

// Nanoseconds per hash against key length for every function of the speed
// test, both axes on a log scale: throughput (independent keys) or latency
// (chained keys). Figures below 0.1 ns, the noise of subtracting the loop's
// own cost (0 has no place on a log scale), are left out.
QByteArray keySpeedChart(const KeySpeedResult& speed, bool latency);

// The colour of the index-th line of a chart with one line per function:
// distinct for any count a report can hold, whatever the registry's size.
QColor seriesColour(std::size_t index);

} // namespace hashdemo::report
