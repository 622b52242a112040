#include "cli/quality_output.h"

#include "cli/batch_output.h"
#include "cli/terminal_text.h"
#include "quality/detectable.h"
#include "quality/table_cost.h"
#include "quality/test_table.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hashdemo::cli {

namespace {

using namespace hashdemo::quality;

// The quality sections' figures.
std::string significant(double v, int digits = 6) {
    return text::significantText(v, digits, NonFinite::Unavailable);
}

std::string fixed(double v, int decimals) {
    return text::fixedText(v, decimals, NonFinite::Unavailable);
}

// p itself reads 0 where it underflows; its logarithm still tells how far.
std::string pText(double p) {
    return p == 0 ? std::string("0 (below a double)") : significant(p);
}

// The verdict as its line reads: a pass on a file too small to see a modest
// departure says what this file can see.
std::string verdictWords(std::string_view key, const QualityResult& q, Verdict verdict) {
    const std::optional<Detectable> d = detectable(key, q);
    if (verdict != Verdict::Pass || !d || !d->weak()) {
        return verdictName(verdict);
    }
    const std::string pass = concat({verdictName(verdict), ", but this file "});
    if (!d->figure) {
        return pass + "is too small to show any departure from an ideal hash";
    }
    if (d->kind == DetectableKind::Bias) {
        return concat({pass, "can only detect ", key == "bic" ? "correlations" : "biases", " of ",
                       fixed(*d->figure * 100, 0), " % or more"});
    }
    const char* what =
        key == "buckets" ? " times its degrees of freedom" : " times the expected collisions";
    return concat({pass, "can only detect ", key == "buckets" ? "a chi-squared of " : "",
                   significant(*d->figure, 3), what, " or more"});
}

std::string quoted(std::string_view word) {
    return concat({"\"", shownText(word), "\""});
}

QJsonValue integer(std::int64_t v) {
    return QJsonValue(static_cast<qint64>(v));
}

QString word(std::string_view w) {
    const std::string e = shownText(w);
    return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
}

template <typename Row>
QJsonValue rowAt(const std::vector<Row>& rows, std::optional<std::size_t> i,
                 QJsonObject (*toJson)(const Row&)) {
    return i ? QJsonValue(toJson(rows[*i])) : QJsonValue(QJsonValue::Null);
}

// What every row of the widths and buckets has: its width, side and p.
template <typename Row> QJsonObject rowJson(const Row& r) {
    QJsonObject o;
    o.insert("bits", r.bits);
    o.insert("side", sideName(r.side));
    o.insert("p", jsonNumber(r.p));
    o.insert("log2_p", jsonNumber(r.log2p));
    return o;
}

QJsonObject widthJson(const WidthRow& r) {
    QJsonObject o = rowJson(r);
    o.insert("observed", integer(r.observed));
    o.insert("expected", jsonNumber(r.expected));
    return o;
}

QJsonObject bucketJson(const BucketRow& r) {
    QJsonObject o = rowJson(r);
    o.insert("chi2", jsonNumber(r.chi2));
    o.insert("df", integer(r.df));
    o.insert("largest", integer(r.largest));
    return o;
}

QJsonObject pairJson(const ConsecutivePair& p) {
    QJsonObject o;
    o.insert("input", integer(p.input));
    o.insert("output", p.output);
    return o;
}

template <typename Row>
std::string worstLine(const char* label, const std::vector<Row>& rows,
                      std::optional<std::size_t> i) {
    if (!i) {
        return field(label, "-");
    }
    const Row& r = rows[*i];
    return field(label, concat({std::to_string(r.bits), " bits, p ", pText(r.p), ", log2 p ",
                                fixed(r.log2p, 2)}));
}

std::string scaledLines(double log2pScaled, std::size_t subTests, const char* what,
                        const std::string& verdict) {
    std::string s =
        field(concat({"log2 p scaled for ", std::to_string(subTests), " ", what}).c_str(),
              fixed(log2pScaled, 2));
    s += field("Verdict", verdict);
    return s;
}

// The lines under the table of a test made of rows (widths, buckets): the
// worst row of each side, the scaled log2 p and the verdict.
template <typename Result>
std::string rowsSummary(const Result& r, const char* what, const std::string& verdict) {
    std::string s = worstLine("Worst low bits", r.rows, r.worstLow);
    s += worstLine("Worst high bits", r.rows, r.worstHigh);
    s += scaledLines(r.log2pScaled, r.rows.size(), what, verdict);
    return s;
}

// The JSON object of a test made of rows.
template <typename Result, typename Row>
QJsonObject rowsJson(const Result& r, QJsonObject (*toJson)(const Row&)) {
    QJsonArray rows;
    for (const Row& row : r.rows) {
        rows.append(toJson(row));
    }
    QJsonObject o;
    o.insert("rows", rows);
    o.insert("worst_low", rowAt(r.rows, r.worstLow, toJson));
    o.insert("worst_high", rowAt(r.rows, r.worstHigh, toJson));
    o.insert("log2_p_scaled", jsonNumber(r.log2pScaled));
    o.insert("verdict", verdictName(r.verdict));
    return o;
}

// Each kept group on a line, its first words and its size, and how many
// groups there are when not all are shown. Thousands of words can share a
// value under a weak function: a reader needs the first ones and the count.
std::string groupLines(const CollisionQuality& c) {
    constexpr std::size_t kShown = 20;
    std::string s;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
        const CollisionGroup& group = c.groups[g];
        std::string words;
        for (std::size_t k = 0; k < group.words.size() && k < kShown; ++k) {
            words += concat({k ? "  " : "", quoted(group.words[k])});
        }
        const bool cut =
            group.size > static_cast<std::int64_t>(std::min(kShown, group.words.size()));
        words += concat({cut ? "  ... (" : "  (", std::to_string(group.size), " words)"});
        s += field(concat({"Shared value ", std::to_string(g + 1)}).c_str(), words);
    }
    if (c.groupsTotal > static_cast<std::int64_t>(c.groups.size())) {
        s += field("Shared values shown", concat({std::to_string(c.groups.size()), " of ",
                                                  std::to_string(c.groupsTotal), " groups"}));
    }
    return s;
}

