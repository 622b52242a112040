/*
 * Turns the results of a run into text, JSON and CSV. Nearly everything here returns a finished
 * string or JSON value; writeHashLines() alone hands its text to a sink, in chunks. JSON and CSV
 * take a function's raw values from one column table, while the text pages use strings already
 * formatted in the results. The tables and the ranking compare functions, so they need all results
 * of a run in one span, and they take the first result as the sign of whether the quality tests
 * ran and with how many seeds.
 */
#include "cli/batch_output.h"

#include "cli/quality_output.h"
#include "cli/terminal_text.h"
#include "engine/ranking.h"
#include "quality/test_table.h"
#include "quality/verdict.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hashdemo::cli {

namespace {

// A raw number in the type the core keeps it in, so that each is written in
// the shortest decimal form that reads back to the same value.
struct Raw {
    // Tells which of the three value members counts; the other two stay zero. A float keeps its
    // own member because, widened to double, its shortest decimal would show digits the float
    // never had.
    enum class Kind { Integer, Real, Single };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    double real = 0;
    float single = 0;
};

Raw integer(std::int64_t v) {
    return {Raw::Kind::Integer, v, 0, 0};
}
Raw real(double v) {
    return {Raw::Kind::Real, 0, v, 0};
}
Raw single(float v) {
    return {Raw::Kind::Single, 0, 0, v};
}

// Pairs a key with the way to read its value. get is a plain function pointer, so the lambdas in
// the table must not capture anything. The table's order is the order of the CSV columns, in
// header and rows alike; moving an entry moves the column for every reader of the CSV.
struct Column {
    const char* key;
    Raw (*get)(const FunctionResults& r);
};

// The raw values of one function: JSON's "values" object and the CSV
// columns both walk this table.
const std::array kValueColumns = {
    Column{"minimum_hash",
           [](const FunctionResults& r) { return integer(std::int64_t(r.stat.minimum)); }},
    Column{"maximum_hash",
           [](const FunctionResults& r) { return integer(std::int64_t(r.stat.maximum)); }},
    Column{"mean", [](const FunctionResults& r) { return real(r.stat.mean); }},
    Column{"median", [](const FunctionResults& r) { return real(r.stat.median); }},
    Column{"standard_deviation", [](const FunctionResults& r) { return real(r.stat.deviation); }},
    Column{"coefficient_of_variation",
           [](const FunctionResults& r) { return real(r.stat.variation); }},
    Column{"distinct_hashes", [](const FunctionResults& r) { return integer(r.coll.distinct); }},
    Column{"unique_hashes", [](const FunctionResults& r) { return integer(r.coll.unique); }},
    Column{"colliding_hashes", [](const FunctionResults& r) { return integer(r.coll.colliding); }},
    Column{"most_frequent_hash", [](const FunctionResults& r) { return integer(r.coll.mostHash); }},
    Column{"most_frequent_count",
           [](const FunctionResults& r) { return integer(r.coll.mostCount); }},
    Column{"least_frequent_hash",
           [](const FunctionResults& r) { return integer(r.coll.leastHash); }},
    Column{"least_frequent_count",
           [](const FunctionResults& r) { return integer(r.coll.leastCount); }},
    Column{"collision_rate", [](const FunctionResults& r) { return integer(r.coll.rate); }},
    Column{"chi_squared", [](const FunctionResults& r) { return single(r.coll.chiSquared); }},
    Column{"timed_words", [](const FunctionResults& r) { return integer(r.time.words); }},
    Column{"timed_bytes", [](const FunctionResults& r) { return integer(r.time.bytes); }},
    Column{"total_microseconds", [](const FunctionResults& r) { return single(r.time.total); }},
    Column{"microseconds_per_word",
           [](const FunctionResults& r) { return single(r.time.perWord); }},
    Column{"microseconds_per_byte",
           [](const FunctionResults& r) { return single(r.time.perByte); }},
    Column{"mean_ns_per_word", [](const FunctionResults& r) { return real(r.meanNsPerWord); }},
};

// Each kind goes to the formatter of its own type. The return after the switch is reached only by
// a value outside the enumeration; with no default label, compilers can warn when a new kind is
// left out.
std::string rawText(const Raw& v) {
    switch (v.kind) {
    case Raw::Kind::Integer:
        return std::to_string(v.integer);
    case Raw::Kind::Real:
        return shortestText(v.real);
    case Raw::Kind::Single:
        return text::shortestFloatText(v.single);
    }
    return {};
}

QJsonValue rawJson(const Raw& v) {
    switch (v.kind) {
    case Raw::Kind::Integer:
        return QJsonValue(static_cast<qint64>(v.integer));
    case Raw::Kind::Real:
        return jsonNumber(v.real);
    case Raw::Kind::Single: {
        // The double nearest the float's shortest decimal, so that 0.1f reads
        // 0.1 and not 0.10000000149011612.
        if (!std::isfinite(v.single)) {
            // JSON has no notation for infinity or NaN, so these become null, as jsonNumber() does
            // for doubles.
            return QJsonValue(QJsonValue::Null);
        }
        const std::string written = text::shortestFloatText(v.single);
        double d = 0;
        std::from_chars(written.data(), written.data() + written.size(), d);
        return QJsonValue(d);
    }
    }
    return {};
}

// The text tables' figures.
std::string fixed(double v, int decimals) {
    return text::fixedText(v, decimals, NonFinite::Named);
}

std::string significant(double v, int digits) {
    return text::significantText(v, digits, NonFinite::Named);
}

// Both arrays share the one N, so a page whose labels and texts differ in number does not compile.
template <std::size_t N>
std::string page(const char* heading, const std::array<const char*, N>& labels,
                 const std::array<std::string, N>& texts) {
    std::string s = concat({"\n", heading, "\n"});
    for (std::size_t i = 0; i < N; ++i) {
        s += field(labels[i], texts[i]);
    }
    return s;
}

// The values are the formatted texts of the pages, as JSON strings. A program that wants numbers
// reads the "values" object, which jsonDocument() fills from kValueColumns.
template <std::size_t N>
QJsonObject pageJson(const std::array<const char*, N>& keys,
                     const std::array<std::string, N>& texts) {
    QJsonObject o;
    for (std::size_t i = 0; i < N; ++i) {
        o.insert(QString::fromLatin1(keys[i]), QString::fromStdString(texts[i]));
    }
    return o;
}

// Words on lines of at most `width` characters, each line ended.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string s;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // find() gives npos when no space is left; the minimum turns that into the end of the
        // text, so the last word is taken like the others and at then passes the end, which stops
        // the loop.
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        // Widths count bytes. With a width of 79, a line of 70 takes a word of 8 and is ended
        // before one of 9. A word longer than the width gets a line to itself instead of being
        // cut.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            s += line + "\n";
            line.clear();
        }
        line += concat({line.empty() ? "" : " ", word});
        at = space + 1;
    }
    if (!line.empty()) {
        s += line + "\n";
    }
    return s;
}

