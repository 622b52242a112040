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

// Colliding words of the truncated hashes per width, low and high bits,
// against the ideal expectation, on a log scale; a width without one on the
// axis's floor, marked and named "0" in the legend.
QByteArray widthChart(const quality::WidthQuality& widths);

// Buckets per range of loads at one width against the Poisson expectation,
// in the bars of bucketBins(): the row drawnBucketRow() picks from `worst`
// (the title says which and, when it is not the worst, why). `loads` that
// row's, as drawnBucketLoads() gives them; an empty chart with its reason
// when `worst` is null or the loads are of another width.
QByteArray bucketChart(const quality::BucketQuality& buckets, const quality::BucketRow* worst,
                       const std::vector<std::int64_t>& loads, std::size_t values);

// Buckets per load of both sides at one width, the hash tables' 2^bits
// buckets (the same for every function of a report, so that their charts
// line up), in the bars of bucketBins() against the Poisson expectation.
// `low` and `high` as bucketLoads() gives them; an empty chart with its
// reason when they are not loads of 2^bits buckets.
QByteArray tableBucketChart(int bits, const std::vector<std::int64_t>& low,
                            const std::vector<std::int64_t>& high, std::size_t values);

// The avalanche bias per input bit and output bit as a heat map, with its
// colour scale.
QByteArray avalancheChart(const quality::AvalancheQuality& avalanche);
// The seed independence test's cells, seed bit x output bit, as the
// avalanche chart draws its own.
QByteArray seedIndependenceChart(const quality::SeedIndependence& seeds);

// The bit independence test's worst input bit: |phi| of each pair of output
// bits as a heat map on the avalanche map's scale, light = independent.
QByteArray bicChart(const quality::BicQuality& bic);

// The probing curve: mean probes per hit and per miss against the load,
// low and high bits, beside an ideal hash's, (1 + 1/(1 - a)) / 2 and
// (1 + 1/(1 - a)^2) / 2, on a log scale.
QByteArray tableCostChart(const quality::TableCost& table);

// Median per-call time per word length less `clockNs`, the cost of the clock
// pair around each call (clockPairNs()), never below 0; and the time a word
// of each length takes at the batch throughput, the median round's (the
// summary's figure).
QByteArray timeChart(const std::vector<LengthTime>& lengths, double throughputMBs, double clockNs);

// The speed test's ns per hash of independent keys (throughput) at each
// word length of the file, no clock read per call, on a y-scale up to
// `topNs` (the same for every function of a report), and the time a word of
// each length takes at the batch throughput, the median round's.
QByteArray lengthSpeedChart(const std::vector<KeySpeedCell>& cells, double topNs,
                            double throughputMBs);

// Nanoseconds per hash against key length for every function of the speed
// test, both axes on a log scale: throughput (independent keys) or latency
// (chained keys). Figures below 0.1 ns, the noise of subtracting the loop's
// own cost (0 has no place on a log scale), are left out.
QByteArray keySpeedChart(const KeySpeedResult& speed, bool latency);

// The colour of the index-th line of a chart with one line per function:
// distinct for any count a report can hold, whatever the registry's size.
QColor seriesColour(std::size_t index);

} // namespace hashdemo::report