std::string collisionsText(const QualityResult& q) {
    const CollisionQuality& c = q.collisions;
    std::string s = field("Distinct words tested", std::to_string(q.distinctWords));
    s += field("Observed", std::to_string(c.observed));
    s += field("Expected of an ideal hash", significant(c.expected));
    s += field("p", pText(c.p));
    s += field("log2 p", fixed(c.log2p, 2));
    s += field("Verdict", verdictWords("collisions", q, c.verdict));
    s += groupLines(c);
    return s;
}

QJsonObject collisionsJson(const QualityResult& q) {
    const CollisionQuality& c = q.collisions;
    QJsonObject collisions;
    collisions.insert("observed", integer(c.observed));
    collisions.insert("expected", jsonNumber(c.expected));
    collisions.insert("p", jsonNumber(c.p));
    collisions.insert("log2_p", jsonNumber(c.log2p));
    collisions.insert("verdict", verdictName(c.verdict));
    // The kept words of each group, and beside them each group's full size.
    QJsonArray groups;
    QJsonArray sizes;
    for (const CollisionGroup& group : c.groups) {
        QJsonArray words;
        for (const std::string& w : group.words) {
            words.append(word(w));
        }
        groups.append(words);
        sizes.append(integer(group.size));
    }
    collisions.insert("groups", groups);
    collisions.insert("group_sizes", sizes);
    collisions.insert("groups_total", integer(c.groupsTotal));
    return collisions;
}

std::string widthsText(const QualityResult& q) {
    std::vector<std::vector<std::string>> rows = {
        {"Side", "Bits", "Observed", "Expected", "p", "log2 p"}};
    for (const WidthRow& r : q.widths.rows) {
        rows.push_back({sideName(r.side), std::to_string(r.bits), std::to_string(r.observed),
                        significant(r.expected), significant(r.p), fixed(r.log2p, 2)});
    }
    return alignedRows(rows) +
           rowsSummary(q.widths, "widths", verdictWords("widths", q, q.widths.verdict));
}

