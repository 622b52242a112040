#include "report/page.h"

#include "engine/ranking.h"
#include "engine/utf8_text.h"
#include "quality/test_table.h"
#include "report/charts.h"
#include "report/svg_compact.h"

#include <QXmlStreamWriter>

#include <charconv>
#include <chrono>
#include <cmath>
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

QString shortest(double v) {
    if (!std::isfinite(v)) {
        return std::isnan(v) ? QStringLiteral("nan")
               : v < 0       ? QStringLiteral("-inf")
                             : QStringLiteral("inf");
    }
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return QString::fromLatin1(buf, static_cast<int>(end - buf));
}

QString fixed(double v, int decimals) {
    if (!std::isfinite(v)) {
        return std::isnan(v) ? QStringLiteral("n/a") : shortest(v);
    }
    return QString::number(v, 'f', decimals);
}

// Untrusted bytes (words, the file name) as text, escaped bytes marked up
// unless `markup` is off (a title holds text only).
void writeBytes(QXmlStreamWriter& xml, std::string_view bytes, bool markup = true) {
    const std::vector<std::string> segments = wordSegments(bytes);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].empty()) {
            continue;
        }
        const QString text = QString::fromStdString(segments[i]);
        if (i % 2 == 0 || !markup) {
            xml.writeCharacters(text);
        } else {
            xml.writeStartElement(QStringLiteral("span"));
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("byte"));
            xml.writeCharacters(text);
            xml.writeEndElement();
        }
    }
}

void writeText(QXmlStreamWriter& xml, const char* element, const QString& text) {
    xml.writeTextElement(QLatin1String(element), text);
}

// The charts of the quality tests that have one, by the key of the test's
// row in quality::kQualityTests. They follow the distribution chart in the
// order of that table.
struct QualityChart {
    const char* key;
    QByteArray (*chart)(const FunctionReport& f);
};

constexpr std::array kQualityCharts = {
    QualityChart{"widths", [](const FunctionReport& f) { return widthChart(f.quality.widths); }},
    QualityChart{"buckets",
                 [](const FunctionReport& f) {
                     return bucketChart(f.quality.buckets, worstBucketRow(f.quality.buckets),
                                        f.drawnBucketLoads, f.quality.distinctWords);
                 }},
    QualityChart{"avalanche",
                 [](const FunctionReport& f) { return avalancheChart(f.quality.avalanche); }},
};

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

QString anchorOf(const FunctionReport& f) {
    return QStringLiteral("function-%1").arg(f.code);
}

void writeHeader(QXmlStreamWriter& xml, const FileFacts& file) {
    xml.writeStartElement(QStringLiteral("header"));
    xml.writeStartElement(QStringLiteral("h1"));
    xml.writeCharacters(QStringLiteral("Hash functions on "));
    writeBytes(xml, file.name.toStdString());
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("dl"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("facts"));
    const auto fact = [&](const char* term, const QString& value) {
        writeText(xml, "dt", QLatin1String(term));
        writeText(xml, "dd", value);
    };
    writeText(xml, "dt", QStringLiteral("File"));
    xml.writeStartElement(QStringLiteral("dd"));
    writeBytes(xml, file.name.toStdString());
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

void writeCell(QXmlStreamWriter& xml, const QString& text, double value,
               const QString& cssClass = {}) {
    xml.writeStartElement(QStringLiteral("td"));
    if (!cssClass.isEmpty()) {
        xml.writeAttribute(QStringLiteral("class"), cssClass);
    }
    xml.writeAttribute(QStringLiteral("data-value"), shortest(value));
    xml.writeCharacters(text);
    xml.writeEndElement();
}

// The functions' indices in the order of the ranking (engine/ranking.h).
std::vector<std::size_t> rankOrder(const ReportData& data) {
    std::vector<engine::RankInput> inputs;
    for (const FunctionReport& f : data.functions) {
        inputs.push_back({engine::worstVerdict(f.quality), f.meanNsPerWord});
    }
    return engine::rankOrder(inputs);
}

// The answer the page is read for, above everything else: which function to
// use, and the rule the summary's rows follow.
void writeRecommendation(QXmlStreamWriter& xml, const ReportData& data) {
    const FunctionReport& best = data.functions[rankOrder(data).front()];
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("recommendation"));
    xml.writeStartElement(QStringLiteral("strong"));
    xml.writeCharacters(QString::fromStdString(
        engine::recommendation(best.name.toStdString(), engine::worstVerdict(best.quality))));
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral(" The summary lists the functions in this ranking. ") +
                        QString::fromLatin1(engine::rankingRule()));
    xml.writeEndElement();
}