std::string csvField(const std::string& s) {
    // Only a comma, a quote or a line break forces quoting; other cells go out as they are. Inside
    // quotes a quote is doubled, so the cell a,"b is written "a,""b" with the outer quotes
    // included.
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string quoted = "\"";
    for (const char c : s) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string csvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += concat({i ? "," : "", csvField(cells[i])});
    }
    line += '\n';
    return line;
}

} // namespace

std::string field(const char* label, const std::string& text) {
    return concat({label, ":  ", text, "\n"});
}

// A figure that is infinite or NaN is written as null, since JSON has no number for it; readers
// must allow null wherever this is used.
QJsonValue jsonNumber(double v) {
    // + 0.0 turns -0 into 0, which a reader takes for the same value.
    return std::isfinite(v) ? QJsonValue(v + 0.0) : QJsonValue(QJsonValue::Null);
}

std::string fileText(const FileSummary& file) {
    // The name is escaped (shownText): a line feed in it cannot split the
    // "File name:" line, an escape sequence cannot reach the terminal.
    QString report = reportText(file.name, file.fields);
    // Carriage returns are turned into line feeds first, so that the loop below also removes a
    // trailing CR LF pair. Exactly one line feed is then put back, and the Words line follows with
    // no gap.
    report.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (report.endsWith(QLatin1Char('\n'))) {
        report.chop(1);
    }
    std::string s = concat({report.toStdString(), "\n"});
    s += field("Words", std::to_string(file.words));
    s += field("Bytes in words", std::to_string(file.bytes));
    s += field("Distinct words", std::to_string(file.distinctWords));
    return s;
}