QJsonObject widthsJson(const QualityResult& q) {
    return rowsJson(q.widths, widthJson);
}

std::string bucketsText(const QualityResult& q) {
    std::vector<std::vector<std::string>> rows = {
        {"Side", "Bits", "Chi-squared", "df", "p", "log2 p", "Largest"}};
    for (const BucketRow& r : q.buckets.rows) {
        rows.push_back({sideName(r.side), std::to_string(r.bits), fixed(r.chi2, 1),
                        std::to_string(r.df), significant(r.p), fixed(r.log2p, 2),
                        std::to_string(r.largest)});
    }
    return alignedRows(rows) +
           rowsSummary(q.buckets, "bucket rows", verdictWords("buckets", q, q.buckets.verdict));
}

QJsonObject bucketsJson(const QualityResult& q) {
    return rowsJson(q.buckets, bucketJson);
}

std::string avalancheText(const QualityResult& q) {
    const AvalancheQuality& a = q.avalanche;
    std::string s = field("Words flipped", std::to_string(a.words));
    s += field("Worst cell",
               concat({"input bit ", std::to_string(a.worst.inputBit), " (byte ",
                       std::to_string(a.worst.inputBit / 8), " bit ",
                       std::to_string(a.worst.inputBit % 8), "), output bit ",
                       std::to_string(a.worst.outputBit), ", bias ", fixed(a.worst.bias, 4)}));
    s += field("p", pText(a.worst.p));
    s += field("log2 p", fixed(a.worst.log2p, 2));
    s += field("Mean bias", fixed(a.meanBias, 4));
    s += field("RMS bias", fixed(a.rmsBias, 4));
    s += field("Output bits changed per flip (ideal 16)", fixed(a.outputBitsPerFlip, 3));
    std::size_t cells = 0;
    for (int in = 0; in < a.inputRows; ++in) {
        cells += a.cell(in, 0).trials > 0 ? kAvalancheOutputBits : 0;
    }
    s += scaledLines(a.log2pScaled, cells, "cells", verdictWords("avalanche", q, a.verdict));
    return s;
}

QJsonObject avalancheJson(const QualityResult& q) {
    const AvalancheQuality& a = q.avalanche;
    QJsonObject avalanche;
    avalanche.insert("words", integer(static_cast<std::int64_t>(a.words)));
    QJsonObject worst;
    worst.insert("input_bit", a.worst.inputBit);
    worst.insert("output_bit", a.worst.outputBit);
    worst.insert("bias", jsonNumber(a.worst.bias));
    worst.insert("p", jsonNumber(a.worst.p));
    worst.insert("log2_p", jsonNumber(a.worst.log2p));
    avalanche.insert("worst", worst);
    avalanche.insert("mean_bias", jsonNumber(a.meanBias));
    avalanche.insert("rms_bias", jsonNumber(a.rmsBias));
    avalanche.insert("output_bits_per_flip", jsonNumber(a.outputBitsPerFlip));
    avalanche.insert("log2_p_scaled", jsonNumber(a.log2pScaled));
    avalanche.insert("verdict", verdictName(a.verdict));
    QJsonArray matrix;
    for (int in = 0; in < a.inputRows; ++in) {
        QJsonArray row;
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            row.append(jsonNumber(a.bias(in, out)));
        }
        matrix.append(row);
    }
    avalanche.insert("matrix", matrix);
    return avalanche;
}

std::string consecutiveText(const QualityResult& q) {
    const ConsecutiveQuality& n = q.consecutive;
    const auto pair = [](const ConsecutivePair& p) {
        return concat(
            {std::to_string(p.input), " bits in, ", std::to_string(p.output), " bits out"});
    };
    std::string s = field("Average input change (bits per word)", fixed(n.averageInputBits, 2));
    s += field("Average output change (bits per hash)", fixed(n.averageOutputBits, 2));
    s += field("Largest input change", pair(n.largestInput));
    s += field("Smallest input change", pair(n.smallestInput));
    return s;
}