void writeSummary(QXmlStreamWriter& xml, const ReportData& data) {
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("summary"));
    writeText(xml, "h2", QStringLiteral("Summary"));
    // A narrow window scrolls the table, not the page.
    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("wide"));
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("summary-table"));
    xml.writeStartElement(QStringLiteral("thead"));
    xml.writeStartElement(QStringLiteral("tr"));
    writeText(xml, "th", QStringLiteral("Function"));
    for (const std::string& h : data.figureHeadings) {
        writeText(xml, "th", QString::fromStdString(h));
    }
    writeText(xml, "th", QStringLiteral("Throughput (MB/s)"));
    for (const quality::QualityTest& t : quality::kQualityTests) {
        if (t.hasVerdict()) {
            writeText(xml, "th", QLatin1String(t.pageColumn));
        }
    }
    xml.writeEndElement(); // tr
    xml.writeEndElement(); // thead
    xml.writeStartElement(QStringLiteral("tbody"));
    for (const std::size_t rank : rankOrder(data)) {
        const FunctionReport& f = data.functions[rank];
        xml.writeStartElement(QStringLiteral("tr"));
        xml.writeStartElement(QStringLiteral("th"));
        xml.writeAttribute(QStringLiteral("scope"), QStringLiteral("row"));
        xml.writeAttribute(QStringLiteral("data-value"), f.name);
        xml.writeStartElement(QStringLiteral("a"));
        xml.writeAttribute(QStringLiteral("href"), QLatin1Char('#') + anchorOf(f));
        xml.writeCharacters(f.name);
        xml.writeEndElement();
        xml.writeEndElement();
        for (const Figure& figure : f.figures) {
            writeCell(xml, QString::fromStdString(figure.text), figure.value);
        }
        writeCell(xml, fixed(f.throughputMBs, 1), f.throughputMBs);
        for (const quality::QualityTest& t : quality::kQualityTests) {
            if (!t.hasVerdict()) {
                continue;
            }
            const double log2p = t.log2p(f.quality);
            const QString verdict = QLatin1String(quality::verdictName(t.verdict(f.quality)));
            // Tenths where they are worth a glance; beyond 100 whole numbers.
            writeCell(xml, fixed(log2p, std::abs(log2p) < 100 ? 1 : 0) + QLatin1Char(' ') + verdict,
                      log2p, verdict);
        }
        xml.writeEndElement(); // tr
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
    xml.writeEndElement(); // div
    writeText(xml, "p",
              QStringLiteral("log2 p: the base-2 logarithm of the chance that an ideal hash "
                             "looks at least this bad, scaled for the number of widths or cells "
                             "tried; %1. A click on a heading sorts the table.")
                  .arg(QString::fromStdString(quality::verdictRule(quality::RuleTerms::Log2p))));
    xml.writeEndElement(); // section
}

void writeGroups(QXmlStreamWriter& xml, const FunctionReport& f) {
    writeText(xml, "h3", QStringLiteral("Words behind the worst collisions"));
    const auto& groups = f.quality.collisions.groups;
    if (groups.empty()) {
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
        xml.writeCharacters(QStringLiteral("No two distinct words share a hash value."));
        xml.writeEndElement();
        return;
    }
    xml.writeStartElement(QStringLiteral("ol"));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<std::string>& group = groups[g];
        xml.writeStartElement(QStringLiteral("li"));
        if (!group.empty() && g < f.groupValues.size()) {
            xml.writeCharacters(QStringLiteral("hash %1: ").arg(f.groupValues[g]));
        }
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0) {
                xml.writeCharacters(QStringLiteral(", "));
            }
            xml.writeStartElement(QStringLiteral("code"));
            writeBytes(xml, group[i]);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void writeFunction(QXmlStreamWriter& xml, const FunctionReport& f) {
    const quality::QualityResult& q = f.quality;
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("function"));
    xml.writeAttribute(QStringLiteral("id"), anchorOf(f));
    writeText(xml, "h2", QStringLiteral("%1 (code %2)").arg(f.name).arg(f.code));
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
    xml.writeCharacters(
        QStringLiteral("%1 distinct words: %2 collisions over 32 bits where an ideal hash gives "
                       "%3; avalanche over %4 words, mean bias %5 %, %6 output bits change per "
                       "input bit flipped (ideal 16).")
            .arg(q.distinctWords)
            .arg(q.collisions.observed)
            .arg(fixed(q.collisions.expected, 3))
            .arg(q.avalanche.words)
            .arg(fixed(100.0 * q.avalanche.meanBias, 2))
            .arg(fixed(q.avalanche.outputBitsPerFlip, 2)));
    xml.writeEndElement();

    std::vector<QByteArray> charts = {distributionChart(f.bins, f.hashed)};
    for (const quality::QualityTest& t : quality::kQualityTests) {
        for (const QualityChart& c : kQualityCharts) {
            if (std::string_view(c.key) == t.key) {
                charts.push_back(c.chart(f));
            }
        }
    }
    charts.push_back(timeChart(f.lengths, f.throughputMBs, f.clockPairNs));
    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("charts"));
    for (const QByteArray& svg : charts) {
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("chart"));
        writeCompactSvg(xml, svg);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // charts
    writeGroups(xml, f);
    xml.writeEndElement(); // section
}