std::string verdictNoteText() {
    return concat({"VERDICTS\n",
                   wrapped(concat({quality::verdictScaling(), " The rule, on that scaled p: ",
                                   quality::verdictRule(quality::RuleTerms::P), "."}),
                           79),
                   "\n"});
}

std::string noWordText() {
    return "\nNo word to hash: the file holds no non-empty line.\n";
}

std::string functionText(const FunctionResults& r) {
    std::string s = "\n";
    s += field("Function",
               concat({r.function.name.toStdString(), " (", engine::originText(r.function), ")"}));
    // The seed line appears only when the choice of function asks for it, for functions that take
    // no seed as well; seedShown() then words the reason.
    if (r.function.seedShown) {
        s += field("Seed", seedShown(r.function));
    }
    s += page(kStatHeading, kStatLabels, r.statTexts);
    s += page(kCollHeading, kCollLabels, r.collTexts);
    s += page(kTimeHeading, kTimeLabels, r.timeTexts);
    s += "\nCOLLISIONS BETWEEN DISTINCT WORDS\n";
    s += field("Hash values shared by distinct words", std::to_string(r.sharedByDistinct));
    s += field("Shared values of an ideal 32-bit hash", significant(r.expectedShared, 6));
    s += field("Shared values / ideal", fixed(r.sharedRatio, 2));
    s += speedSection(r);
    // quality is empty when the quality tests did not run, and the section is then left out
    // entirely.
    if (r.quality) {
        s += qualityText(*r.quality, r.realTables);
    }
    return s;
}

std::string speedSection(const FunctionResults& r) {
    // Three measures of one speed that differ by what they include: a reader
    // who compares them needs to see which is which.
    std::string s = "\nSPEED\n";
    // Labels are matched to figures by index alone, so reordering kSpeedLabels without these lines
    // would put a label on the wrong figure. The first figure includes a clock read per word; the
    // next two come from the batch rounds.
    s += field(kSpeedLabels[0], fixed(r.meanNsPerWord, 1));
    s += field(kSpeedLabels[1], fixed(r.throughputMedianMBs, 1));
    s += field(kSpeedLabels[2], fixed(r.throughputSpread, 1));
    s += field(kSpeedLabels[3], fixed(r.throughputMBs, 1));
    s += "(--speed times keys of one length, less its timing loop's own cost.)\n";
    return s;
}