QJsonObject consecutiveJson(const QualityResult& q) {
    const ConsecutiveQuality& n = q.consecutive;
    QJsonObject consecutive;
    consecutive.insert("average_input_bits", jsonNumber(n.averageInputBits));
    consecutive.insert("average_output_bits", jsonNumber(n.averageOutputBits));
    consecutive.insert("largest_input", pairJson(n.largestInput));
    consecutive.insert("smallest_input", pairJson(n.smallestInput));
    return consecutive;
}

std::string tableText(const QualityResult& q) {
    const TableCost& c = q.table;
    std::string s;
    if (c.probing.empty()) {
        s +=
            field("Linear probing",
                  concat({"- (fewer than ", std::to_string(kMinProbingWords), " distinct words)"}));
    } else {
        s += "Linear probing, mean probes per lookup; ideal: an ideal hash at the same load\n";
        std::vector<std::vector<std::string>> rows = {{"Side", "Target", "Bits", "Load", "Hit",
                                                       "Ideal", "Ratio", "Miss", "Ideal", "Ratio",
                                                       "Longest"}};
        for (const ProbingRow& r : c.probing) {
            rows.push_back({sideName(r.side), shortestText(r.target), std::to_string(r.bits),
                            fixed(r.load, 4), fixed(r.successful, 3),
                            fixed(r.expectedSuccessful, 3), fixed(r.ratioSuccessful, 3),
                            fixed(r.unsuccessful, 3), fixed(r.expectedUnsuccessful, 3),
                            fixed(r.ratioUnsuccessful, 3), std::to_string(r.longest)});
        }
        s += alignedRows(rows);
    }
    if (!c.chaining.empty()) {
        s += "Separate chaining, a word's place in its chain; ideal: an ideal hash's\n";
        std::vector<std::vector<std::string>> rows = {
            {"Side", "Bits", "Load", "Place", "Ideal", "Longest", "Empty", "Ideal"}};
        for (const ChainingRow& r : c.chaining) {
            rows.push_back({sideName(r.side), std::to_string(r.bits), fixed(r.load, 4),
                            fixed(r.successful, 3), fixed(r.expectedSuccessful, 3),
                            std::to_string(r.longest), fixed(r.empty, 4),
                            fixed(r.expectedEmpty, 4)});
        }
        s += alignedRows(rows);
    }
    const ProbingRow* low = c.lowRow(kCostLoad);
    s += field(concat({"Hit probes / ideal, low bits, target ", shortestText(kCostLoad)}).c_str(),
               low ? fixed(low->ratioSuccessful, 3) : std::string("-"));
    s += field("Verdict", verdictName(c.verdict));
    return s;
}

// The real tables' times: clock-dependent, kept by the engine beside the
// quality result.
std::string realTablesText(std::span<const RealTableRow> real) {
    if (real.empty()) {
        return {};
    }
    std::string s = "Real tables, ns per operation; in brackets with absl::Hash as the hasher\n";
    std::vector<std::vector<std::string>> rows = {
        {"Table", "Words", "Insert ns", "Hit ns", "Miss ns"}};
    const auto pair = [](double ns, double reference) {
        return concat({fixed(ns, 1), " (", fixed(reference, 1), ")"});
    };
    for (const RealTableRow& r : real) {
        rows.push_back({r.table, std::to_string(r.words), pair(r.insertNs, r.referenceInsertNs),
                        pair(r.hitNs, r.referenceHitNs), pair(r.missNs, r.referenceMissNs)});
    }
    return s + alignedRows(rows);
}

