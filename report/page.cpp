// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "report/page.h"

#include "analysis/every_core.h"
#include "engine/number_text.h"
#include "engine/ranking.h"
#include "engine/utf8_text.h"
#include "quality/test_table.h"
#include "report/charts.h"
#include "report/reading_guide.h"
#include "report/svg_compact.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace hashdemo::report {

namespace {

// The style sheet: the page reads the same with it or without a script.
constexpr const char* kStyle = R"(
body { font-family: DejaVu Sans, Liberation Sans, Arial, sans-serif; color: #1d1d1f;
       background: #ffffff; margin: 24px; }
h1 { font-size: 22px; margin: 0 0 8px 0; }
h2 { font-size: 18px; margin: 28px 0 8px 0; border-bottom: 2px solid #d0d7de; }
h3 { font-size: 15px; margin: 16px 0 6px 0; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
table { border-collapse: collapse; font-size: 12px; }
th, td { border: 1px solid #c8cdd3; padding: 3px 5px; text-align: right; white-space: nowrap; }
div.wide { overflow-x: auto; }
div.scroll { overflow: auto; max-width: 100%; max-height: 80vh; }
div.scroll thead th { position: sticky; top: 0; z-index: 1; }
div.scroll tbody th { position: sticky; left: 0; z-index: 2; background: #ffffff; }
div.scroll thead th.function { left: 0; z-index: 3; }
span.rank { display: inline-block; min-width: 2em; color: #555; }
thead th { background: #eef1f4; vertical-align: bottom; white-space: normal; max-width: 8em; }
tbody th { text-align: left; }
th.sortable { cursor: pointer; }
td.pass { background: #c6efce; color: #0b5b1c; }
td.warn { background: #ffeb9c; color: #7a5800; }
td.fail { background: #ffc7ce; color: #9c0006; font-weight: bold; }
.charts { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
.chart { border: 1px solid #e1e4e8; }
.chart svg { display: block; }
code { font-family: DejaVu Sans Mono, monospace; background: #f3f4f6; padding: 0 3px; }
span.byte { color: #a40000; background: #ffe5e5; }
p.note { color: #555; font-size: 13px; }
details { margin: 8px 0; }
summary { cursor: pointer; font-size: 13px; }
dl.reading dt { font-weight: bold; margin-top: 6px; }
dl.reading dd { margin: 0 0 0 16px; max-width: 60em; }
)";

// Sorts the summary table by the column clicked, by each cell's data-value
// when it has one. Written without <, > and &: an HTML parser reads a
// script's text raw, an XML parser decodes it, and both must read the same.
constexpr const char* kScript = R"(
(function () {
  var table = document.getElementById('summary-table');
  if (!table) { return; }
  var heads = table.tHead.rows[0].cells;
  var state = { column: -1, direction: 1 };
  function key(row, column) {
    var cell = row.cells[column];
    var value = cell.getAttribute('data-value');
    var number = parseFloat(value);
    return value === null || isNaN(number) ? cell.textContent : number;
  }
  function compare(x, y) {
    if (typeof x === 'number') { return typeof y === 'number' ? x - y : -1; }
    if (typeof y === 'number') { return 1; }
    return String(x).localeCompare(String(y));
  }
  function sortBy(column) {
    state.direction = state.column === column ? -state.direction : 1;
    state.column = column;
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) { return state.direction * compare(key(a, column), key(b, column)); });
    rows.forEach(function (row) { body.appendChild(row); });
  }
  Array.prototype.forEach.call(heads, function (head, column) {
    head.className += ' sortable';
    head.title = 'Sort by this column';
    head.addEventListener('click', function () { sortBy(column); });
  });
})();
)";

// Gives data-value attributes their number in unrounded form, which the sort script reads with
// parseFloat, and also prints settings such as the target load.
QString shortest(double v) {
    return QString::fromStdString(text::shortestText(v));
}

// The text tables' policy: NaN reads "n/a", an infinity its name.
QString fixed(double v, int decimals) {
    return QString::fromStdString(text::fixedText(v, decimals, text::NonFinite::Named));
}

// The file's display name is in the escaped form of text::escapedBytes();
// its bytes are shown as a word's, so that they are escaped once.
std::string nameBytes(const QString& name) {
    return text::unescapedBytes(name.toStdString());
}

// Untrusted bytes (words, the file name) as text, escaped bytes marked up
// unless `markup` is off (a title holds text only).
void writeBytes(QXmlStreamWriter& xml, std::string_view bytes, bool markup = true) {
    // wordSegments() alternates plain and escaped text, starting with plain, so the parity of the
    // index alone tells which kind a segment is. Empty bytes give one empty segment, and nothing
    // is written.
    const std::vector<std::string> segments = wordSegments(bytes);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The first segment is empty when the bytes begin with one that has to be escaped. It is
        // skipped, but i still counts it, which keeps the parity right.
        if (segments[i].empty()) {
            continue;
        }
        const QString text = QString::fromStdString(segments[i]);
        // With markup off the escaped segments are still written, only without their span, so a
        // title shows the same characters as the heading.
        if (i % 2 == 0 || !markup) {
            xml.writeCharacters(text);
        } else {
            xml.writeStartElement(QStringLiteral("span"));
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("byte"));
            // The writer escapes the markup characters in this text, so a word that contains a tag
            // appears as its letters.
            xml.writeCharacters(text);
            xml.writeEndElement();
        }
    }
}

// The style sheet and the script go through here too, and the writer escapes the text it is given.
// An HTML parser reads those two elements raw, so kStyle and kScript have to stay free of
// characters that get escaped, the double quote included.
void writeText(QXmlStreamWriter& xml, const char* element, const QString& text) {
    xml.writeTextElement(QLatin1String(element), text);
}

// The same with a class. The attribute has to be written directly after the start of the element,
// before any text, because the writer closes the start tag at the first content.
void writeText(QXmlStreamWriter& xml, const char* element, const QString& text,
               const QString& cssClass) {
    xml.writeStartElement(QLatin1String(element));
    xml.writeAttribute(QStringLiteral("class"), cssClass);
    xml.writeCharacters(text);
    xml.writeEndElement();
}

// The charts of the quality tests that have one, by the key of the test's
// row in quality::kQualityTests. They follow the distribution chart in the
// order of that table.
struct QualityChart {
    // Compared as text with QualityTest::key, both in the compile-time check below and in
    // functionCharts().
    const char* key;
    // A plain function pointer: the lambdas in the table capture nothing and so convert to it,
    // which lets the whole table be constexpr.
    QByteArray (*chart)(const FunctionReport& f);
};

// The entry for seed independence dereferences an optional result. The table relies on
// functionCharts() asking the test's ranFor() before it calls a chart, and any other caller has to
// do the same.
constexpr std::array kQualityCharts = {
    QualityChart{"widths", [](const FunctionReport& f) { return widthChart(f.quality.widths); }},
    QualityChart{"buckets",
                 [](const FunctionReport& f) {
                     // Unlike the other quality charts, this one draws bucket loads kept in the
                     // report itself and takes no more than the number of distinct words from the
                     // quality result.
                     return tableBucketChart(f.tableBucketBits, f.lowTableLoads, f.highTableLoads,
                                             f.quality.distinctWords);
                 }},
    QualityChart{"avalanche",
                 [](const FunctionReport& f) { return avalancheChart(f.quality.avalanche); }},
    QualityChart{"table", [](const FunctionReport& f) { return tableCostChart(f.quality.table); }},
    QualityChart{"bic", [](const FunctionReport& f) { return bicChart(f.quality.bic); }},
    QualityChart{
        "seed_independence",
        [](const FunctionReport& f) { return seedIndependenceChart(*f.quality.seedIndependence); }},
};

// Runs at compile time. A misspelt key would match no test in functionCharts(), and the chart
// would vanish from the page without an error. The check goes one way: a test without a chart is
// allowed.
constexpr bool everyChartHasItsTest() {
    for (const QualityChart& c : kQualityCharts) {
        bool found = false;
        for (const quality::QualityTest& t : quality::kQualityTests) {
            found = found || std::string_view(c.key) == t.key;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
static_assert(everyChartHasItsTest(), "a quality chart's key names no quality test");

// Chart documents put into the page's form (writeCompactSvg()) on other
// cores while the GUI thread draws the next ones (Qt paints graphics items
// on that thread only), each into a slot whose address stays put.
class Compactions {
public:
    // Up to `workers` threads of oneTBB for the compactions, and the
    // calling thread while it waits for them.
    explicit Compactions(std::size_t workers) : arena_(static_cast<int>(workers) + 1, 1) {}
    // Running tasks write to slots inside this object and the destructor waits for this object's
    // group, so neither can be shared with a copy.
    Compactions(const Compactions&) = delete;
    Compactions& operator=(const Compactions&) = delete;
    // Left early (the page failed elsewhere): what the tasks threw is moot.
    ~Compactions() {
        // The tasks hold references to the slots, so they have to end before the members are
        // destroyed. After a completed wait() the group is empty and this returns at once.
        arena_.execute([this] {
            // Tasks not yet started are dropped, while one already running finishes its chart,
            // which is why the wait below is still needed.
            tasks_.cancel();
            try {
                // An exception that left a destructor would end the program, and the one that led
                // here may still be on its way, so whatever wait() throws is swallowed.
                tasks_.wait();
            } catch (...) {
            }
        });
    }

    // `idPrefix` makes the chart's ids its own within the page. The slot is
    // filled once wait() returns.
    const QByteArray& compact(QByteArray svg, QString idPrefix) {
        // The slot is added on the calling thread before its task exists, and a task touches its
        // own slot but not the deque. That is why no lock is needed, provided compact() is called
        // from one thread at a time.
        QByteArray& slot = compacted_.emplace_back();
        // Starting the task inside the arena makes the worker limit apply. Run outside, it would
        // land in the caller's default arena and could use every core.
        arena_.execute([&] {
            // The document and the prefix are moved into the task because the parameters are gone
            // when compact() returns, possibly before the task starts. The slot is captured by
            // reference since it outlives the task.
            tasks_.run([&slot, svg = std::move(svg), idPrefix = std::move(idPrefix)] {
                // Each task has a writer of its own that writes straight into its slot, so tasks
                // share no writer state.
                QXmlStreamWriter out(&slot);
                // Automatic formatting would add line breaks and indentation, which enlarge the
                // page.
                out.setAutoFormatting(false);
                writeCompactSvg(out, svg, idPrefix);
            });
        });
        return slot;
    }

    // Rethrows what a compaction threw.
    void wait() {
        // Waiting inside the arena lets the calling thread take the reserved place and run
        // compactions itself. Until this returns a slot may be empty or half written, so its size
        // and bytes must not be read.
        arena_.execute([this] { tasks_.wait(); });
    }

private:
    std::deque<QByteArray> compacted_; // stable addresses for the tasks
    // The constructor asks for one place more than there are workers and reserves one for the
    // calling thread: 3 workers give a concurrency of 4. With 0 workers the arena has just the
    // caller's place, and tasks run while the caller waits.
    tbb::task_arena arena_;
    // Members are destroyed in reverse order, so the group and the arena are gone before the slots
    // that their tasks wrote to.
    tbb::task_group tasks_;
};

// The charts' places in the page as it is written, and the documents that
// fill them. Each place is a comment that splice() replaces: the page's
// writer escapes "<" in every text and attribute, so no other "<!--" can
// occur in it.
class ChartPlaces {
public:
    // Stores the address alone, so a chart can be placed while its compaction is still running.
    // The bytes are first read in splice().
    void put(QXmlStreamWriter& xml, const QByteArray& compacted) {
        // The number is taken before the pointer is stored, so it equals the chart's index in
        // placed_, which splice() uses to find the marker again.
        xml.writeComment(QString::number(placed_.size()));
        placed_.push_back(&compacted);
    }

    // `page` with each chart's document in its comment's place; every
    // compaction the documents come from is done.
    QByteArray splice(const QByteArray& page) const {
        // The sum is an upper bound, as the markers drop out, so the output is allocated once. A
        // 15-byte page with one 6-byte chart reserves 21 bytes; with an 8-byte marker at offset 3
        // it copies 3 bytes, then the 6, moves `from` to 11 and adds the last 4, which makes 13.
        qsizetype size = page.size();
        for (const QByteArray* svg : placed_) {
            size += svg->size();
        }
        QByteArray out;
        out.reserve(size);
        // The end of the last marker replaced. Markers stand in the page in the order of put(), so
        // each search can start here and the page is scanned once, not once per chart.
        qsizetype from = 0;
        for (std::size_t i = 0; i < placed_.size(); ++i) {
            // Has to match byte for byte what the XML writer makes of the comment in put(): the
            // number with no spaces around it.
            const QByteArray marker =
                "<!--" + QByteArray::number(static_cast<qulonglong>(i)) + "-->";
            const qsizetype at = page.indexOf(marker, from);
            // Happens if a marker was not written to this page or stands before an earlier one.
            // Without the check a negative position would go into the copy below.
            if (at < 0) {
                throw std::logic_error("a chart's place is missing from the page");
            }
            out.append(page.constData() + from, at - from);
            // Inserted raw, not escaped: the slot already holds finished markup.
            out.append(*placed_[i]);
            from = at + marker.size();
        }
        // The rest after the last marker. With no charts at all this is the whole page.
        out.append(page.constData() + from, page.size() - from);
        return out;
    }

private:
    // Not owned. The Compactions objects that hold these slots have to live until splice() has
    // returned.
    std::vector<const QByteArray*> placed_;
};

// Used three times for one function: as the id of its section, as the link target in the summary
// and as the start of its charts' ids. A change here therefore reaches all three together. A
// function with code 7 and no origin gets function-7; one with an origin and the name ab gets
// function-6162.
QString anchorOf(const FunctionReport& f) {
    if (!f.origin.isEmpty()) {
        // Functions without a code differ by name; hex keeps any name a valid id.
        return QStringLiteral("function-%1").arg(QString::fromLatin1(f.name.toUtf8().toHex()));
    }
    return QStringLiteral("function-%1").arg(f.code);
}

// The file name appears twice, in the heading and as the first fact, both times through
// writeBytes(), so unprintable bytes look the same in both.
void writeHeader(QXmlStreamWriter& xml, const FileFacts& file) {
    xml.writeStartElement(QStringLiteral("header"));
    xml.writeStartElement(QStringLiteral("h1"));
    xml.writeCharacters(QStringLiteral("Hash functions on "));
    writeBytes(xml, nameBytes(file.name));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("dl"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("facts"));
    // Writes one pair of term and value as plain text, which suits numbers and the program's own
    // strings.
    const auto fact = [&](const char* term, const QString& value) {
        writeText(xml, "dt", QLatin1String(term));
        writeText(xml, "dd", value);
    };
    // Written by hand and not through fact(), because a file name may need marked spans inside its
    // element.
    writeText(xml, "dt", QStringLiteral("File"));
    xml.writeStartElement(QStringLiteral("dd"));
    writeBytes(xml, nameBytes(file.name));
    xml.writeEndElement();
    fact("Fields", QString::number(file.fields));
    fact("Words", QString::number(file.words));
    fact("Distinct words", QString::number(file.distinctWords));
    fact("Bytes in words", QString::number(file.bytes));
    fact("Date", file.date);
    fact("Program version", file.version);
    fact("Cores", QString::number(file.cores));
    xml.writeEndElement(); // dl
    xml.writeEndElement(); // header
}

// The cell shows rounded text but carries the full value in data-value, so two rows that read
// alike still sort by their real difference. Where that value does not parse as a number the
// script falls back to the cell's text, and in ascending order it puts such cells after the
// numbers.
void writeCell(QXmlStreamWriter& xml, const QString& text, double value,
               const QString& cssClass = {}) {
    xml.writeStartElement(QStringLiteral("td"));
    // The quality cells pass the verdict's name as the class, which is how the td.pass, td.warn
    // and td.fail rules of the style sheet reach them. Other cells get no class attribute.
    if (!cssClass.isEmpty()) {
        xml.writeAttribute(QStringLiteral("class"), cssClass);
    }
    xml.writeAttribute(QStringLiteral("data-value"), shortest(value));
    xml.writeCharacters(text);
    xml.writeEndElement();
}

// The batch throughput as the summary shows it: the median round, then the
// spread of the rounds, which tells how far the machine let it vary.
QString throughputText(const FunctionReport& f) {
    // A median of 812.34 MB/s with a spread of 1.26 reads 812.3 ± 1.3 %.
    return QStringLiteral("%1 \u00b1 %2 %")
        .arg(fixed(f.throughputMedianMBs, 1), fixed(f.throughputSpread, 1));
}

// The real tables' lookups in the summary: the function's ns per operation,
// the reference's in brackets, by the table's name as the engine gives it.
struct RealTableColumn {
    // Compared with RealTableRow::table. A name that equals no row's name turns the whole column
    // into "n/a" cells.
    const char* table;
    const char* heading;
    // Pointers to members say which figures of a row the column shows, so hit and miss columns
    // share one loop and differ in data alone.
    double quality::RealTableRow::*ns;
    double quality::RealTableRow::*reference;
    double quality::RealTableRow::*spread;
    double quality::RealTableRow::*referenceSpread;
};

using RT = quality::RealTableRow;
// Headings and cells are both written by walking this array, so a column added or moved here stays
// under its own heading.
constexpr std::array kRealTableColumns = {
    RealTableColumn{"absl::flat_hash_set", "flat_hash_set hit ns (ref)", &RT::hitNs,
                    &RT::referenceHitNs, &RT::hitSpread, &RT::referenceHitSpread},
    RealTableColumn{"absl::flat_hash_set", "flat_hash_set miss ns (ref)", &RT::missNs,
                    &RT::referenceMissNs, &RT::missSpread, &RT::referenceMissSpread},
    RealTableColumn{"std::unordered_set", "unordered_set hit ns (ref)", &RT::hitNs,
                    &RT::referenceHitNs, &RT::hitSpread, &RT::referenceHitSpread},
    RealTableColumn{"std::unordered_set", "unordered_set miss ns (ref)", &RT::missNs,
                    &RT::referenceMissNs, &RT::missSpread, &RT::referenceMissSpread},
};

// Has to be called at the point of the heading row that matches writeRealTableCells() in the body
// rows, which is last in both.
void writeRealTableHeadings(QXmlStreamWriter& xml) {
    for (const RealTableColumn& c : kRealTableColumns) {
        writeText(xml, "th", QLatin1String(c.heading));
    }
}

void writeRealTableCells(QXmlStreamWriter& xml, const FunctionReport& f) {
    for (const RealTableColumn& c : kRealTableColumns) {
        // The first row with the table's name is used. Two columns look up the same row, one for
        // its hits and one for its misses.
        const auto row =
            std::find_if(f.realTables.begin(), f.realTables.end(),
                         [&](const quality::RealTableRow& r) { return r.table == c.table; });
        // A table that was not timed still gets its cell. Leaving it out would shift the columns
        // after it to the left, under the wrong headings.
        if (row == f.realTables.end()) {
            writeCell(xml, QStringLiteral("n/a"), std::nan(""));
            continue;
        }
        // The function's own time is the sort value; the reference and the spreads are text alone.
        // With 12.34 ns, a spread of 3, a reference of 10.1 ns and its spread of 2, the cell reads
        // 12.3 ±3 % (10.1 ±2 %) and sorts by 12.34.
        const double ns = (*row).*c.ns;
        writeCell(xml,
                  QStringLiteral("%1 \u00b1%2 % (%3 \u00b1%4 %)")
                      .arg(fixed(ns, 1), fixed((*row).*c.spread, 0), fixed((*row).*c.reference, 1),
                           fixed((*row).*c.referenceSpread, 0)),
                  ns);
    }
}

// The load and the verdict rule are filled in from the quality code, so the prose follows when
// those change.
void writeRealTableNote(QXmlStreamWriter& xml) {
    writeText(
        xml, "p",
        QStringLiteral("Hash tables probes / ideal: mean probes per hit of a linear-probing table "
                       "at load %1, over an ideal hash's, on the worse of the low and the high "
                       "bits, which it names; the verdict reads it: %2; a cost, not a "
                       "significance. The real tables' columns: wall-clock ns per lookup that "
                       "hits or misses with the function as the hasher, in brackets with "
                       "absl::Hash, each the median of its rounds and, after \u00b1, their "
                       "spread in per cent of it.")
            .arg(shortest(quality::kCostLoad), QString::fromStdString(quality::costRule())));
}

// The functions in the order of the ranking (engine/ranking.h), with their
// places.
std::vector<engine::Ranked> rankOrder(const ReportData& data) {
    // Filled in the order of data.functions, one input per function. The index in each Ranked
    // result is therefore an index into data.functions, and both callers use it that way.
    std::vector<engine::RankInput> inputs;
    for (const FunctionReport& f : data.functions) {
        engine::RankInput in = engine::verdictInput(f.quality);
        // The speed is added here because the quality result, from which the rest of the input
        // comes, does not hold it.
        in.speed = f.wordSpeed;
        inputs.push_back(in);
    }
    return engine::rankPlaces(inputs);
}

// The answer the page is read for, above everything else: which function to
// use, and the rule the summary's rows follow.
void writeRecommendation(QXmlStreamWriter& xml, const ReportData& data) {
    // Needs at least one function, since the first ranked entry is read below. reportPage() calls
    // this in its branch for a non-empty list.
    const std::vector<engine::Ranked> ranked = rankOrder(data);
    std::vector<std::string> names;
    for (const engine::Ranked& r : ranked) {
        // Several functions can share the first place, and then the sentence names all of them.
        if (r.place == 1) {
            names.push_back(data.functions[r.index].name.toStdString());
        }
    }
    // The verdict and the note on seeds in the sentence are taken from the entry ranked first.
    const FunctionReport& best = data.functions[ranked.front().index];
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("recommendation"));
    xml.writeStartElement(QStringLiteral("strong"));
    xml.writeCharacters(QString::fromStdString(
        engine::recommendation(names, engine::worstVerdict(best.quality), true) +
        engine::acrossSeedsNote(&best.quality)));
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral(" The summary lists the functions in this ranking. ") +
                        QString::fromLatin1(engine::rankingRule()));
    xml.writeEndElement();
}

// A cost read on both sides shows the worse one, the one the verdict
// reads, and names it.
void writeCostCell(QXmlStreamWriter& xml, const quality::QualityTest& t,
                   const quality::QualityResult& q, const QString& verdict) {
    // A test without this function has a single cost and no side to name. The verdict serves
    // twice, as the cell's last word and as its CSS class.
    if (t.worseCost == nullptr) {
        const double cost = t.cost(q);
        writeCell(xml, fixed(cost, 2) + QLatin1Char(' ') + verdict, cost, verdict);
        return;
    }
    const quality::SidedCost worse = t.worseCost(q);
    // The side is named where the cost is a finite number. For NaN or an infinity there is no
    // worse side worth pointing to, so the cell holds the figure and the verdict.
    const QString side = std::isfinite(worse.cost)
                             ? QLatin1Char(' ') + QLatin1String(quality::sideName(worse.side))
                             : QString();
    writeCell(xml, fixed(worse.cost, 2) + side + QLatin1Char(' ') + verdict, worse.cost, verdict);
}

// A test's cell of the summary: its log2 p or cost and its verdict; "-"
// where it did not run.
void writeQualityCell(QXmlStreamWriter& xml, const FunctionReport& f,
                      const quality::QualityTest& t) {
    // Asked first, so that neither the verdict nor a figure is read from a test that did not run.
    // The NaN makes the sort treat the dash as text, not as a zero.
    if (!t.ranFor(f.quality)) {
        writeCell(xml, QStringLiteral("-"), std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const QString verdict = QLatin1String(quality::verdictName(t.verdict(f.quality)));
    // Tests without a p are judged by a cost, which has a format of its own.
    if (!t.hasP()) {
        writeCostCell(xml, t, f.quality, verdict);
        return;
    }
    // A value of -7.26 reads -7.3 and one of -153.4 reads -153; data-value keeps the unrounded
    // figure for sorting.
    const double log2p = t.log2p(f.quality);
    // Tenths where they are worth a glance; beyond 100 whole numbers.
    writeCell(xml, fixed(log2p, std::abs(log2p) < 100 ? 1 : 0) + QLatin1Char(' ') + verdict, log2p,
              verdict);
}

// Whether any function was judged across seeds (--seeds): the summary then
// has the tests that run only under it and a "Seeds" column.
bool anyAcrossSeeds(const ReportData& data) {
    // One seeded function is enough to switch the extra columns on for the whole table. The others
    // then show "no seed".
    for (const FunctionReport& f : data.functions) {
        if (f.quality.seeds) {
            return true;
        }
    }
    return false;
}

void writeSummary(QXmlStreamWriter& xml, const ReportData& data) {
    // Worked out once and used for the heading row and for every body row, since both have to
    // agree on which columns exist.
    const bool withSeeds = anyAcrossSeeds(data);
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("summary"));
    writeText(xml, "h2", QStringLiteral("Summary"));
    // A narrow window scrolls the table in its own box, not the page; the
    // rank and the function stay at the left, the headings at the top.
    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("wide scroll"));
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("summary-table"));
    xml.writeStartElement(QStringLiteral("thead"));
    xml.writeStartElement(QStringLiteral("tr"));
    // The rank is written in the function's cell, so that it stays beside
    // its function whichever column sorts the rows, and sticks with it.
    writeText(xml, "th", QStringLiteral("Rank, function"), QStringLiteral("function"));
    // Each function's figures have to come in the order and number of these headings, because the
    // body rows write them one after another without naming the column.
    for (const std::string& h : data.figureHeadings) {
        writeText(xml, "th", QString::fromStdString(h));
    }
    writeText(xml, "th", QStringLiteral("ns/word, median (95 % interval)"));
    writeText(xml, "th", QStringLiteral("Throughput, median of 5 rounds (MB/s)"));
    for (const quality::QualityTest& t : quality::kQualityTests) {
        // This condition has to stay the same as the one in the body loop below. If they differ,
        // every later column stands under a wrong heading.
        if (t.hasVerdict() && (withSeeds || !t.onlyWithSeeds())) {
            writeText(xml, "th", QLatin1String(t.pageColumn));
        }
    }
    if (withSeeds) {
        writeText(xml, "th", QStringLiteral("Seeds"));
    }
    writeRealTableHeadings(xml);
    xml.writeEndElement(); // tr
    xml.writeEndElement(); // thead
    xml.writeStartElement(QStringLiteral("tbody"));
    // Calls the same rankOrder() as the recommendation, so the row at the top belongs to the
    // function recommended above the table.
    for (const engine::Ranked& ranked : rankOrder(data)) {
        const FunctionReport& f = data.functions[ranked.index];
        xml.writeStartElement(QStringLiteral("tr"));
        xml.writeStartElement(QStringLiteral("th"));
        xml.writeAttribute(QStringLiteral("scope"), QStringLiteral("row"));
        xml.writeAttribute(QStringLiteral("data-value"), f.name);
        writeText(xml, "span", QString::number(ranked.place), QStringLiteral("rank"));
        xml.writeCharacters(QStringLiteral(" "));
        xml.writeStartElement(QStringLiteral("a"));
        // Points to the section that writeFunction() gives the same anchorOf() as its id.
        xml.writeAttribute(QStringLiteral("href"), QLatin1Char('#') + anchorOf(f));
        xml.writeCharacters(f.name);
        xml.writeEndElement();
        xml.writeEndElement();
        for (const Figure& figure : f.figures) {
            writeCell(xml, QString::fromStdString(figure.text), figure.value);
        }
        // The cell sorts by the median; the bounds of the interval are text alone.
        writeCell(xml,
                  QStringLiteral("%1 (%2 to %3)")
                      .arg(fixed(f.wordSpeed.medianNs, 2), fixed(f.wordSpeed.lowNs, 2),
                           fixed(f.wordSpeed.highNs, 2)),
                  f.wordSpeed.medianNs);
        writeCell(xml, throughputText(f), f.throughputMedianMBs);
        for (const quality::QualityTest& t : quality::kQualityTests) {
            if (t.hasVerdict() && (withSeeds || !t.onlyWithSeeds())) {
                writeQualityCell(xml, f, t);
            }
        }
        if (withSeeds) {
            // A function without a seed counts as 0 seeds. It shows "no seed" but sorts as the
            // number 0, below every seeded function.
            const std::size_t n = f.quality.seeds ? f.quality.seeds->count : 0;
            writeCell(xml, n > 0 ? QString::number(n) : QStringLiteral("no seed"),
                      static_cast<double>(n));
        }
        writeRealTableCells(xml, f);
        xml.writeEndElement(); // tr
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
    xml.writeEndElement(); // div
    writeText(
        xml, "p",
        QStringLiteral(
            "log2 p: the base-2 logarithm of the chance that an ideal hash "
            "looks at least this bad, scaled for the number of widths or cells "
            "tried; %1. ns/word: the ranking's speed, the median of interleaved rounds of each "
            "function's words loop over the file's distinct words with no clock "
            "read per word, and a 95 % interval of that median from the rounds' "
            "order statistics. Throughput: the words hashed in a batch with no clock "
            "read per word, the median of 5 rounds and, after \u00b1, the "
            "spread of the rounds in per cent of it; the window's timing "
            "figures hold a clock read per call. A click on a heading sorts the "
            "table.")
            .arg(QString::fromStdString(quality::verdictRule(quality::RuleTerms::Log2p))));
    writeRealTableNote(xml);
    xml.writeEndElement(); // section
}

// A table of `rows`, each row's cells as texts, under its column headings.
void writeTable(QXmlStreamWriter& xml, const QString& cssClass, const QStringList& headings,
                const std::vector<QStringList>& rows) {
    // Serves the tables of the function sections and the speed model. Their cells carry no
    // data-value, and the script works on the summary table alone, so these keep the order of
    // `rows`. Each row has to bring as many cells as there are headings.
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("class"), cssClass);
    xml.writeStartElement(QStringLiteral("thead"));
    xml.writeStartElement(QStringLiteral("tr"));
    for (const QString& h : headings) {
        writeText(xml, "th", h);
    }
    xml.writeEndElement(); // tr
    xml.writeEndElement(); // thead
    xml.writeStartElement(QStringLiteral("tbody"));
    for (const QStringList& row : rows) {
        xml.writeStartElement(QStringLiteral("tr"));
        for (const QString& cell : row) {
            writeText(xml, "td", cell);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
}

// The p of a row: 0 where it underflows a double, its log2 p still telling.
QString pText(double p) {
    return QString::fromStdString(text::significantText(p, 4, text::NonFinite::Unavailable));
}

// One test's rows, collapsed: a reader who wants the figure behind a
// verdict opens them, the others see the summary line alone.
void writeRowsDetails(QXmlStreamWriter& xml, const QString& summary, const QString& cssClass,
                      const QStringList& headings, const std::vector<QStringList>& rows) {
    // The browser opens and closes this element by itself, so the rows can be reached without the
    // script. The class goes on both the box and the table inside it.
    xml.writeStartElement(QStringLiteral("details"));
    xml.writeAttribute(QStringLiteral("class"), cssClass);
    writeText(xml, "summary", summary);
    writeTable(xml, cssClass, headings, rows);
    xml.writeEndElement(); // details
}

// The widths and bucket rows of the quality tests, as the text output
// lists them.
void writeRowTables(QXmlStreamWriter& xml, const FunctionReport& f) {
    const quality::QualityResult& q = f.quality;
    std::vector<QStringList> widths;
    for (const quality::WidthRow& r : q.widths.rows) {
        // Here the expected count is given with four significant digits, not fixed decimals: in
        // wide tables it can be tiny, and 0.000012 reads 1.2e-05 where two decimals would show
        // 0.00.
        widths.push_back({QLatin1String(quality::sideName(r.side)), QString::number(r.bits),
                          QString::number(r.observed), QString::number(r.expected, 'g', 4),
                          pText(r.p), fixed(r.log2p, 2)});
    }
    // The summary line repeats the test's scaled figure and verdict, so a reader learns the
    // outcome without opening the rows. arg() fills the lowest marker left: the first call takes
    // %1, the call with two strings %2 and %3.
    writeRowsDetails(
        xml,
        QStringLiteral("Truncated widths: %1 rows, tables at most a quarter full; scaled log2 p "
                       "%2, %3")
            .arg(q.widths.rows.size())
            .arg(fixed(q.widths.log2pScaled, 2),
                 QLatin1String(quality::verdictName(q.widths.verdict))),
        QStringLiteral("widths"),
        {QStringLiteral("Side"), QStringLiteral("Bits"), QStringLiteral("Colliding words"),
         QStringLiteral("Ideal hash"), QStringLiteral("p"), QStringLiteral("log2 p")},
        widths);
    std::vector<QStringList> buckets;
    for (const quality::BucketRow& r : q.buckets.rows) {
        // These cells follow the order of the headings passed to writeRowsDetails() below; a
        // column has to be added in both places.
        buckets.push_back({QLatin1String(quality::sideName(r.side)), QString::number(r.bits),
                           fixed(r.chi2, 1), QString::number(r.df), pText(r.p), fixed(r.log2p, 2),
                           QString::number(r.largest)});
    }
    writeRowsDetails(
        xml,
        QStringLiteral("Bucket rows: %1 rows, at least 5 words per bucket; scaled log2 p %2, %3")
            .arg(q.buckets.rows.size())
            .arg(fixed(q.buckets.log2pScaled, 2),
                 QLatin1String(quality::verdictName(q.buckets.verdict))),
        QStringLiteral("buckets"),
        {QStringLiteral("Side"), QStringLiteral("Bits"), QStringLiteral("Chi-squared"),
         QStringLiteral("df"), QStringLiteral("p"), QStringLiteral("log2 p"),
         QStringLiteral("Largest bucket")},
        buckets);
}

// What a lookup costs in tables indexed by this function's hash, whole:
// every probing row with its load reached, the chaining tables and the real
// tables, each figure beside an ideal hash's.
void writeLookupCost(QXmlStreamWriter& xml, const FunctionReport& f) {
    // Three tables that depend on separate results. Each is left out when it has no rows; for
    // probing a sentence takes its place, since a file with few words is an ordinary case.
    const quality::TableCost& c = f.quality.table;
    writeText(xml, "h3", QStringLiteral("Lookup cost"));
    if (c.probing.empty()) {
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
        xml.writeCharacters(QStringLiteral("No linear-probing table: fewer than %1 distinct words.")
                                .arg(static_cast<qulonglong>(quality::kMinProbingWords)));
        xml.writeEndElement();
    } else {
        std::vector<QStringList> rows;
        for (const quality::ProbingRow& r : c.probing) {
            // Sizes are printed as powers: 10 bits stand for 1024 slots and read 2^10. Each
            // measured figure is followed directly by the ideal hash's, which is why "Ideal hash"
            // occurs twice among the headings.
            rows.push_back({QLatin1String(quality::sideName(r.side)), shortest(r.target),
                            QStringLiteral("2^%1").arg(r.bits), QString::number(r.words),
                            fixed(r.load, 4), fixed(r.successful, 3),
                            fixed(r.expectedSuccessful, 3), fixed(r.unsuccessful, 3),
                            fixed(r.expectedUnsuccessful, 3), QString::number(r.longest),
                            QString::number(r.longestRun)});
        }
        writeTable(xml, QStringLiteral("lookup-probing"),
                   {QStringLiteral("Linear probing, side"), QStringLiteral("Target load"),
                    QStringLiteral("Slots"), QStringLiteral("Words (the first in the file)"),
                    QStringLiteral("Load reached"), QStringLiteral("Probes per hit"),
                    QStringLiteral("Ideal hash"), QStringLiteral("Probes per miss"),
                    QStringLiteral("Ideal hash"), QStringLiteral("Longest probe"),
                    QStringLiteral("Longest run")},
                   rows);
    }
    if (!c.chaining.empty()) {
        std::vector<QStringList> rows;
        for (const quality::ChainingRow& r : c.chaining) {
            // The shares of empty buckets are fractions and are printed as per cent: 0.3679 reads
            // 36.8.
            rows.push_back({QLatin1String(quality::sideName(r.side)),
                            QStringLiteral("2^%1").arg(r.bits), fixed(r.load, 4),
                            fixed(r.successful, 3), fixed(r.expectedSuccessful, 3),
                            QString::number(r.longest), fixed(100 * r.empty, 1),
                            fixed(100 * r.expectedEmpty, 1)});
        }
        writeTable(xml, QStringLiteral("lookup-chaining"),
                   {QStringLiteral("Separate chaining, side"), QStringLiteral("Buckets"),
                    QStringLiteral("Load"), QStringLiteral("Mean place in chain"),
                    QStringLiteral("Ideal hash"), QStringLiteral("Longest chain"),
                    QStringLiteral("Empty buckets (%)"), QStringLiteral("Ideal hash (%)")},
                   rows);
    }
    if (!f.realTables.empty()) {
        // The time with one decimal and its spread in whole per cent, used for all six timings of
        // a row.
        const auto spread = [](double ns, double percent) {
            return QStringLiteral("%1 \u00b1%2 %").arg(fixed(ns, 1), fixed(percent, 0));
        };
        std::vector<QStringList> rows;
        for (const quality::RealTableRow& r : f.realTables) {
            // The rounds cell holds the function's count and, in brackets, the reference's, as its
            // heading says. After it the function and the reference alternate for insert, hit and
            // miss.
            rows.push_back(
                {QString::fromStdString(r.table), QString::number(r.words),
                 QStringLiteral("%1 (%2)").arg(r.rounds).arg(r.referenceRounds),
                 spread(r.insertNs, r.insertSpread),
                 spread(r.referenceInsertNs, r.referenceInsertSpread), spread(r.hitNs, r.hitSpread),
                 spread(r.referenceHitNs, r.referenceHitSpread), spread(r.missNs, r.missSpread),
                 spread(r.referenceMissNs, r.referenceMissSpread)});
        }
        writeTable(xml, QStringLiteral("lookup-real"),
                   {QStringLiteral("Real table"), QStringLiteral("Words"),
                    QStringLiteral("Rounds (absl::Hash)"), QStringLiteral("Insert ns"),
                    QStringLiteral("absl::Hash"), QStringLiteral("Hit ns"),
                    QStringLiteral("absl::Hash"), QStringLiteral("Miss ns"),
                    QStringLiteral("absl::Hash")},
                   rows);
    }
    // Written whichever tables came out. At a load of 0.5 the formulas give (1 + 2)/2 = 1.5 probes
    // per hit and (1 + 4)/2 = 2.5 per miss. With 1000 distinct words and a target of 0.9, 2^10
    // slots need 922 words and 2^11 would need 1844, so the table has 2^10.
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
    xml.writeCharacters(
        QStringLiteral("Each probing row's table is the largest of 2^k slots the distinct words "
                       "fill to at least the target, holding the first ceil(target \u00d7 2^k) "
                       "distinct words in file order. A miss is counted from every slot; the "
                       "longest run is the most taken slots in a row. The ideal hash's figures "
                       "are Knuth's at the same load: (1 + 1/(1 \u2212 a))/2 per hit, "
                       "(1 + 1/(1 \u2212 a)\u00b2)/2 per miss. Real tables: wall-clock ns per "
                       "operation, the median of the rounds \u00b1 their spread."));
    xml.writeEndElement();
}

// The neighbouring words' figures: descriptive, no verdict.
void writeNeighbours(QXmlStreamWriter& xml, const FunctionReport& f) {
    const quality::ConsecutiveQuality& n = f.quality.consecutive;
    writeText(xml, "h3", QStringLiteral("Neighbouring words"));
    // Keeps the two counts of one pair of words together, so a large input change can be read
    // against the output change it caused.
    const auto pair = [](const quality::ConsecutivePair& p) {
        return QStringLiteral("%1 bits in, %2 bits out").arg(p.input).arg(p.output);
    };
    // The ideal of 16 is half of the 32 output bits, the number in which two unrelated hash values
    // differ on average.
    writeTable(xml, QStringLiteral("neighbours"),
               {QStringLiteral("Average input change (bits per word)"),
                QStringLiteral("Average output change (bits per hash, ideal 16)"),
                QStringLiteral("Largest input change"), QStringLiteral("Smallest input change")},
               {{fixed(n.averageInputBits, 2), fixed(n.averageOutputBits, 2), pair(n.largestInput),
                 pair(n.smallestInput)}});
}

// What the figures mean, for a reader choosing a function for a table.
void writeReading(QXmlStreamWriter& xml) {
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("reading"));
    writeText(xml, "h2", QStringLiteral("Reading the figures"));
    xml.writeStartElement(QStringLiteral("dl"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("reading"));
    // The terms appear in the order in which readingGuide() gives them.
    for (const ReadingTerm& t : readingGuide()) {
        writeText(xml, "dt", QLatin1String(t.term));
        writeText(xml, "dd", QString::fromStdString(t.text));
    }
    xml.writeEndElement(); // dl
    xml.writeEndElement(); // section
}

void writeGroups(QXmlStreamWriter& xml, const FunctionReport& f) {
    writeText(xml, "h3", QStringLiteral("Words behind the worst collisions"));
    const auto& groups = f.quality.collisions.groups;
    // No group means that no two distinct words collided, which is worth a sentence; an empty list
    // would look like a missing result.
    if (groups.empty()) {
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
        xml.writeCharacters(QStringLiteral("No two distinct words share a hash value."));
        xml.writeEndElement();
        return;
    }
    // The first words of each group and its size: a weak function can put
    // thousands of words behind one value.
    constexpr std::size_t kShown = 20;
    xml.writeStartElement(QStringLiteral("ol"));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const quality::CollisionGroup& group = groups[g];
        xml.writeStartElement(QStringLiteral("li"));
        // groupValues runs parallel to the groups by index. A group beyond its end is listed
        // without its hash value, and nothing is read past the vector.
        if (!group.words.empty() && g < f.groupValues.size()) {
            xml.writeCharacters(QStringLiteral("hash %1: ").arg(f.groupValues[g]));
        }
        const std::size_t shown = std::min(kShown, group.words.size());
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) {
                xml.writeCharacters(QStringLiteral(", "));
            }
            xml.writeStartElement(QStringLiteral("code"));
            // Words come from the file and may hold any bytes, so they are written with their
            // escapes marked, like the file name.
            writeBytes(xml, group.words[i]);
            xml.writeEndElement();
        }
        // Compared with the group's full size, not with the length of its word list, which may
        // itself be shortened. A group of 5000 words with 20 shown ends in an ellipsis and (5000
        // words); a group of 2 shown in full ends in (2 words).
        const bool cut = group.size > static_cast<std::int64_t>(shown);
        xml.writeCharacters(QStringLiteral("%1(%2 words)")
                                .arg(cut ? QStringLiteral(", \u2026 ") : QStringLiteral(" "))
                                .arg(group.size));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // The list may hold fewer groups than were found. The note then gives both numbers, for
    // example the largest 10 of 37.
    if (f.quality.collisions.groupsTotal > static_cast<std::int64_t>(groups.size())) {
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
        xml.writeCharacters(QStringLiteral("The largest %1 of %2 groups.")
                                .arg(groups.size())
                                .arg(f.quality.collisions.groupsTotal));
        xml.writeEndElement();
    }
}

// f's charts (functionCharts()), each compacted by `compactions` with ids of
// its own in the page.
std::vector<const QByteArray*>
compactedCharts(const FunctionReport& f, std::vector<QByteArray> charts, Compactions& compactions) {
    // The pointers keep the order of drawing, which is the order on the page. They refer to slots
    // of `compactions`, so they are valid as long as that object lives, and their bytes once its
    // wait() has returned.
    std::vector<const QByteArray*> compacted;
    for (std::size_t i = 0; i < charts.size(); ++i) {
        // Ids count for the whole page, so two charts with the same id would have references in
        // one resolve to the other. The second chart of the function with code 7 gets the prefix
        // function-7-chart-1-.
        compacted.push_back(&compactions.compact(
            std::move(charts[i]), QStringLiteral("%1-chart-%2-").arg(anchorOf(f)).arg(i)));
    }
    return compacted;
}

// A seeded function under --seeds: each test's verdict across the seeds,
// with the seed that gave its worst figure (for --seed), and its seed
// independence.
void writeAcrossSeeds(QXmlStreamWriter& xml, const FunctionReport& f) {
    const quality::QualityResult& q = f.quality;
    // Functions that were not judged across seeds get neither heading nor table, so
    // writeFunction() can call this for each function.
    if (!q.seeds) {
        return;
    }
    writeText(xml, "h3", QStringLiteral("Across %1 seeds").arg(q.seeds->count));
    writeText(xml, "p",
              QStringLiteral("The figures above are those of the first seed, %1; the others "
                             "follow from it by SplitMix64. Each verdict is the one across the "
                             "seeds.")
                  .arg(QString::fromStdString(text::seedText(q.seeds->base))));
    std::vector<QStringList> rows;
    for (const quality::SeedTestSummary& t : q.seeds->tests) {
        // The column for the worst figure holds a log2 p for most tests and a ratio of probes for
        // the tables, as its heading says, so its values cannot be compared from row to row.
        rows.push_back({QString::fromStdString(t.key),
                        QLatin1String(quality::verdictName(t.verdict)),
                        QString::number(t.failedSeeds), QString::number(t.warnedSeeds),
                        fixed(t.worst, 2), QString::fromStdString(text::seedText(t.worstSeed))});
    }
    // This test is not in the list above because it compares the seeds with one another. It has no
    // count of failed seeds and no worst seed, hence the dashes.
    if (q.seedIndependence) {
        const quality::SeedIndependence& s = *q.seedIndependence;
        rows.push_back({QStringLiteral("seed_independence"),
                        QLatin1String(quality::verdictName(s.verdict)), QStringLiteral("-"),
                        QStringLiteral("-"), fixed(s.log2pScaled, 2), QStringLiteral("-")});
    }
    writeTable(xml, QStringLiteral("seeds"),
               {QStringLiteral("Test"), QStringLiteral("Verdict across seeds"),
                QStringLiteral("Failed seeds"), QStringLiteral("Warned seeds"),
                QStringLiteral("Worst scaled log2 p (tables: largest probes / ideal)"),
                QStringLiteral("Worst seed")},
               rows);
    if (q.seedIndependence) {
        const quality::SeedIndependence& s = *q.seedIndependence;
        // Nine markers filled by one call each, the lowest number first, so the order of the calls
        // is the order of the sentence. Inserting a value means renumbering the markers after it.
        writeText(xml, "p",
                  QStringLiteral("Seed independence on %1 evenly spaced distinct words under the "
                                 "%2 seeds: %3 hashes of one word shared across seeds (ideal %4), "
                                 "output bit %5 the least balanced across seeds (scaled log2 p "
                                 "%6), and each of the %7 seed bits flipped: %8 output bits "
                                 "change (ideal 16), worst cell scaled log2 p %9.")
                      .arg(s.words)
                      .arg(s.seeds)
                      .arg(s.collisions)
                      .arg(fixed(s.expectedCollisions, 4))
                      .arg(s.worstBit)
                      .arg(fixed(s.bitLog2pScaled, 2))
                      .arg(s.seedBits)
                      .arg(fixed(s.outputBitsPerFlip, 2))
                      .arg(fixed(s.flipLog2pScaled, 2)));
    }
}

void writeFunction(QXmlStreamWriter& xml, const FunctionReport& f,
                   const std::vector<const QByteArray*>& charts, ChartPlaces& places) {
    const quality::QualityResult& q = f.quality;
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("function"));
    // The target of the function's link in the summary.
    xml.writeAttribute(QStringLiteral("id"), anchorOf(f));
    // A function without an origin is identified by its code, the others by their origin.
    // anchorOf() makes the same distinction.
    writeText(xml, "h2",
              f.origin.isEmpty() ? QStringLiteral("%1 (code %2)").arg(f.name).arg(f.code)
                                 : QStringLiteral("%1 (%2)").arg(f.name, f.origin));
    // The figures of the section are about 32 bits, so a wider result, of 64 bits for example, is
    // announced as cut before the first of them.
    if (f.bits > 32) {
        writeText(xml, "p",
                  QStringLiteral("Its %1-bit result is cut to its low 32 bits.").arg(f.bits));
    }
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
    // 1000 distinct words with 997 distinct hashes count as 3 colliding words. The mean bias is a
    // fraction and is multiplied by 100 for the per cent sign.
    xml.writeCharacters(
        QStringLiteral("%1 distinct words: %2 colliding words over 32 bits (the distinct words "
                       "less their distinct hashes) where an ideal hash gives %3; avalanche over "
                       "%4 words, mean bias %5 %, %6 output bits change per input bit flipped "
                       "(ideal 16).")
            .arg(q.distinctWords)
            .arg(q.collisions.observed)
            .arg(fixed(q.collisions.expected, 3))
            .arg(q.avalanche.words)
            .arg(fixed(100.0 * q.avalanche.meanBias, 2))
            .arg(fixed(q.avalanche.outputBitsPerFlip, 2)));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("charts"));
    for (const QByteArray* chart : charts) {
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("chart"));
        // Writes a numbered marker, not the chart: its compaction may still be running on another
        // core at this point.
        places.put(xml, *chart);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // charts
    writeLookupCost(xml, f);
    writeGroups(xml, f);
    writeRowTables(xml, f);
    writeNeighbours(xml, f);
    writeAcrossSeeds(xml, f);
    xml.writeEndElement(); // section
}

// Each function's a + b * bytes from the speed by key length, and beside
// the ranking's measured ns per word the model's for this file's lengths.
void writeSpeedModel(QXmlStreamWriter& xml, const ReportData& data) {
    // Reads data.speed without a check; writeSpeed() is its caller, and that runs when the speed
    // was measured.
    writeText(xml, "h3", QStringLiteral("Speed as a + b \u00b7 bytes"));
    std::vector<QStringList> rows;
    for (const FunctionSpeed& s : data.speed->functions) {
        const SpeedModel model = speedModel(s);
        // Stays so for a function that was timed by key length but has no report on this page, so
        // its model is still listed.
        QString measured = QStringLiteral("n/a");
        QString predicted = QStringLiteral("n/a");
        for (const FunctionReport& f : data.functions) {
            // The two lists are joined by name, as they need not have the same order or length.
            if (f.name.toStdString() != s.name) {
                continue;
            }
            // Parallel vectors: the word count at an index belongs to the length at the same
            // index.
            std::vector<std::size_t> lengths;
            std::vector<std::size_t> counts;
            for (const LengthTime& l : f.lengths) {
                lengths.push_back(l.length);
                counts.push_back(l.words);
            }
            measured = fixed(f.wordSpeed.medianNs, 2);
            // A mean weighted by words, as the note under the table says. With 2 ns plus 0.1 ns
            // per byte, three words of 10 bytes cost 3 ns each and one of 30 bytes costs 5 ns, so
            // the model gives (9 + 5)/4 = 3.5 ns per word.
            predicted = fixed(model.predictNsPerWord(lengths, counts), 2);
        }
        rows.push_back({QString::fromStdString(s.name), fixed(model.shortKeys.aNs, 2),
                        fixed(model.shortKeys.bNsPerByte, 4), fixed(model.longKeys.aNs, 2),
                        fixed(model.longKeys.bNsPerByte, 4), measured, predicted});
    }
    writeTable(xml, QStringLiteral("model"),
               {QStringLiteral("Function"), QStringLiteral("a ns (1-64)"),
                QStringLiteral("b ns/byte (1-64)"), QStringLiteral("a ns (256-65536)"),
                QStringLiteral("b ns/byte (256-65536)"), QStringLiteral("ns/word measured"),
                QStringLiteral("ns/word by the model")},
               rows);
    writeText(xml, "p",
              QStringLiteral("Least squares of the throughput's ns per hash over keys of 1 to 64 "
                             "bytes and of 256 to 65536. The model's ns per word weighs each "
                             "length of this file by its words. The measured figure differs: "
                             "mixed lengths defeat the branch predictor, one length does not."));
}

// The speed by key length: one chart per kind, all functions in each.
void writeSpeed(QXmlStreamWriter& xml, const ReportData& data, Compactions& compactions,
                ChartPlaces& places) {
    // Dereferences an optional; reportPage() checks it before the call.
    const KeySpeedResult& speed = *data.speed;
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("speed"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("speed"));
    writeText(xml, "h2", QStringLiteral("Speed by key length"));
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
    // The budget is converted to milliseconds in double, so a fraction survives: 2500 microseconds
    // read 2.5.
    xml.writeCharacters(
        QStringLiteral("Keys generated in memory, %1 lengths. Wall-clock nanoseconds per hash, "
                       "not processor cycles: the fastest of several runs within %2 ms per "
                       "function and length, less the same loop around a call that reads no "
                       "byte. Throughput hashes independent keys back to back; latency starts "
                       "each key at an offset that depends on the previous hash. Figures below "
                       "0.1 ns, the noise of subtracting the loop's cost, are not drawn.")
            .arg(speed.lengths.size())
            .arg(fixed(std::chrono::duration<double, std::milli>(speed.budget).count(), 1)));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("charts"));
    // Throughput comes first, then latency. Each chart is drawn here on the calling thread, before
    // compact() hands its bytes to a worker.
    for (const bool latency : {false, true}) {
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("chart"));
        places.put(xml, compactions.compact(keySpeedChart(speed, latency),
                                            latency ? QStringLiteral("speed-latency-")
                                                    : QStringLiteral("speed-throughput-")));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // charts
    writeSpeedModel(xml, data);
    xml.writeEndElement(); // section
}

// Appends the character at i when it is shown as it is, as every output of
// the program shows it (text::shownAsIs).
bool appendUtf8(std::string& out, std::string_view s, std::size_t& i) {
    // Needs i inside s, which both callers check. When the character has to be escaped, neither
    // `out` nor `i` has changed, so the caller can treat the byte at i in its own way.
    const text::Utf8Char c = text::decodeUtf8(s, i);
    if (!text::shownAsIs(c)) {
        return false;
    }
    // Copies the whole character, which may be several bytes, and moves i past all of them, so a
    // character is not split between segments.
    out.append(s.substr(i, c.length));
    i += c.length;
    return true;
}

} // namespace

// Draws with Qt and therefore belongs on the GUI thread. The number of charts varies with the
// tests that ran: the distribution comes first, then the quality charts, then the one for speed.
std::vector<QByteArray> functionCharts(const FunctionReport& f) {
    std::vector<QByteArray> charts = {distributionChart(f.bins, f.hashed)};
    // The outer loop goes over the tests, so the charts follow the order of that table whatever
    // the order of kQualityCharts is.
    for (const quality::QualityTest& t : quality::kQualityTests) {
        for (const QualityChart& c : kQualityCharts) {
            // Asking ranFor() first keeps a chart from reading a result that is not there.
            if (std::string_view(c.key) == t.key && t.ranFor(f.quality)) {
                charts.push_back(c.chart(f));
            }
        }
    }
    // The summary's throughput, the median round, so that the two agree.
    charts.push_back(f.speedByLength.empty()
                         ? timeChart(f.lengths, f.throughputMedianMBs, f.clockPairNs)
                         : lengthSpeedChart(f.speedByLength, f.speedTopNs, f.throughputMedianMBs));
    return charts;
}

std::vector<std::string> wordSegments(std::string_view bytes) {
    // Starts with one empty plain segment, so plain text has the even indexes and escaped text the
    // odd ones. An odd number of segments means that the last is plain. If a and b are shown as
    // they are and the bytes FF and FE are not, then a, FF, FE, b give three segments: a, the two
    // escapes together, b.
    std::vector<std::string> segments(1);
    // No increment here: appendUtf8() moves i by a whole character and the escape path below by
    // one byte, so each pass makes progress.
    for (std::size_t i = 0; i < bytes.size();) {
        // Taken anew in each pass, because adding a segment can move the strings and leave an
        // older reference dangling.
        std::string& text = segments.back();
        if (segments.size() % 2 == 1 && appendUtf8(text, bytes, i)) {
            continue;
        }
        // Opens an escaped segment when the last is plain. A run of escaped bytes stays in the one
        // already open.
        if (segments.size() % 2 == 1) {
            segments.emplace_back();
        }
        // Unsigned, so that bytes from 128 up keep their value where char is signed.
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A backslash that arrives here is doubled, so that in the output it can be told from one
        // that begins an escape.
        if (b == '\\') {
            segments.back() += "\\\\";
        } else {
            text::appendEscapedByte(segments.back(), b);
        }
        ++i;
        // Back to plain text when the next byte starts a character shown as is.
        std::string probe;
        // A copy of the position: the test must not consume the character, which the next pass
        // decodes again and appends to the new segment.
        std::size_t j = i;
        // The check of the length keeps the decoder inside the input. It also means that bytes
        // ending in an escape leave no empty plain segment behind.
        if (i < bytes.size() && appendUtf8(probe, bytes, j)) {
            segments.emplace_back();
        }
    }
    return segments;
}

// What ChartsAhead keeps between add() and the page. One of the two lists is filled, as `when`
// decides: `charts` points into the compactions of this same object, so the two live and die
// together, while `drawn` owns its documents.
struct ChartsAhead::Documents {
    Documents(std::size_t workers, Compaction when) : compactions(workers), when(when) {}
    Compactions compactions;
    Compaction when;
    std::vector<std::vector<const QByteArray*>> charts; // by function, compacted as drawn
    std::vector<std::vector<QByteArray>> drawn;         // by function, for the page to compact
};

namespace {

// The cores left beside the engine's timed loop, its two side cores and the
// drawing thread; one at least, where there is a worker at all.
std::size_t coresLeftBesideTheRun() {
    // With 16 threads 12 are left, with 5 just one. From 2 to 4 threads there is still one worker,
    // which then shares a core with the run, and with a single thread there is none.
    const std::size_t threads = everyCoreThreads();
    return threads > 4 ? threads - 4 : std::min<std::size_t>(1, threads - 1);
}

} // namespace

// Under WithThePage no task is started here, as add() just keeps the drawings, so that case gets
// no workers.
ChartsAhead::ChartsAhead(Compaction when)
    : documents_(std::make_unique<Documents>(
          when == Compaction::AsDrawn ? coresLeftBesideTheRun() : 0, when)) {}

// Defined here, where Documents is a complete type, as the unique_ptr needs in order to delete it.
// Destroying it cancels and waits for compactions still running.
ChartsAhead::~ChartsAhead() = default;

// To be called once per function in the order of ReportData::functions, since reportPage() takes
// the charts by index. It draws on the calling thread, so the thread rule of functionCharts()
// applies.
void ChartsAhead::add(const FunctionReport& f) {
    // Nothing but drawing happens in this mode; the compaction is left to reportPage(), so no
    // other core is used during the run.
    if (documents_->when == Compaction::WithThePage) {
        documents_->drawn.push_back(functionCharts(f));
        return;
    }
    // The compaction starts at once on a worker. add() does not wait for it and returns as soon as
    // the charts are drawn.
    documents_->charts.push_back(compactedCharts(f, functionCharts(f), documents_->compactions));
}

// Counts the list that the mode fills; the other stays empty.
std::size_t ChartsAhead::functions() const {
    return documents_->when == Compaction::WithThePage ? documents_->drawn.size()
                                                       : documents_->charts.size();
}

QByteArray reportPage(const ReportData& data, ChartsAhead* ahead) {
    // Compares the counts, which keeps the access by index below inside its vectors. The order of
    // the functions is not checked and remains the caller's duty.
    if (ahead != nullptr && ahead->functions() != data.functions.size()) {
        throw std::invalid_argument("charts drawn ahead for another list of functions");
    }
    QByteArray page;
    // The charts not drawn ahead: every core is free for them.
    Compactions compactions(everyCoreThreads() - 1);
    // Collects the places of all charts on the page, whichever Compactions object holds their
    // bytes.
    ChartPlaces places;
    QXmlStreamWriter xml(&page);
    xml.setAutoFormatting(false);
    // Leaves the head open, so the title and the style sheet go into it and the end element after
    // them closes it.
    startPage(xml);
    xml.writeStartElement(QStringLiteral("title"));
    xml.writeCharacters(QStringLiteral("Hash report: "));
    // Without marks, since a title can hold no elements.
    writeBytes(xml, nameBytes(data.file.name), false);
    xml.writeEndElement();
    writeText(xml, "style", QLatin1String(kStyle));
    xml.writeEndElement(); // head
    xml.writeStartElement(QStringLiteral("body"));
    writeHeader(xml, data.file);
    // Ranking needs at least one function, so an empty list gets a sentence in place of the
    // recommendation, the summary and the sections.
    if (data.functions.empty()) {
        writeText(xml, "p", QStringLiteral("No word to hash: the file holds no non-empty line."));
    } else {
        writeRecommendation(xml, data);
        writeSummary(xml, data);
        writeReading(xml);
        for (std::size_t i = 0; i < data.functions.size(); ++i) {
            const FunctionReport& f = data.functions[i];
            const ChartsAhead::Documents* drawn =
                ahead != nullptr ? ahead->documents_.get() : nullptr;
            // The charts come from one of three places: drawn and compacted now, drawn ahead and
            // compacted now, or both done ahead. In the second case the list is copied, so `ahead`
            // keeps its drawings; in the third the pointers lead into the compactions of `ahead`.
            writeFunction(xml, f,
                          drawn == nullptr ? compactedCharts(f, functionCharts(f), compactions)
                          : drawn->when == ChartsAhead::Compaction::WithThePage
                              ? compactedCharts(f, drawn->drawn[i], compactions)
                              : drawn->charts[i],
                          places);
        }
    }
    // Outside the branch above, so the speed section appears even when the file had no word to
    // hash.
    if (data.speed) {
        writeSpeed(xml, data, compactions, places);
    }
    // Placed at the end of the body, so the summary table exists when the script looks for it. On
    // a page without that table the script returns at once.
    writeText(xml, "script", QLatin1String(kScript));
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    // The page's text is complete here, but the slots may not be. splice() reads their sizes and
    // bytes, so both groups have to finish first. An exception from a compaction leaves through
    // here, and no page is returned.
    compactions.wait();
    if (ahead != nullptr) {
        // The charts drawn ahead belong to another group, which the wait above does not cover.
        ahead->documents_->compactions.wait();
    }
    return places.splice(page);
}

} // namespace hashdemo::report

namespace hashdemo::report {

// Points to a constant of static storage, so the caller neither frees it nor needs to copy it.
const char* pageStyle() {
    return kStyle;
}

// Writes the start of a page up to the character set and returns with html and head still open.
// The caller adds what belongs in the head and then closes both.
void startPage(QXmlStreamWriter& xml) {
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    // The namespace lets an XML parser take the page for XHTML; an HTML parser reads the same
    // bytes as ordinary HTML.
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/1999/xhtml"));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("en"));
    xml.writeStartElement(QStringLiteral("head"));
    // An empty element takes the attribute written next and needs no end element, so the caller's
    // first end element closes the head.
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
}

} // namespace hashdemo::report