std::string comparisonTable(std::span<const FunctionResults> results) {
    std::vector<std::vector<std::string>> rows;
    // The headings and the cells below must agree in number and order, 11 each. alignedRows()
    // accepts rows of unequal length, so a cell missing here would move the later figures under
    // the wrong headings without an error.
    rows.push_back({"Function", "Unique", "Colliding", "Shared", "Ideal", "Ratio", "Most",
                    "Chi-squared", "ns/word", "MB/s", "Spread%"});
    for (const FunctionResults& r : results) {
        rows.push_back({
            r.function.name.toStdString(),
            std::to_string(r.coll.unique),
            std::to_string(r.coll.colliding),
            std::to_string(r.sharedByDistinct),
            significant(r.expectedShared, 4),
            fixed(r.sharedRatio, 2),
            // Nothing collides: the count the scan starts from means nothing.
            r.coll.colliding > 0 ? std::to_string(r.coll.mostCount) : std::string("-"),
            fixed(static_cast<double>(r.coll.chiSquared), 0),
            fixed(r.meanNsPerWord, 1),
            fixed(r.throughputMedianMBs, 1),
            fixed(r.throughputSpread, 1),
        });
    }
    std::string s = "\nCOMPARISON\n" + alignedRows(rows);
    s += "\n";
    s += "Unique, Colliding, Most, Chi-squared: the Collisions page. Shared, Ideal, Ratio:\n"
         "hash values shared by distinct words, against an ideal 32-bit hash.\n"
         "ns/word: mean of the per-call times, clock reads included. MB/s: batch\n"
         "throughput, median of the rounds, no clock read per word; Spread%: its slowest\n"
         "to fastest round, in per cent of the median.\n";
    // The first result speaks for all: the loop below dereferences quality in each row, so either
    // every result of the span carries it or none does.
    if (!results.empty() && results.front().quality) {
        // A second table: the verdicts and the neighbouring words, so that
        // each stays within a terminal's 120 columns.
        const bool withSeeds = results.front().function.runSeeds > 0;
        std::vector<std::vector<std::string>> quality = {{"Function"}};
        const std::vector<std::string> headings = qualityTableHeadings(withSeeds);
        quality.front().insert(quality.front().end(), headings.begin(), headings.end());
        quality.front().emplace_back("Out bits");
        for (const FunctionResults& r : results) {
            std::vector<std::string> row = {r.function.name.toStdString()};
            const std::vector<std::string> cells = qualityTableCells(*r.quality, withSeeds);
            row.insert(row.end(), cells.begin(), cells.end());
            // Half of a 32-bit hash's bits is 16, the ideal the note under the table gives.
            row.push_back(fixed(r.quality->consecutive.averageOutputBits, 2));
            quality.push_back(std::move(row));
        }
        s += "\nQUALITY COMPARISON\n" + alignedRows(quality);
        s += "\n";
        s += "Verdicts of the quality tests (see QUALITY below). Out bits: output bits that\n"
             "change between neighbouring words' hashes, on average (ideal 16).\n";
        if (withSeeds) {
            s += "Seeds: the seeds a seeded function's verdicts hold across; a function that\n"
                 "takes no seed keeps its single verdicts.\n";
        }
    }
    return s;
}

// Gives an empty string when no seed is to be shown. Otherwise there are three cases: a function
// without a seed parameter, a seed that was given, and a seeded function left to its own seed.
// Only the first depends on runSeeds, because its verdicts then stand beside others that hold
// across several seeds.
std::string seedShown(const engine::FunctionChoice& f) {
    if (!f.seedShown) {
        return {};
    }
    if (!f.takesSeed()) {
        return f.runSeeds > 0 ? "takes no seed: its verdicts are those of its single run"
                              : "takes no seed";
    }
    return f.seed ? seedText(*f.seed) : std::string("its own seed (no --seed)");
}

// Takes two passes, since a column's width is known only after every row has been seen. The rows
// {a, 10} and {bcd, 5} give widths 3 and 2, and come out as "a    10" and "bcd   5". Widths are
// counted in bytes, which equals columns on the screen for ASCII cells.
std::string alignedRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> width;
    for (const auto& row : rows) {
        // The maximum keeps a short row from cutting off widths already found for longer ones.
        width.resize(std::max(width.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    std::string s;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Cannot wrap below zero: the first pass made each width at least as large as every
            // cell in its column.
            const std::string pad(width[c] - row[c].size(), ' ');
            // The name reads left-aligned, the numbers right-aligned.
            line += c == 0 ? concat({row[c], pad}) : concat({"  ", pad, row[c]});
        }
        s += line + "\n";
    }
    return s;
}

