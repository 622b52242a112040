#pragma once
// The report page: one self-contained XHTML document (inline style, inline
// SVG charts, an optional inline script that sorts the summary table) that
// any browser shows offline and any XML parser reads.

#include "quality/quality.h"
#include "quality/table_cost.h"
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
    QString name; // the word file's display name, escaped as text::escapedBytes() writes it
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
    // A function without a type code (a library's, a plugin): what its
    // heading shows instead of the code, as "xxHash 0.8.1" or "plugin".
    QString origin;
    int bits = 32; // the width of the function's own result; the hash is its low 32 bits
    std::vector<Figure> figures; // in ReportData::figureHeadings order
    double throughputMBs = 0;
    // The batch throughput's median round, and the spread of its rounds from
    // the slowest to the fastest in per cent of it (throughputMBs: the best).
    double throughputMedianMBs = 0;
    double throughputSpread = 0;
    double meanNsPerWord = 0; // what the ranking's speed is
    quality::QualityResult quality;
    std::vector<quality::RealTableRow> realTables; // timed beside the quality, by the engine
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

// The SVG documents of one function's charts, in the page's order. Needs a
// QApplication and its thread: the charts are graphics widgets.
std::vector<QByteArray> functionCharts(const FunctionReport& f);

// The page. Needs a QApplication, for the charts. `drawn`, when not empty,
// holds functionCharts() of each of data.functions, drawn ahead (while the
// figures of later functions were computed).
QByteArray reportPage(const ReportData& data,
                      const std::vector<std::vector<QByteArray>>& drawn = {});

// A word's bytes as XML-safe text, in the escaped form of every output
// (text::escapedBytes()): valid UTF-8 stays as it is (with & < > " ' left for
// the XML writer to escape), every other byte and every control or
// non-character is written as \xhh, and a backslash as \\, so that a
// reader tells them apart. The segments alternate: even ones are plain text,
// odd ones escaped bytes to mark up.
std::vector<std::string> wordSegments(std::string_view bytes);

} // namespace hashdemo::report
