#pragma once
// The batch tool's --quality figures in its three formats. Words from the
// user's file are shown as shownText() writes them, in JSON as well, so that
// no control byte reaches a terminal and every string is valid UTF-8.

#include "engine/number_text.h"
#include "quality/quality.h"
#include "quality/table_cost.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::cli {

// A section per test: observed, expected, p, log2 p and verdict, with the
// rows of the truncated widths, buckets and hash tables as tables.
// `realTables` are the timed real tables the engine kept beside `q`; they
// join the hash tables' section.
std::string qualityText(const quality::QualityResult& q,
                        std::span<const quality::RealTableRow> realTables = {});

// The object under a result's "quality" key, `realTables` under "table".
QJsonObject qualityJson(const quality::QualityResult& q,
                        std::span<const quality::RealTableRow> realTables = {});

// Per test with a verdict read from a p: the worst sub-test's p and log2 p,
// and the verdict; per test with a verdict read from a cost: the verdict and
// the cost.
// withSeeds (a run under --seeds): first the number of seeds and the first
// seed, and per test its figures across seeds; and the tests that run only
// under --seeds.
std::vector<std::string> qualityCsvHeader(bool withSeeds = false);
std::vector<std::string> qualityCsvCells(const quality::QualityResult& q, bool withSeeds = false);

// One verdict column per test for the comparison table of all functions,
// and the cost beside the verdict of a test judged by one.
// withSeeds: a "Seeds" column first (the number, or "no seed") and the
// tests that run only under --seeds ("-" where one did not).
std::vector<std::string> qualityTableHeadings(bool withSeeds = false);
std::vector<std::string> qualityTableCells(const quality::QualityResult& q, bool withSeeds = false);

using text::seedText;

// The --quality option's text in the --help: the tests and the verdict's rule.
QString qualityOptionHelp();

} // namespace hashdemo::cli
