#pragma once
// The report page: one self-contained XHTML document (inline style, inline
// SVG charts, an optional inline script that sorts the summary table) that
// any browser shows offline and any XML parser reads.

#include "engine/word_speed.h"
#include "quality/quality.h"
#include "quality/table_cost.h"
#include "report/figures.h"
#include "run/key_speed.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <array>
#include <cstdint>
#include <memory>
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
    double meanNsPerWord = 0;    // the mean of the per-call times, as the window's
    engine::WordSpeed wordSpeed; // what the ranking's speed is
    quality::QualityResult quality;
    std::vector<quality::RealTableRow> realTables; // timed beside the quality, by the engine
    // The charts' own figures.
    HashBins bins;          // hashBins()
    std::size_t hashed = 0; // words behind the bins
    // Both sides' bucket loads at the hash tables' 2^tableBucketBits buckets,
    // as ReportFigures keeps them.
    int tableBucketBits = 0;
    std::vector<std::int64_t> lowTableLoads;
    std::vector<std::int64_t> highTableLoads;
    double clockPairNs = 0;                // clockPairNs(), taken with the per-call times
    std::vector<std::int32_t> groupValues; // the hash value each collision group shares
    std::vector<LengthTime> lengths;
    // The speed test's throughput at the file's word lengths, no clock read
    // per call (empty where it was not measured: the time chart then draws
    // the per-call times), and the largest ns per hash of every function's,
    // the one scale of all their time charts.
    std::vector<KeySpeedCell> speedByLength;
    double speedTopNs = 0;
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

class ChartsAhead;

// The page. Needs a QApplication, for the charts. `ahead`, when given, holds
// the charts of each of data.functions, drawn while the figures of later
// functions were computed; the page is the same with them or without.
QByteArray reportPage(const ReportData& data, ChartsAhead* ahead = nullptr);

// Each function's charts drawn ahead of the page, as its results come in:
// drawn on the calling thread (the GUI thread, the only one that may paint
// them), their documents put into the page's form on other cores while the
// next functions run, so that little of the charts' work is left once the
// last function is done. That work takes the cores the engine leaves beside
// its timed loop, its two side cores and the drawing thread. Give it each
// function of the page's data once, in order.
class ChartsAhead {
public:
    // When the drawn charts are put into the page's form: as they are drawn,
    // or with the page, as when nothing is drawn ahead (the run's memory and
    // the charts' then are not held at once).
    enum class Compaction { AsDrawn, WithThePage };

    explicit ChartsAhead(Compaction when = Compaction::AsDrawn);
    ~ChartsAhead();
    ChartsAhead(const ChartsAhead&) = delete;
    ChartsAhead& operator=(const ChartsAhead&) = delete;

    void add(const FunctionReport& f);
    std::size_t functions() const;

private:
    struct Documents; // the compactions and their documents, by function
    friend QByteArray reportPage(const ReportData& data, ChartsAhead* ahead);
    std::unique_ptr<Documents> documents_;
};

// A word's bytes as XML-safe text, in the escaped form of every output
// (text::escapedBytes()): valid UTF-8 stays as it is (with & < > " ' left for
// the XML writer to escape), every other byte and every control or
// non-character is written as \xhh, and a backslash as \\, so that a
// reader tells them apart. The segments alternate: even ones are plain text,
// odd ones escaped bytes to mark up.
std::vector<std::string> wordSegments(std::string_view bytes);

} // namespace hashdemo::report

namespace hashdemo::report {

// The page's style sheet, for the other pages of the report.
const char* pageStyle();

// A page's start, up to its head's charset (the head left open for its title
// and style): a start that an HTML parser and an XML parser both accept.
void startPage(QXmlStreamWriter& xml);

} // namespace hashdemo::report
