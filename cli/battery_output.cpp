/*
 * Turns one finished battery result into text, JSON or CSV, computing no verdict or ranking of its
 * own. The ranking is a list of indexes into the battery's functions, best first, and a failure
 * holds indexes into the battery's sets and the quality test table, so each output looks names up
 * through them. The text shows sizes, summary and failures; the JSON and CSV also carry every
 * set's own results, through the writers used for a single word file.
 */
#include "cli/battery_output.h"

#include "quality/test_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace hashdemo::cli {

namespace {

// The test as the comparison of all functions names it.
std::string testName(std::size_t test) {
    return quality::kQualityTests[test].column;
}

// Rows of words, every column left-aligned two spaces apart.
std::string leftAligned(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const std::vector<std::string>& row : rows) {
        // Rows may differ in length: the list of widths only grows, and a new column starts at 0.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    std::string s;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The last cell gets no padding, so no line ends in spaces. The subtraction below
            // can't wrap, as each width is the largest cell of its column: under a width of 10,
            // "Keys" is followed by 6 + 2 = 8 spaces.
            if (c + 1 < row.size()) {
                line.append(widths[c] - row[c].size() + 2, ' ');
            }
        }
        s += line + "\n";
    }
    return s;
}

std::string setsTable(const engine::BatteryResult& battery) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Keys", "Keys generated", "Bytes in keys"});
    for (const engine::BatterySet& set : battery.sets) {
        rows.push_back({set.keys, std::to_string(set.file.words), std::to_string(set.file.bytes)});
    }
    return alignedRows(rows);
}

std::string summaryTable(const engine::BatteryResult& battery) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Rank  Function", "Passed", "Run", "Fails", "Warns", "ns/key"});
    for (std::size_t place = 0; place < battery.ranking.size(); ++place) {
        const engine::BatteryFunction& f = battery.functions[battery.ranking[place]];
        // The rank is the place in the list, so no two functions share a number here.
        std::string rank = std::to_string(place + 1);
        // alignedRows() left-aligns the first column, so the rank is padded by hand to the four
        // characters of "Rank": "7" becomes "   7" and "12" becomes "  12". The size check keeps
        // the unsigned subtraction from wrapping at five digits or more.
        rank.insert(0, rank.size() < 4 ? 4 - rank.size() : 0, ' ');
        rows.push_back({concat({rank, "  ", f.function.name.toStdString()}),
                        std::to_string(f.testsPassed), std::to_string(f.testsRun),
                        std::to_string(f.fails), std::to_string(f.warns),
                        fixedDecimal(f.nsPerKey, 1)});
    }
    return alignedRows(rows);
}

std::string failuresText(const engine::BatteryResult& battery) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Function", "Keys", "Test", "Verdict"});
    for (const std::size_t i : battery.ranking) {
        const engine::BatteryFunction& f = battery.functions[i];
        for (const engine::BatteryFailure& failure : f.failures) {
            rows.push_back({f.function.name.toStdString(), battery.sets[failure.set].keys,
                            testName(failure.test), quality::verdictName(failure.verdict)});
        }
    }
    // Only the heading row is there, so no ranked function recorded a failure.
    if (rows.size() == 1) {
        return "Every function passes every test on every set.\n";
    }
    return leftAligned(rows);
}

} // namespace

std::string batteryText(const engine::BatteryResult& battery) {
    const std::string summaryHeading =
        "\nBATTERY SUMMARY: the quality tests on every set, ranked by the verdicts over every "
        "set, then by clock-free time per key, each set weighed by its keys\n";
    return concat({"KEY SETS OF THE BATTERY (--keys standard)\n", setsTable(battery),
                   summaryHeading, summaryTable(battery), "\nTESTS NOT PASSED\n",
                   failuresText(battery)});
}

QByteArray batteryJson(const engine::BatteryResult& battery) {
    QJsonArray sets;
    // The set's document is parsed back into an object so that it can be nested in the array and
    // given one more key.
    for (const engine::BatterySet& set : battery.sets) {
        // The set's run as the JSON of a word file gives it, and its name.
        QJsonObject o = QJsonDocument::fromJson(jsonDocument(set.file, set.functions)).object();
        o.insert("keys", QString::fromStdString(set.keys));
        sets.append(o);
    }
    QJsonArray ranking;
    for (std::size_t place = 0; place < battery.ranking.size(); ++place) {
        const engine::BatteryFunction& f = battery.functions[battery.ranking[place]];
        QJsonArray failures;
        for (const engine::BatteryFailure& failure : f.failures) {
            QJsonObject x;
            x.insert("keys", QString::fromStdString(battery.sets[failure.set].keys));
            // Scripts read the test's key, while the text output shows its column name.
            x.insert("test", QLatin1String(quality::kQualityTests[failure.test].key));
            x.insert("verdict", quality::verdictName(failure.verdict));
            failures.append(x);
        }
        QJsonObject o;
        // The casts pick one QJsonValue constructor; an unsigned size would be ambiguous among
        // them.
        o.insert("rank", static_cast<qint64>(place + 1));
        o.insert("function", f.function.name);
        o.insert("tests_run", static_cast<qint64>(f.testsRun));
        o.insert("tests_passed", static_cast<qint64>(f.testsPassed));
        o.insert("fails", static_cast<qint64>(f.fails));
        o.insert("warns", static_cast<qint64>(f.warns));
        o.insert("worst", quality::verdictName(f.worst));
        // A time that is not finite becomes null.
        o.insert("ns_per_key", jsonNumber(f.nsPerKey));
        o.insert("failures", failures);
        ranking.append(o);
    }
    QJsonObject summary;
    summary.insert("sets", static_cast<qint64>(battery.sets.size()));
    summary.insert("ranking", ranking);
    QJsonObject root;
    root.insert("battery", sets);
    root.insert("battery_summary", summary);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::string batteryCsv(const engine::BatteryResult& battery) {
    // One header serves all sets, with the quality columns on, so every result must hold its
    // quality tests. The rank in a row comes from that set's functions alone, not from the
    // battery's ranking.
    std::string s = csvHeader(true);
    for (const engine::BatterySet& set : battery.sets) {
        s += csvRows(set.file, set.functions);
    }
    return s;
}

} // namespace hashdemo::cli
