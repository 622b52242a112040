/*
 * Picks the functions the speed test is to measure and turns a finished result into text, JSON or
 * CSV. The three output functions only read the KeySpeedResult and share one table of figures,
 * which pairs each figure's names with the selector that fetches it from a cell, so the formats
 * take the same numbers from the same place. Text and JSON also show the lines that speedModel()
 * gives for each function; CSV leaves them out.
 */
#include "cli/speed_output.h"

#include "cli/plugins.h"

#include "cli/batch_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <chrono>
#include <limits>

namespace hashdemo::cli {

namespace {

// Both figures of one cell: a selector picks one of the four.
using Pick = double (*)(const KeySpeedCell& cell);

struct Figure {
    const char* key;     // JSON and CSV name
    const char* heading; // text table heading; none: not in the text
    Pick pick;
};

// A row here becomes a member of each JSON cell and a CSV column, and a text table as well if it
// has a heading. The order shows in the text and in the CSV columns; QJsonObject sorts its keys,
// so JSON does not follow it. The lambdas must capture nothing, or they would not convert to the
// plain function pointer Pick.
const Figure kFigures[] = {
    {"throughput_ns_per_hash", "THROUGHPUT (independent keys back to back), ns per hash",
     [](const KeySpeedCell& c) { return c.throughput.nsPerHash; }},
    {"throughput_gb_s", "THROUGHPUT, GB/s",
     [](const KeySpeedCell& c) { return c.throughput.gbPerSecond; }},
    {"latency_ns_per_hash",
     "LATENCY (where each key starts depends on the previous hash), ns per hash",
     [](const KeySpeedCell& c) { return c.latency.nsPerHash; }},
    {"latency_gb_s", "LATENCY, GB/s", [](const KeySpeedCell& c) { return c.latency.gbPerSecond; }},
    {"throughput_overhead_ns", nullptr,
     [](const KeySpeedCell& c) { return c.throughput.overheadNs; }},
    {"latency_overhead_ns", nullptr, [](const KeySpeedCell& c) { return c.latency.overheadNs; }},
};

// The floating-point duration keeps fractions of a millisecond: 2500 microseconds give 2.5, where
// a whole-number cast would give 2.
double budgetMs(const KeySpeedResult& result) {
    return std::chrono::duration<double, std::milli>(result.budget).count();
}

// Needs a figure with a heading, which speedText() checks before the call. Cells are matched to
// lengths by position, so cell i of a function must belong to lengths[i].
std::string table(const KeySpeedResult& result, const Figure& figure) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {"Bytes"};
    for (const FunctionSpeed& f : result.functions) {
        header.push_back(f.name);
    }
    rows.push_back(std::move(header));
    for (std::size_t i = 0; i < result.lengths.size(); ++i) {
        std::vector<std::string> row = {std::to_string(result.lengths[i])};
        for (const FunctionSpeed& f : result.functions) {
            // A function with fewer cells than there are lengths gets a dash for the rest, which
            // keeps one column per function in each row: with 3 lengths and 2 cells, its third row
            // shows "-".
            row.push_back(i < f.cells.size() ? fixedDecimal(figure.pick(f.cells[i]), 2) : "-");
        }
        rows.push_back(std::move(row));
    }
    return concat({"\n", figure.heading, "\n"}) + alignedRows(rows);
}

// Each function's two lines, a row each.
std::string modelTable(const KeySpeedResult& result) {
    // The ranges in these headings are fixed text and have to change together with those
    // speedModel() uses. The slopes get four decimals because they can be small: 0.0312 ns per
    // byte would read 0.03 with two.
    std::vector<std::vector<std::string>> rows = {{"Function", "a ns (1-64)", "b ns/byte (1-64)",
                                                   "a ns (256-65536)", "b ns/byte (256-65536)"}};
    for (const FunctionSpeed& f : result.functions) {
        const SpeedModel m = speedModel(f);
        rows.push_back({f.name, fixedDecimal(m.shortKeys.aNs, 2),
                        fixedDecimal(m.shortKeys.bNsPerByte, 4), fixedDecimal(m.longKeys.aNs, 2),
                        fixedDecimal(m.longKeys.bNsPerByte, 4)});
    }
    return "\nMODEL (throughput ns per hash = a + b * bytes, least squares over each range)\n" +
           alignedRows(rows);
}

QJsonObject lineJson(const SpeedLine& line) {
    QJsonObject o;
    o.insert("first_length", static_cast<qint64>(line.firstLength));
    o.insert("last_length", static_cast<qint64>(line.lastLength));
    o.insert("a_ns", jsonNumber(line.aNs));
    o.insert("b_ns_per_byte", jsonNumber(line.bNsPerByte));
    return o;
}

} // namespace