QJsonObject tableJson(const QualityResult& q) {
    const TableCost& c = q.table;
    QJsonArray probing;
    for (const ProbingRow& r : c.probing) {
        QJsonObject o;
        o.insert("side", sideName(r.side));
        o.insert("load_target", jsonNumber(r.target));
        o.insert("bits", r.bits);
        o.insert("load", jsonNumber(r.load));
        o.insert("successful", jsonNumber(r.successful));
        o.insert("expected_successful", jsonNumber(r.expectedSuccessful));
        o.insert("ratio_successful", jsonNumber(r.ratioSuccessful));
        o.insert("unsuccessful", jsonNumber(r.unsuccessful));
        o.insert("expected_unsuccessful", jsonNumber(r.expectedUnsuccessful));
        o.insert("ratio_unsuccessful", jsonNumber(r.ratioUnsuccessful));
        o.insert("longest", integer(r.longest));
        probing.append(o);
    }
    QJsonArray chaining;
    for (const ChainingRow& r : c.chaining) {
        QJsonObject o;
        o.insert("side", sideName(r.side));
        o.insert("bits", r.bits);
        o.insert("successful", jsonNumber(r.successful));
        o.insert("expected_successful", jsonNumber(r.expectedSuccessful));
        o.insert("longest", integer(r.longest));
        o.insert("empty", jsonNumber(r.empty));
        o.insert("expected_empty", jsonNumber(r.expectedEmpty));
        chaining.append(o);
    }
    QJsonObject table;
    table.insert("probing", probing);
    table.insert("chaining", chaining);
    table.insert("verdict", verdictName(c.verdict));
    return table;
}

void realTablesJson(QJsonObject& table, std::span<const RealTableRow> real) {
    QJsonArray rows;
    for (const RealTableRow& r : real) {
        QJsonObject o;
        o.insert("table", QString::fromStdString(r.table));
        o.insert("insert_ns", jsonNumber(r.insertNs));
        o.insert("hit_ns", jsonNumber(r.hitNs));
        o.insert("miss_ns", jsonNumber(r.missNs));
        o.insert("reference_insert_ns", jsonNumber(r.referenceInsertNs));
        o.insert("reference_hit_ns", jsonNumber(r.referenceHitNs));
        o.insert("reference_miss_ns", jsonNumber(r.referenceMissNs));
        if (r.cutShort || r.sampled) {
            // Fewer words than the distinct words: an evenly spaced sample
            // of them, or the first ones within the function's insert budget.
            o.insert("words", integer(static_cast<std::int64_t>(r.words)));
        }
        rows.append(o);
    }
    table.insert("real", rows);
}

std::string bicText(const QualityResult& q) {
    const BicQuality& b = q.bic;
    std::string s = field("Words flipped", std::to_string(b.words));
    if (b.pairs == 0) {
        s += field("Worst pair", "- (no pair to test: each output bit always or never changes)");
    } else {
        const BicWorst& w = b.worst;
        s += field("Worst pair",
                   concat({"input bit ", std::to_string(w.inputBit), " (byte ",
                           std::to_string(w.inputBit / 8), " bit ", std::to_string(w.inputBit % 8),
                           "), output bits ", std::to_string(w.outputBit), " and ",
                           std::to_string(w.otherBit), ", correlation ", fixed(w.correlation, 4)}));
        s += field("Test", w.exact ? "Fisher's exact" : "chi-squared, df 1");
    }
    s += field("p", pText(b.worst.p));
    s += field("log2 p", fixed(b.worst.log2p, 2));
    s += field("Mean |correlation|", fixed(b.meanCorrelation, 4));
    s += field("Largest |correlation|", fixed(b.maxCorrelation, 4));
    s += field("Pairs by Fisher's exact test", std::to_string(b.exactPairs));
    s += scaledLines(b.log2pScaled, static_cast<std::size_t>(b.pairs), "pairs",
                     verdictWords("bic", q, b.verdict));
    return s;
}

