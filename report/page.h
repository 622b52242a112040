#pragma once
// The report page: one self-contained XHTML document (inline style, inline
// SVG charts, an optional inline script that sorts the summary table) that
// any browser shows offline and any XML parser reads.

#include "quality/quality.h"
#include "report/figures.h"
#include "run/key_speed.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::report {

struct FileFacts {
    QString name;            // the display name of the word file
    std::int64_t fields = 0; // lines, empty ones included
    std::size_t words = 0;
    std::size_t distinctWords = 0;
    std::int64_t bytes = 0;
    QString date;    // when the report was made
    QString version; // the program's version
    int cores = 0;
};

// A figure the window shows: its text exactly as there, and the raw value the
// table sorts by (NaN when there is none).
struct Figure {
    std::string text;
    double value = 0;
};

struct FunctionReport {
    QString name;
    std::int32_t code = 0;
    std::vector<Figure> figures; // in ReportData::figureHeadings order
    double throughputMBs = 0;
    double meanNsPerWord = 0; // what the ranking's speed is
    quality::QualityResult quality;
    // The charts' own figures.
    HashBins bins;                              // hashBins()
    std::size_t hashed = 0;                     // words behind the bins
    std::vector<std::int64_t> drawnBucketLoads; // at drawnBucketRow()'s row, as drawnBucketLoads()
    double clockPairNs = 0;                     // clockPairNs(), taken with the per-call times
    std::vector<std::int32_t> groupValues;      // the hash value each collision group shares
    std::vector<LengthTime> lengths;
};

struct ReportData {
    FileFacts file;
    std::vector<std::string> figureHeadings; // the summary table's window columns
    std::vector<FunctionReport> functions;
    std::optional<KeySpeedResult> speed; // with the tool's --speed
};

// The page. Needs a QApplication, for the charts.
QByteArray reportPage(const ReportData& data);

// A word's bytes as XML-safe text: valid UTF-8 stays as it is (with & < > "
// ' left for the XML writer to escape), every other byte and every control
// or non-character is written as \xNN, and a backslash as \\, so that a
// reader tells them apart. The segments alternate: even ones are plain text,
// odd ones escaped bytes to mark up.
std::vector<std::string> wordSegments(std::string_view bytes);

} // namespace hashdemo::report