// QJsonObject keeps its keys sorted, so the order of the insert() calls does not show in the
// output. The order of "results" does: it is that of the span, while "ranking" lists the same
// functions by rank.
QByteArray jsonDocument(const FileSummary& file, std::span<const FunctionResults> results) {
    QJsonObject root;
    root.insert("file", file.name);
    root.insert("fields", static_cast<qint64>(file.fields));
    root.insert("words", static_cast<qint64>(file.words));
    root.insert("bytes", static_cast<qint64>(file.bytes));
    root.insert("distinct_words", static_cast<qint64>(file.distinctWords));

    QJsonArray list;
    for (const FunctionResults& r : results) {
        QJsonObject o;
        o.insert("function", r.function.name);
        o.insert("code", r.function.code);
        if (r.function.seedShown) {
            // A string: a 64-bit seed does not fit a JSON number's 53 bits.
            o.insert("seed", r.function.seed
                                 ? QJsonValue(QString::fromStdString(seedText(*r.function.seed)))
                                 : QJsonValue());
            o.insert("takes_seed", r.function.takesSeed());
        }
        o.insert("statistics", pageJson(kStatJsonKeys, r.statTexts));
        o.insert("collisions", pageJson(kCollJsonKeys, r.collTexts));
        o.insert("timing", pageJson(kTimeJsonKeys, r.timeTexts));
        QJsonObject values;
        for (const Column& c : kValueColumns) {
            values.insert(QString::fromLatin1(c.key), rawJson(c.get(r)));
        }
        o.insert("values", values);
        QJsonObject shared;
        shared.insert("observed", static_cast<qint64>(r.sharedByDistinct));
        shared.insert("expected", jsonNumber(r.expectedShared));
        shared.insert("ratio", jsonNumber(r.sharedRatio));
        // The collisions test's figures on the same words, as --quality's.
        shared.insert("colliding", static_cast<qint64>(r.distinctCollisions.observed));
        shared.insert("expected_colliding", jsonNumber(r.distinctCollisions.expected));
        shared.insert("log2p", jsonNumber(r.distinctCollisions.log2p));
        shared.insert("verdict", quality::verdictName(r.distinctCollisions.verdict));
        o.insert("collisions_between_distinct_words", shared);
        o.insert("throughput_mb_s", jsonNumber(r.throughputMBs));
        o.insert("throughput_median_mb_s", jsonNumber(r.throughputMedianMBs));
        o.insert("throughput_spread_percent", jsonNumber(r.throughputSpread));
        if (r.quality) {
            o.insert("quality", qualityJson(*r.quality, r.realTables));
        }
        list.append(o);
    }
    root.insert("results", list);
    root.insert("ranking", rankingJson(results));
    // The figures of the speed rounds are written once for the run, taken from the first result;
    // without results the key is absent.
    if (!results.empty()) {
        const engine::WordSpeed& s = results.front().wordSpeed;
        QJsonObject rounds;
        rounds.insert("rounds", s.rounds);
        rounds.insert("seconds", jsonNumber(s.spentSeconds));
        rounds.insert("budget_seconds", jsonNumber(s.budgetSeconds));
        root.insert("speed_rounds", rounds);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The column order here must match csvRow() cell for cell. Without quality there are 6 leading
// columns, 21 from the table, 11 named below and the rank, 39 in all. The flags have to agree with
// the rows that follow: withQuality with their quality, withSeeds with runSeeds above zero.
std::string csvHeader(bool withQuality, bool withSeeds) {
    std::vector<std::string> cells = {"file",  "function", "code",
                                      "words", "bytes",    "distinct_words"};
    for (const Column& c : kValueColumns) {
        cells.emplace_back(c.key);
    }
    for (const char* key :
         {"shared_by_distinct_words", "expected_shared", "shared_ratio", "throughput_mb_s",
          "throughput_median_mb_s", "throughput_spread_percent", "distinct_collisions_log2p",
          "distinct_collisions_verdict", "ns_per_word", "ns_per_word_low", "ns_per_word_high"}) {
        cells.emplace_back(key);
    }
    if (withQuality) {
        const std::vector<std::string> quality = qualityCsvHeader(withSeeds);
        cells.insert(cells.end(), quality.begin(), quality.end());
    }
    cells.emplace_back("rank");
    return csvLine(cells);
}

std::string csvRow(const FileSummary& file, const FunctionResults& r, std::size_t rank) {
    std::vector<std::string> cells = {
        file.name.toStdString(),         r.function.name.toStdString(),
        std::to_string(r.function.code), std::to_string(file.words),
        std::to_string(file.bytes),      std::to_string(file.distinctWords)};
    for (const Column& c : kValueColumns) {
        cells.push_back(rawText(c.get(r)));
    }
    // From here to the rank the order repeats the list of keys in csvHeader() by hand, so a figure
    // added to one must be added at the same place in the other.
    cells.push_back(std::to_string(r.sharedByDistinct));
    cells.push_back(shortestText(r.expectedShared));
    cells.push_back(shortestText(r.sharedRatio));
    cells.push_back(shortestText(r.throughputMBs));
    cells.push_back(shortestText(r.throughputMedianMBs));
    cells.push_back(shortestText(r.throughputSpread));
    cells.push_back(shortestText(r.distinctCollisions.log2p));
    cells.emplace_back(quality::verdictName(r.distinctCollisions.verdict));
    cells.push_back(shortestText(r.wordSpeed.medianNs));
    cells.push_back(shortestText(r.wordSpeed.lowNs));
    cells.push_back(shortestText(r.wordSpeed.highNs));
    if (r.quality) {
        const std::vector<std::string> quality =
            qualityCsvCells(*r.quality, r.function.runSeeds > 0);
        cells.insert(cells.end(), quality.begin(), quality.end());
    }
    cells.push_back(std::to_string(rank));
    return csvLine(cells);
}

void writeHashLines(const HashLists& lists, const Sink& out) {
    constexpr std::size_t kChunk = 1 << 16;
    std::string buf;
    // The extra room lets the line that crosses the chunk limit be appended without a reallocation
    // in the ordinary case; clear() in practice keeps the storage for the next chunk.
    buf.reserve(kChunk + 128);
    char num[64];
    // Each line needs both a hash and a time, so the shorter list sets the count. With either list
    // empty, the sink is not called.
    const std::size_t n = std::min(lists.hashes.size(), lists.times.size());
    for (std::size_t i = 0; i < n; ++i) {
        // to_chars() writes no terminating zero; the end pointer it returns marks how much of num
        // to append. The index counts from 0.
        buf.append(num, std::to_chars(num, num + sizeof num, i).ptr);
        buf += '\t';
        buf.append(num, std::to_chars(num, num + sizeof num, lists.hashes[i]).ptr);
        buf += '\t';
        // Fixed notation: a listing reads 100000, not 1e+05.
        buf.append(
            num,
            std::to_chars(num, num + sizeof num, lists.times[i], std::chars_format::fixed).ptr);
        buf += '\n';
        // One call to the sink per 65536 bytes or so, and not one per line, as a listing can hold
        // a line for every word. A sink that throws ends the listing there, with the earlier
        // chunks already handed over.
        if (buf.size() >= kChunk) {
            out(buf);
            buf.clear();
        }
    }
    if (!buf.empty()) {
        out(buf);
    }
}

} // namespace hashdemo::cli

namespace hashdemo::cli {

// Makes the file-local fixed() available to other sources, so that their tables format and name
// figures the same way.
std::string fixedDecimal(double v, int decimals) {
    return fixed(v, decimals);
}

// Gives other sources the same quoting and line end that csvRow() uses.
std::string csvRecord(const std::vector<std::string>& cells) {
    return csvLine(cells);
}

} // namespace hashdemo::cli

namespace hashdemo::cli {

namespace {

// Each function's place in the ranking, 1 for the first, by its index in
// the results.
std::vector<std::size_t> ranks(std::span<const FunctionResults> results) {
    // An index that rankingOf() did not return would keep the value 0, which is no valid place. If
    // the ranking starts with index 2 at place 1, rank[2] becomes 1.
    std::vector<std::size_t> rank(results.size());
    for (const engine::Ranked& r : engine::rankingOf(results)) {
        rank[r.index] = r.place;
    }
    return rank;
}

// The base run's one verdict, the collisions test's, for a run without the
// quality tests.
constexpr const char* kDistinctCollisionsHeading = "Collisions";

} // namespace

std::string recommendation(std::span<const FunctionResults> results) {
    if (results.empty()) {
        return {};
    }
    const std::vector<engine::Ranked> ranked = engine::rankingOf(results);
    std::vector<std::string> names;
    // Several functions can share the first place, so all names at place 1 are collected, not just
    // the front one.
    for (const engine::Ranked& r : ranked) {
        if (r.place == 1) {
            names.push_back(results[r.index].function.name.toStdString());
        }
    }
    // Relies on the ranking being in order of place and not empty when there are results. The best
    // function's verdicts alone decide the tier named in the sentence; without the quality tests,
    // that is the verdict of the collisions test.
    const FunctionResults& best = results[ranked.front().index];
    const engine::RankInput in = best.quality ? engine::verdictInput(*best.quality)
                                              : engine::verdictInput(best.distinctCollisions);
    return engine::recommendation(names, in.tier(), best.quality.has_value()) +
           engine::acrossSeedsNote(best.quality ? &*best.quality : nullptr);
}

std::string rankingText(std::span<const FunctionResults> results) {
    // The rank and the name read as one left-aligned cell: "Rank  Function",
    // the rank right-aligned under its heading.
    const auto lead = [](const std::string& rank, const std::string& name) {
        const std::string heading = "Rank";
        // Pads the rank to the four characters of its heading, so place 1 of Murmur reads "   1
        // Murmur". The minimum keeps the unsigned subtraction from wrapping for a rank of more
        // than four characters, which is then left unpadded.
        return concat({std::string(heading.size() - std::min(heading.size(), rank.size()), ' '),
                       rank, "  ", name});
    };
    std::vector<std::vector<std::string>> rows;
    rows.push_back({lead("Rank", "Function")});
    // Headings follow the first result while each row below looks at its own quality, so a mix of
    // results with and without it would not line up. With no results the table is its heading
    // line, and the recommendation is empty.
    const bool withQuality = !results.empty() && results.front().quality;
    const bool withSeeds = withQuality && results.front().function.runSeeds > 0;
    if (withQuality) {
        const std::vector<std::string> headings = qualityTableHeadings(withSeeds);
        rows.front().insert(rows.front().end(), headings.begin(), headings.end());
    } else {
        rows.front().emplace_back(kDistinctCollisionsHeading);
    }
    rows.front().emplace_back("ns/word");
    rows.front().emplace_back("95 % interval");
    for (const engine::Ranked& ranked : engine::rankingOf(results)) {
        const FunctionResults& r = results[ranked.index];
        std::vector<std::string> row = {
            lead(std::to_string(ranked.place), r.function.name.toStdString())};
        if (r.quality) {
            const std::vector<std::string> cells = qualityTableCells(*r.quality, withSeeds);
            row.insert(row.end(), cells.begin(), cells.end());
        } else {
            row.emplace_back(quality::verdictName(r.distinctCollisions.verdict));
        }
        row.push_back(fixedDecimal(r.wordSpeed.medianNs, 2));
        row.push_back(concat(
            {fixedDecimal(r.wordSpeed.lowNs, 2), " to ", fixedDecimal(r.wordSpeed.highNs, 2)}));
        rows.push_back(std::move(row));
    }
    std::string rounds;
    // With no rounds there is no budget or interval to explain, so the note is dropped; the
    // ns/word columns stay.
    if (!results.empty() && results.front().wordSpeed.rounds > 0) {
        const engine::WordSpeed& s = results.front().wordSpeed;
        rounds = concat({"ns/word: the median of ", std::to_string(s.rounds),
                         " rounds without a clock read per word, with a 95 % interval of it",
                         " by order statistics; the rounds took ", fixedDecimal(s.spentSeconds, 2),
                         " s of a budget of ", fixedDecimal(s.budgetSeconds, 2), " s (",
                         fixedDecimal(engine::kSpeedBudgetSeconds, 1),
                         " s, or the run's own time where longer).\n"});
    }
    return concat(
        {"\nRANKING FOR THIS FILE\n", alignedRows(rows), rounds, recommendation(results), "\n"});
}

QJsonArray rankingJson(std::span<const FunctionResults> results) {
    QJsonArray ranking;
    for (const engine::Ranked& ranked : engine::rankingOf(results)) {
        const FunctionResults& r = results[ranked.index];
        QJsonObject o;
        o.insert("rank", static_cast<qint64>(ranked.place));
        o.insert("function", r.function.name);
        QJsonObject verdicts;
        if (r.quality) {
            for (const quality::QualityTest& t : quality::kQualityTests) {
                // Only tests that give a verdict and ran for this function get a key. A reader
                // should take a missing key as not run or without a verdict, not as a pass.
                if (t.hasVerdict() && t.ranFor(*r.quality)) {
                    verdicts.insert(QLatin1String(t.key),
                                    quality::verdictName(t.verdict(*r.quality)));
                }
            }
        } else {
            verdicts.insert("collisions", quality::verdictName(r.distinctCollisions.verdict));
        }
        o.insert("verdicts", verdicts);
        o.insert("ns_per_word", jsonNumber(r.wordSpeed.medianNs));
        o.insert("ns_per_word_low", jsonNumber(r.wordSpeed.lowNs));
        o.insert("ns_per_word_high", jsonNumber(r.wordSpeed.highNs));
        o.insert("speed_rounds", r.wordSpeed.rounds);
        ranking.append(o);
    }
    return ranking;
}

// Ranks are computed once over the whole span, so passing the functions one at a time would rank
// each among itself only. Rows stay in the order of the results, with the place in the last
// column, and the header is left to csvHeader().
std::string csvRows(const FileSummary& file, std::span<const FunctionResults> results) {
    const std::vector<std::size_t> rank = ranks(results);
    std::string s;
    for (std::size_t i = 0; i < results.size(); ++i) {
        s += csvRow(file, results[i], rank[i]);
    }
    return s;
}

QString rankingHelp() {
    // Wrapped as the help's other paragraphs, two spaces in, 80 columns.
    constexpr qsizetype kWidth = 78;
    QStringList lines;
    QString line;
    // The limits are taken from the engine's constants, so the help follows a change to them;
    // seconds become milliseconds and the tolerance a percentage on the way. The text starts with
    // a space because it is joined directly to the ranking rule, and split() needs that space to
    // keep the two words apart.
    const QString rounds =
        QStringLiteral(
            " The rounds: the file's distinct words in file order (at most %1, evenly spaced), "
            "each round at least %2 ms of one function's words loop, each function once a "
            "round; at least %3 rounds, then until every function's interval lies within %4 % "
            "of its median or %5 s are spent (or the run's own time before the rounds, where "
            "that is longer). The interval is by order statistics: the k-th smallest and the "
            "k-th largest round, k from the binomial distribution. The window's mean time per "
            "call, with a clock read in each, stays in the Timing figures.")
            .arg(engine::kMaxSpeedWords)
            .arg(engine::kMinRoundSeconds * 1000)
            .arg(engine::kMinSpeedRounds)
            .arg(engine::kSpeedTolerance * 100)
            .arg(engine::kSpeedBudgetSeconds);
    // split() returns a list that owns its strings, so the loop may outlive the temporary text it
    // was made from; a split into views would not allow that.
    for (const QString& w :
         (QString::fromLatin1(engine::rankingRule()) + rounds).split(QLatin1Char(' '))) {
        if (!line.isEmpty() && line.size() + 1 + w.size() > kWidth) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + w;
    }
    // The loop stores a line only when the next word no longer fits, so the last one is still
    // pending here.
    lines << line;
    // join() indents every line but the first, which gets its two spaces separately. There is no
    // line feed at the end: helpEpilog() supplies it after its marker.
    return QStringLiteral("  ") + lines.join(QStringLiteral("\n  "));
}

} // namespace hashdemo::cli
