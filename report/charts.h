#pragma once
// The report's charts of one function, drawn by Qt Charts off screen and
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

// The bins of hashBins() against an ideal hash's count per bin, words *
// 2^shift / 2^32; the title says when they cover only the hashes' range.
QByteArray distributionChart(const HashBins& bins, std::size_t words);

// Observed collisions of the truncated hashes per width, low and high bits,
// against the ideal expectation, on a log scale.
QByteArray widthChart(const quality::WidthQuality& widths);

// Buckets per range of loads at one width against the Poisson expectation,
// in the bars of bucketBins(): the row drawnBucketRow() picks from `worst`
// (the title says which and, when it is not the worst, why). `loads` that
// row's, as drawnBucketLoads() gives them; an empty chart with its reason
// when `worst` is null or the loads are of another width.
QByteArray bucketChart(const quality::BucketQuality& buckets, const quality::BucketRow* worst,
                       const std::vector<std::int64_t>& loads, std::size_t values);

// The avalanche bias per input bit and output bit as a heat map, with its
// colour scale.
QByteArray avalancheChart(const quality::AvalancheQuality& avalanche);

// The bit independence test's worst input bit: |phi| of each pair of output
// bits as a heat map on the avalanche map's scale, light = independent.
QByteArray bicChart(const quality::BicQuality& bic);

// Mean probes per hit of the linear-probing tables against their load, low
// and high bits, beside the curve of an ideal hash, (1 + 1/(1 - a)) / 2; a
// log scale where a function's probes rise far above it.
QByteArray tableCostChart(const quality::TableCost& table);

// Median per-call time per word length less `clockNs`, the cost of the clock
// pair around each call (clockPairNs()), never below 0; and the time a word
// of each length takes at the batch throughput.
QByteArray timeChart(const std::vector<LengthTime>& lengths, double throughputMBs, double clockNs);

// Nanoseconds per hash against key length for every function of the speed
// test, both axes on a log scale: throughput (independent keys) or latency
// (chained keys). Figures below 0.1 ns, the noise of subtracting the loop's
// own cost (0 has no place on a log scale), are left out.
QByteArray keySpeedChart(const KeySpeedResult& speed, bool latency);

// The colour of the index-th line of a chart with one line per function:
// distinct for any count a report can hold, whatever the registry's size.
QColor seriesColour(std::size_t index);

} // namespace hashdemo::report