QJsonObject bicJson(const QualityResult& q) {
    const BicQuality& b = q.bic;
    QJsonObject bic;
    bic.insert("words", integer(static_cast<std::int64_t>(b.words)));
    bic.insert("pairs", integer(b.pairs));
    bic.insert("exact_pairs", integer(b.exactPairs));
    QJsonObject worst;
    worst.insert("input_bit", b.worst.inputBit);
    worst.insert("output_bit", b.worst.outputBit);
    worst.insert("other_bit", b.worst.otherBit);
    worst.insert("correlation", jsonNumber(b.worst.correlation));
    worst.insert("test", b.worst.exact ? "fisher" : "chi2");
    worst.insert("p", jsonNumber(b.worst.p));
    worst.insert("log2_p", jsonNumber(b.worst.log2p));
    bic.insert("worst", worst);
    bic.insert("mean_abs_correlation", jsonNumber(b.meanCorrelation));
    bic.insert("max_abs_correlation", jsonNumber(b.maxCorrelation));
    bic.insert("log2_p_scaled", jsonNumber(b.log2pScaled));
    bic.insert("verdict", verdictName(b.verdict));
    // The worst input bit's pairs, output bit by output bit; empty without
    // a pair tested.
    QJsonArray matrix;
    if (!b.worstRow.empty()) {
        for (int j = 0; j < kAvalancheOutputBits; ++j) {
            QJsonArray row;
            for (int k = 0; k < kAvalancheOutputBits; ++k) {
                row.append(jsonNumber(b.correlation(j, k)));
            }
            matrix.append(row);
        }
    }
    bic.insert("worst_input_matrix", matrix);
    return bic;
}

// What a test writes in the text and JSON formats, beside its row of
// quality::kQualityTests: its section's lines under the heading, and the
// object under its key. (Its CSV cells and verdict columns come from the row.)
struct Writers {
    const char* key;
    std::string (*text)(const QualityResult& q);
    QJsonObject (*json)(const QualityResult& q);
    // A test with figures that read the clock, which the engine keeps beside
    // the quality result (the real tables): their lines after the section's,
    // and their member of the test's object. Null for every other test.
    std::string (*timedText)(std::span<const RealTableRow> real) = nullptr;
    void (*timedJson)(QJsonObject& o, std::span<const RealTableRow> real) = nullptr;
};

constexpr std::array kWriters = {
    Writers{"collisions", collisionsText, collisionsJson},
    Writers{"widths", widthsText, widthsJson},
    Writers{"buckets", bucketsText, bucketsJson},
    Writers{"avalanche", avalancheText, avalancheJson},
    Writers{"consecutive", consecutiveText, consecutiveJson},
    Writers{"table", tableText, tableJson, realTablesText, realTablesJson},
    Writers{"bic", bicText, bicJson},
};

constexpr bool writersMatchTests() {
    if (kWriters.size() != kQualityTests.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kWriters.size(); ++i) {
        if (std::string_view(kWriters[i].key) != kQualityTests[i].key) {
            return false;
        }
    }
    return true;
}
static_assert(writersMatchTests(),
              "every row of quality::kQualityTests needs its writers here, in the same order");

} // namespace

std::string qualityText(const QualityResult& q, std::span<const RealTableRow> realTables) {
    std::string s;
    for (std::size_t i = 0; i < kQualityTests.size(); ++i) {
        s += concat({"\nQUALITY: ", kQualityTests[i].heading, "\n"});
        s += kWriters[i].text(q);
        if (kWriters[i].timedText != nullptr) {
            s += kWriters[i].timedText(realTables);
        }
    }
    return s;
}

QJsonObject qualityJson(const QualityResult& q, std::span<const RealTableRow> realTables) {
    QJsonObject root;
    root.insert("distinct_words", integer(static_cast<std::int64_t>(q.distinctWords)));
    for (std::size_t i = 0; i < kQualityTests.size(); ++i) {
        QJsonObject test = kWriters[i].json(q);
        if (kWriters[i].timedJson != nullptr) {
            kWriters[i].timedJson(test, realTables);
        }
        if (const std::optional<Detectable> d = detectable(kQualityTests[i].key, q)) {
            test.insert("detectable", d->figure ? jsonNumber(*d->figure) : QJsonValue());
        }
        root.insert(QLatin1String(kQualityTests[i].key), test);
    }
    return root;
}

std::vector<std::string> qualityCsvHeader() {
    std::vector<std::string> cells;
    for (const QualityTest& test : kQualityTests) {
        if (!test.hasVerdict()) {
            continue;
        }
        if (!test.hasP()) {
            cells.push_back(concat({"quality_", test.key, "_verdict"}));
            cells.push_back(concat({"quality_", test.key, "_", test.costKey}));
            continue;
        }
        for (const char* column : {"worst_p", "worst_log2_p", "verdict"}) {
            cells.push_back(concat({"quality_", test.key, "_", column}));
        }
    }
    return cells;
}

