#pragma once
// The batch tool's --quality figures in its three formats. Words from the
// user's file are shown as shownText() writes them, in JSON as well, so that
// no control byte reaches a terminal and every string is valid UTF-8.

#include "quality/quality.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace hashdemo::cli {

// A section per test: observed, expected, p, log2 p and verdict, with the
// rows of the truncated widths and buckets as tables.
std::string qualityText(const quality::QualityResult& q);

// The object under a result's "quality" key.
QJsonObject qualityJson(const quality::QualityResult& q);

// Per test with a verdict: the worst sub-test's p and log2 p, and the verdict.
std::vector<std::string> qualityCsvHeader();
std::vector<std::string> qualityCsvCells(const quality::QualityResult& q);

// One verdict column per test for the comparison table of all functions.
std::vector<std::string> qualityTableHeadings();
std::vector<std::string> qualityTableCells(const quality::QualityResult& q);

// The --quality option's text in the --help: the tests and the verdict's rule.
QString qualityOptionHelp();

} // namespace hashdemo::cli