std::vector<HashFunctionInfo> speedFunctions(std::span<const FunctionChoice> chosen) {
    std::vector<HashFunctionInfo> rows;
    for (const FunctionChoice& choice : chosen) {
        const HashFunctionInfo* row = choice.info;
        for (const HashFunctionInfo& r : everyHashFunction()) {
            // The choice's own info wins. Without it the first registry row with the same fn is
            // taken, since a row once found is kept through the rest of the loop.
            row = row != nullptr || r.fn != choice.fn ? row : &r;
        }
        if (choice.seed) {
            // Bound to --seed: the seeded call, through fn; the row's key
            // loops inline the unseeded one.
            const char* name = row != nullptr ? row->name : pluginName(choice.unseededFn);
            // A choice that yields no name is left out without a message, here and below, so the
            // result can be shorter than `chosen` and must not be matched to it by index.
            if (name != nullptr) {
                rows.push_back({choice.code, name, choice.fn});
            }
        } else if (row != nullptr) {
            rows.push_back({choice.code, row->name, row->fn, row->keyLoops});
        } else if (const char* name = pluginName(choice.fn)) {
            // No key loops: the speed test runs its loops through fn.
            rows.push_back({choice.code, name, choice.fn});
        }
    }
    return rows;
}

std::string speedText(const KeySpeedResult& result) {
    std::string s = "SPEED BY KEY LENGTH\n";
    s += concat({"Wall-clock nanoseconds per hash (ns) and 10^9 bytes per second (GB/s), not "
                 "processor cycles: the fastest of several runs within ",
                 fixedDecimal(budgetMs(result), 1),
                 " ms per function and length, less the fastest run of the same loop "
                 "around a hash that reads no byte.\n"});
    // Figures of that size or less are mostly the loop's cost and vary as
    // much, so the text says how large it was.
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (const FunctionSpeed& f : result.functions) {
        for (const KeySpeedCell& c : f.cells) {
            for (const double ns : {c.throughput.overheadNs, c.latency.overheadNs}) {
                least = std::min(least, ns);
                most = std::max(most, ns);
            }
        }
    }
    // With no cells, or with overheads that are all zero, `most` is still 0 and the sentence is
    // dropped, so the infinity that `least` starts from is not printed. Overheads of 0.30, 0.25
    // and 0.41 give "0.25 to 0.41".
    if (most > 0) {
        s += concat({"The loop's own cost, subtracted: ", fixedDecimal(least, 2), " to ",
                     fixedDecimal(most, 2), " ns per key (per figure in JSON and CSV).\n"});
    }
    for (const Figure& figure : kFigures) {
        if (figure.heading != nullptr) {
            s += table(result, figure);
        }
    }
    return s + modelTable(result);
}

QByteArray speedJson(const KeySpeedResult& result) {
    QJsonObject root;
    root.insert("budget_ms_per_cell", budgetMs(result));
    QJsonArray lengths;
    for (const std::size_t n : result.lengths) {
        // QJsonValue has no constructor for std::size_t, and the call would be ambiguous without
        // the cast.
        lengths.append(static_cast<qint64>(n));
    }
    root.insert("key_lengths", lengths);
    QJsonArray functions;
    for (const FunctionSpeed& f : result.functions) {
        QJsonObject o;
        o.insert("function", QString::fromStdString(f.name));
        o.insert("code", f.code);
        QJsonArray cells;
        // Walks the cells the function has, not the list of lengths: a missing cell is simply
        // absent here, and each entry names its own length.
        for (const KeySpeedCell& cell : f.cells) {
            QJsonObject c;
            c.insert("length", static_cast<qint64>(cell.length));
            for (const Figure& figure : kFigures) {
                c.insert(QString::fromLatin1(figure.key), jsonNumber(figure.pick(cell)));
            }
            cells.append(c);
        }
        o.insert("lengths", cells);
        const SpeedModel model = speedModel(f);
        QJsonObject m;
        m.insert("short", lineJson(model.shortKeys));
        m.insert("long", lineJson(model.longKeys));
        o.insert("speed_model", m);
        functions.append(o);
    }
    root.insert("results", functions);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::string speedCsv(const KeySpeedResult& result) {
    std::vector<std::string> header = {"function", "code", "length"};
    // Header and rows walk kFigures in the same order after the same three leading columns, which
    // is what keeps each value under its name.
    for (const Figure& figure : kFigures) {
        header.emplace_back(figure.key);
    }
    std::string s = csvRecord(header);
    for (const FunctionSpeed& f : result.functions) {
        for (const KeySpeedCell& cell : f.cells) {
            std::vector<std::string> row = {f.name, std::to_string(f.code),
                                            std::to_string(cell.length)};
            for (const Figure& figure : kFigures) {
                row.push_back(shortestText(figure.pick(cell)));
            }
            s += csvRecord(row);
        }
    }
    return s;
}

} // namespace hashdemo::cli