std::vector<std::string> qualityCsvCells(const QualityResult& q) {
    std::vector<std::string> cells;
    for (const QualityTest& test : kQualityTests) {
        if (!test.hasVerdict()) {
            continue;
        }
        if (!test.hasP()) {
            cells.emplace_back(verdictName(test.verdict(q)));
            cells.push_back(shortestText(test.cost(q)));
            continue;
        }
        const WorstSubTest worst = test.worst(q);
        cells.push_back(shortestText(worst.p));
        cells.push_back(shortestText(worst.log2p));
        cells.emplace_back(verdictName(test.verdict(q)));
    }
    return cells;
}

std::vector<std::string> qualityTableHeadings() {
    std::vector<std::string> headings;
    for (const QualityTest& test : kQualityTests) {
        if (test.hasVerdict()) {
            headings.emplace_back(test.column);
        }
        if (test.hasVerdict() && !test.hasP()) {
            headings.emplace_back(test.costColumn);
        }
    }
    return headings;
}

std::vector<std::string> qualityTableCells(const QualityResult& q) {
    std::vector<std::string> cells;
    for (const QualityTest& test : kQualityTests) {
        if (test.hasVerdict()) {
            cells.emplace_back(verdictName(test.verdict(q)));
        }
        if (test.hasVerdict() && !test.hasP()) {
            cells.push_back(fixed(test.cost(q), 2));
        }
    }
    return cells;
}

QString qualityOptionHelp() {
    QStringList loads;
    for (const double target : kLoadTargets) {
        loads << QString::fromStdString(shortestText(target));
    }
    const QString last = loads.takeLast();
    return QStringLiteral(
               "Adds the hash quality tests over the distinct words to every format: %1. The "
               "tests of a p give p, log2 p and a verdict (%2). The hash tables: mean probes per "
               "hit and per miss of linear-probing tables filled to at most %3 and %4, and of "
               "separate chaining, slots from the low or the high bits, against an ideal hash's; "
               "and a real absl::flat_hash_set and std::unordered_set, ns per insert, hit and "
               "miss with the function as the hasher and with absl::Hash side by side on two "
               "cores, on the distinct words up to %5, else on %5 evenly spaced ones, the "
               "fastest of as many rounds, up to %6, as %5 words in all allow (one round above "
               "%7 words): less than one function's base run takes, where a mean over so "
               "many lookups already holds steady. Their verdict is a cost, not a significance: "
               "fail when the probes per hit at load %8 are at least %9 times an ideal hash's "
               "on either side, warn at %10 times. No seed: every figure but the real tables' "
               "times is deterministic, the same on any number of cores. Each test also gives "
               "the smallest departure this file could have shown (\"detectable\": observed / "
               "expected for collisions, widths and the buckets' chi-squared, the bias "
               "|2f/n - 1| for avalanche, the correlation |phi| for bit independence); a pass "
               "that cannot see a 10 % departure says so. Avalanche and bit independence flip "
               "each bit of the first 16 bytes of the distinct words up to %11, else of %11 "
               "evenly spaced ones; bit independence tests every pair of output bits of every "
               "input bit, by chi-squared (df 1), or by Fisher's exact test where a cell of the "
               "pair's 2x2 table expects fewer than %12 flips.")
        .arg(QString::fromStdString(qualityTestsInWords()),
             QString::fromStdString(verdictRule(RuleTerms::P)), loads.join(QStringLiteral(", ")),
             last, QString::number(kRealTableWords), QString::number(kRealTableRounds),
             QString::number(kRealTableWords / 2), QString::fromStdString(shortestText(kCostLoad)),
             QString::fromStdString(shortestText(kCostFailRatio)))
        .arg(QString::fromStdString(shortestText(kCostWarnRatio)), QString::number(kFlippedWords),
             QString::fromStdString(shortestText(kBicMinExpected)));
}

} // namespace hashdemo::cli