// The speed by key length: one chart per kind, all functions in each.
void writeSpeed(QXmlStreamWriter& xml, const KeySpeedResult& speed) {
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("speed"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("speed"));
    writeText(xml, "h2", QStringLiteral("Speed by key length"));
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("note"));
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
    for (const bool latency : {false, true}) {
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("chart"));
        writeCompactSvg(xml, keySpeedChart(speed, latency));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // charts
    xml.writeEndElement(); // section
}

bool appendUtf8(std::string& out, std::string_view s, std::size_t& i) {
    const text::Utf8Char c = text::decodeUtf8(s, i);
    const std::uint32_t cp = c.point;
    // Controls, C1 controls, direction overrides and non-characters are
    // shown as bytes: they would be invisible, reorder the text around them
    // or make the document ill-formed.
    const bool shown = c.length > 0 && cp >= 0x20 && cp != 0x7f && !(cp >= 0x80 && cp <= 0x9f) &&
                       !(cp >= 0x202a && cp <= 0x202e) && !(cp >= 0x2066 && cp <= 0x2069) &&
                       !(cp >= 0xfdd0 && cp <= 0xfdef) && (cp & 0xfffeu) != 0xfffeu && cp != '\\';
    if (!shown) {
        return false;
    }
    out.append(s.substr(i, c.length));
    i += c.length;
    return true;
}

} // namespace

std::vector<std::string> wordSegments(std::string_view bytes) {
    std::vector<std::string> segments(1);
    for (std::size_t i = 0; i < bytes.size();) {
        std::string& text = segments.back();
        if (segments.size() % 2 == 1 && appendUtf8(text, bytes, i)) {
            continue;
        }
        if (segments.size() % 2 == 1) {
            segments.emplace_back();
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\\') {
            segments.back() += "\\\\";
        } else {
            text::appendEscapedByte(segments.back(), b, text::HexCase::Upper);
        }
        ++i;
        // Back to plain text when the next byte starts a character shown as is.
        std::string probe;
        std::size_t j = i;
        if (i < bytes.size() && appendUtf8(probe, bytes, j)) {
            segments.emplace_back();
        }
    }
    return segments;
}

QByteArray reportPage(const ReportData& data) {
    QByteArray page;
    QXmlStreamWriter xml(&page);
    xml.setAutoFormatting(false);
    // An HTML parser and an XML parser both accept this start.
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/1999/xhtml"));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("en"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    xml.writeStartElement(QStringLiteral("title"));
    xml.writeCharacters(QStringLiteral("Hash report: "));
    writeBytes(xml, data.file.name.toStdString(), false);
    xml.writeEndElement();
    writeText(xml, "style", QLatin1String(kStyle));
    xml.writeEndElement(); // head
    xml.writeStartElement(QStringLiteral("body"));
    writeHeader(xml, data.file);
    if (data.functions.empty()) {
        writeText(xml, "p", QStringLiteral("No word to hash: the file holds no non-empty line."));
    } else {
        writeRecommendation(xml, data);
        writeSummary(xml, data);
        for (const FunctionReport& f : data.functions) {
            writeFunction(xml, f);
        }
    }
    if (data.speed) {
        writeSpeed(xml, *data.speed);
    }
    writeText(xml, "script", QLatin1String(kScript));
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    return page;
}

} // namespace hashdemo::report
