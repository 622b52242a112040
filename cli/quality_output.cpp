/*
 * Turns one function's quality figures into the forms the tool writes: text sections, a JSON
 * object, CSV cells and cells of the comparison table, plus the help text of the option. Text and
 * JSON walk quality::kQualityTests and call the function pointers of the kWriters entry at the
 * same index, while CSV and the comparison table work from the test row alone. The statistics
 * arrive ready in QualityResult, and the clock-dependent times come beside it as a span. Header
 * and cell functions are separate loops, so a pair must skip the same tests and push the same
 * number of columns for the same withSeeds.
 */
#include "cli/quality_output.h"

#include "cli/batch_output.h"
#include "cli/terminal_text.h"
#include "quality/avalanche.h"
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
    // This and fixed() settle in one place how a non-finite figure is treated, so the text
    // sections and the comparison table agree on it. The CSV cells go through shortestText()
    // instead.
    return text::significantText(v, digits, NonFinite::Unavailable);
}

std::string fixed(double v, int decimals) {
    return text::fixedText(v, decimals, NonFinite::Unavailable);
}

// p itself reads 0 where it underflows; its logarithm still tells how far.
std::string pText(double p) {
    // Only an exact zero takes the words. A tiny but representable p such as 1e-310 still prints
    // as a number, and a NaN compares unequal to 0 and goes to significant().
    return p == 0 ? std::string("0 (below a double)") : significant(p);
}

// The verdict as its line reads: a pass on a file too small to see a modest
// departure says what this file can see.
std::string verdictWords(std::string_view key, const QualityResult& q, Verdict verdict) {
    // Only a pass is qualified. A warning or a failure has already found its departure, so what
    // the file could have missed no longer matters, and a test for which detectable() gives
    // nothing keeps its bare verdict too.
    const std::optional<Detectable> d = detectable(key, q);
    if (verdict != Verdict::Pass || !d || !d->weak()) {
        return verdictName(verdict);
    }
    const std::string pass = concat({verdictName(verdict), ", but this file "});
    // A weak result without a figure means that no departure, however large, would have shown.
    // This test must come before the lines below, which dereference the figure.
    if (!d->figure) {
        return pass + "is too small to show any departure from an ideal hash";
    }
    // Bias figures are fractions and are shown in per cent without decimals: 0.25 reads "25 % or
    // more". For avalanche, with the bias |2f/n - 1| of the help text, that is an output bit
    // changing in 62.5 of 100 flips.
    if (d->kind == DetectableKind::Bias) {
        return concat({pass, "can only detect ", key == "bic" ? "correlations" : "biases", " of ",
                       fixed(*d->figure * 100, 0), " % or more"});
    }
    // The other kind is a ratio of observed to expected. A figure of 1.5 reads "a chi-squared of
    // 1.5 times its degrees of freedom" for the buckets and "1.5 times the expected collisions"
    // for the other keys.
    const char* what =
        key == "buckets" ? " times its degrees of freedom" : " times the expected collisions";
    return concat({pass, "can only detect ", key == "buckets" ? "a chi-squared of " : "",
                   significant(*d->figure, 3), what, " or more"});
}

// The word passes through shownText() before the quotes go round it, so the quotes themselves are
// not subject to that conversion.
std::string quoted(std::string_view word) {
    return concat({"\"", shownText(word), "\""});
}

// The cast picks one constructor. Where std::int64_t is long and qint64 is long long, as on 64-bit
// Linux, passing the value as it is would be ambiguous between QJsonValue's numeric constructors.
// Callers holding a std::size_t cast it to std::int64_t first.
QJsonValue integer(std::int64_t v) {
    return QJsonValue(static_cast<qint64>(v));
}

// JSON carries a word in the same shown form as the text section, without the quotes. The length
// is passed on, so the conversion does not depend on a terminating null.
QString word(std::string_view w) {
    const std::string e = shownText(w);
    return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
}

// A side without a worst row becomes JSON null instead of a missing member, so the key can be
// relied on. A present index must lie within `rows`: it is used unchecked.
template <typename Row>
QJsonValue rowAt(const std::vector<Row>& rows, std::optional<std::size_t> i,
                 QJsonObject (*toJson)(const Row&)) {
    return i ? QJsonValue(toJson(rows[*i])) : QJsonValue(QJsonValue::Null);
}

// What every row of the widths and buckets has: its width, side and p.
template <typename Row> QJsonObject rowJson(const Row& r) {
    // The caller adds the members of its own test to the object returned here. QJsonObject keeps
    // its keys sorted, so the order of the inserts does not show in the written document.
    QJsonObject o;
    o.insert("bits", r.bits);
    o.insert("side", sideName(r.side));
    o.insert("p", jsonNumber(r.p));
    o.insert("log2_p", jsonNumber(r.log2p));
    return o;
}

// The row of one truncated width: the collisions counted among the kept bits beside those expected
// of an ideal hash.
QJsonObject widthJson(const WidthRow& r) {
    QJsonObject o = rowJson(r);
    o.insert("observed", integer(r.observed));
    o.insert("expected", jsonNumber(r.expected));
    return o;
}

// `largest` is the fullest bucket's count, and `df` the degrees of freedom to read `chi2` against.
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

// Row must have bits, p and log2p, which both WidthRow and BucketRow do. A row of 12 bits with p
// 0.03 reads "12 bits, p 0.03, log2 p -5.06"; without an index the line stays and shows "-".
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

// The sub-test count only goes into the label: log2pScaled arrives already scaled, and nothing is
// multiplied here. A wrong count would therefore mislabel the figure without changing it. The
// verdict comes as finished words, so that the caller chooses between verdictWords() and the plain
// verdictName().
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
    // Each row is one sub-test, so 24 rows of widths give the label "log2 p scaled for 24 widths".
    s += scaledLines(r.log2pScaled, r.rows.size(), what, verdict);
    return s;
}

// The JSON object of a test made of rows.
template <typename Result, typename Row>
QJsonObject rowsJson(const Result& r, QJsonObject (*toJson)(const Row&)) {
    // Row cannot be deduced from Result; it comes from the function passed. Handing over widthJson
    // makes it WidthRow, and a function for another row type fails to compile in the loop below.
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
    // This limit applies to the text only. collisionsJson() writes all the words the group kept.
    constexpr std::size_t kShown = 20;
    std::string s;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
        const CollisionGroup& group = c.groups[g];
        std::string words;
        for (std::size_t k = 0; k < group.words.size() && k < kShown; ++k) {
            words += concat({k ? "  " : "", quoted(group.words[k])});
        }
        // group.size counts the whole group, while group.words may hold only part of it, so two
        // cuts are possible. With 5000 words of which 100 are kept, 20 are shown and min(20, 100)
        // = 20 < 5000 gives the dots. With 15 words of which 10 are kept, 10 < 15 gives them too.
        // With 15 kept of 15 there are none.
        const bool cut =
            group.size > static_cast<std::int64_t>(std::min(kShown, group.words.size()));
        words += concat({cut ? "  ... (" : "  (", std::to_string(group.size), " words)"});
        s += field(concat({"Shared value ", std::to_string(g + 1)}).c_str(), words);
    }
    // groupsTotal counts the groups before any were dropped. When every group was kept the two are
    // equal and the line is left out.
    if (c.groupsTotal > static_cast<std::int64_t>(c.groups.size())) {
        s += field("Shared values shown", concat({std::to_string(c.groups.size()), " of ",
                                                  std::to_string(c.groupsTotal), " groups"}));
    }
    return s;
}

std::string collisionsText(const QualityResult& q) {
    const CollisionQuality& c = q.collisions;
    std::string s = field("Distinct words tested", std::to_string(q.distinctWords));
    // A shared value counts its words less one: three words with one hash add 3 - 1 = 2, not 3 and
    // not 1. The number of shared values is a different figure, given by groupsTotal.
    s += field("Colliding words (distinct words less distinct hashes)", std::to_string(c.observed));
    s += field("Colliding words of an ideal hash", significant(c.expected));
    s += field("p", pText(c.p));
    s += field("log2 p", fixed(c.log2p, 2));
    // The key passed here selects both the figure from detectable() and the wording, so it must be
    // the key this test has in kQualityTests.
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
    // JSON keeps the bare verdict, so that a program can compare it. The reservation that
    // verdictWords() adds to a pass is given as a number instead, in the "detectable" member that
    // qualityJson() inserts.
    collisions.insert("verdict", verdictName(c.verdict));
    // The kept words of each group, and beside them each group's full size.
    QJsonArray groups;
    // The two arrays run in parallel: entry i of "group_sizes" belongs to entry i of "groups".
    // Both must be appended to in the same pass, or sizes would end up beside the wrong words.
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
        {"Side", "Bits", "Colliding words", "Ideal", "p", "log2 p"}};
    for (const WidthRow& r : q.widths.rows) {
        // The p column uses significant() and not pText(), so an underflowed p is a short 0 that
        // keeps the column narrow. The log2 p beside it still tells how small it was.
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
    // The first row holds the headings and is aligned together with the figures. A new column
    // needs a heading here and a cell at the same position in the loop.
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
    // The flat bit number is also split into byte and bit within the byte: input bit 37 is byte 37
    // / 8 = 4, bit 37 % 8 = 5.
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
    // Only input bits that were flipped at least once count as tested. Output column 0 stands for
    // its whole row, so each tried row adds kAvalancheOutputBits cells: 40 tried rows of 128 give
    // 40 times that constant, not 128 times.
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
    // All input rows are written, those without trials included, so that the index in the matrix
    // remains the number of the input bit. The text section's cell count leaves such rows out.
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
    // This section describes changes between neighbouring words and has neither a p nor a verdict.
    // That is why it ends without the lines that scaledLines() gives the others.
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

// Three independent tables, each of which may be empty: missing probing rows are explained by a
// line, while an empty curve or chaining table is left out without a word. The closing ratio and
// verdict are written in every case.
std::string tableText(const QualityResult& q) {
    const TableCost& c = q.table;
    std::string s;
    if (c.probing.empty()) {
        s +=
            field("Linear probing",
                  concat({"- (fewer than ", std::to_string(kMinProbingWords), " distinct words)"}));
    } else {
        s += "Linear probing, mean probes per lookup; each row the first distinct words that\n"
             "fill its largest table to the target; ideal: an ideal hash at the same load\n";
        // "Ideal" and "Ratio" occur twice: the first pair belongs to the hits, the second to the
        // misses. The cells below rely on this order alone.
        std::vector<std::vector<std::string>> rows = {{"Side", "Target", "Bits", "Words", "Load",
                                                       "Hit", "Ideal", "Ratio", "Miss", "Ideal",
                                                       "Ratio", "Longest", "Run"}};
        // Target is the load asked for and Load the one reached. By the help text's rule, target
        // 0.9 in a table of 2^10 slots takes ceil(921.6) = 922 words, which gives a load of 922 /
        // 1024 = 0.9004.
        for (const ProbingRow& r : c.probing) {
            rows.push_back({sideName(r.side), shortestText(r.target), std::to_string(r.bits),
                            std::to_string(r.words), fixed(r.load, 4), fixed(r.successful, 3),
                            fixed(r.expectedSuccessful, 3), fixed(r.ratioSuccessful, 3),
                            fixed(r.unsuccessful, 3), fixed(r.expectedUnsuccessful, 3),
                            fixed(r.ratioUnsuccessful, 3), std::to_string(r.longest),
                            std::to_string(r.longestRun)});
        }
        s += alignedRows(rows);
    }
    if (!c.curve.empty()) {
        s += concat({"Probing curve, one pass of inserts into 2^", std::to_string(c.curveBits),
                     " slots; mean probes per hit and per miss\n"});
        std::vector<std::vector<std::string>> rows = {
            {"Load", "Words", "Hit low", "Hit high", "Ideal", "Miss low", "Miss high", "Ideal"}};
        // The low and high sides share one ideal figure each for hits and for misses, because an
        // ideal hash has no better side.
        for (const CurvePoint& p : c.curve) {
            rows.push_back({fixed(p.load, 4), std::to_string(p.words), fixed(p.hitLow, 3),
                            fixed(p.hitHigh, 3), fixed(p.expectedHit, 3), fixed(p.missLow, 3),
                            fixed(p.missHigh, 3), fixed(p.expectedMiss, 3)});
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
    // The summary shows the low side at the one load that the cost verdict uses. lowRow() returns
    // a pointer that may be null, in which case the line shows "-".
    const ProbingRow* low = c.lowRow(kCostLoad);
    s += field(concat({"Hit probes / ideal, low bits, target ", shortestText(kCostLoad)}).c_str(),
               low ? fixed(low->ratioSuccessful, 3) : std::string("-"));
    // The plain name is used here, without verdictWords(): this verdict compares a cost with fixed
    // ratios and is not a test of significance.
    s += field("Verdict", verdictName(c.verdict));
    return s;
}

// The real tables' times: clock-dependent, kept by the engine beside the
// quality result.
std::string realTablesText(std::span<const RealTableRow> real) {
    // Without timed rows the text gets no heading either. realTablesJson() differs: it then writes
    // an empty array.
    if (real.empty()) {
        return {};
    }
    std::string s = "Real tables, ns per operation, the median of the rounds and their spread "
                    "in per cent;\nin brackets with absl::Hash as the hasher\n";
    std::vector<std::vector<std::string>> rows = {
        {"Table", "Words", "Rounds", "Insert ns", "Hit ns", "Miss ns"}};
    const auto spread = [](double ns, double percent) {
        return concat({fixed(ns, 1), " \u00b1", fixed(percent, 0), "%"});
    };
    // The function under test comes first and absl::Hash in brackets, each with its own spread:
    // "12.3 ±4% (10.1 ±3%)". The four numbers are all doubles, so swapping two of them would
    // compile without complaint.
    const auto pair = [&spread](double ns, double nsSpread, double reference,
                                double referenceSpread) {
        return concat({spread(ns, nsSpread), " (", spread(reference, referenceSpread), ")"});
    };
    for (const RealTableRow& r : real) {
        rows.push_back(
            {r.table, std::to_string(r.words),
             concat({std::to_string(r.rounds), " (", std::to_string(r.referenceRounds), ")"}),
             pair(r.insertNs, r.insertSpread, r.referenceInsertNs, r.referenceInsertSpread),
             pair(r.hitNs, r.hitSpread, r.referenceHitNs, r.referenceHitSpread),
             pair(r.missNs, r.missSpread, r.referenceMissNs, r.referenceMissSpread)});
    }
    return s + alignedRows(rows);
}

QJsonObject tableJson(const QualityResult& q) {
    const TableCost& c = q.table;
    // Unlike the text section, the three arrays are written even when they are empty, so a reader
    // finds the same members for each function and tells a missing table by its length of zero.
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
        o.insert("words", integer(static_cast<std::int64_t>(r.words)));
        o.insert("longest_run", integer(r.longestRun));
        probing.append(o);
    }
    QJsonArray curve;
    for (const CurvePoint& p : c.curve) {
        QJsonObject o;
        o.insert("load", jsonNumber(p.load));
        o.insert("words", integer(static_cast<std::int64_t>(p.words)));
        o.insert("hit_low", jsonNumber(p.hitLow));
        o.insert("hit_high", jsonNumber(p.hitHigh));
        o.insert("miss_low", jsonNumber(p.missLow));
        o.insert("miss_high", jsonNumber(p.missHigh));
        o.insert("expected_hit", jsonNumber(p.expectedHit));
        o.insert("expected_miss", jsonNumber(p.expectedMiss));
        curve.append(o);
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
    table.insert("curve", curve);
    table.insert("curve_bits", c.curveBits);
    table.insert("verdict", verdictName(c.verdict));
    return table;
}

// Adds its member to the object that tableJson() has already built, which is why it takes the
// object by reference and must run after it. Everything written here except the table names and
// counts varies from run to run.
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
        o.insert("rounds", r.rounds);
        o.insert("reference_rounds", r.referenceRounds);
        o.insert("insert_spread_percent", jsonNumber(r.insertSpread));
        o.insert("hit_spread_percent", jsonNumber(r.hitSpread));
        o.insert("miss_spread_percent", jsonNumber(r.missSpread));
        o.insert("reference_insert_spread_percent", jsonNumber(r.referenceInsertSpread));
        o.insert("reference_hit_spread_percent", jsonNumber(r.referenceHitSpread));
        o.insert("reference_miss_spread_percent", jsonNumber(r.referenceMissSpread));
        // The member is present only when a table held fewer words. If it is missing, the times
        // are for all the distinct words, whose number is "distinct_words" at the root.
        if (r.cutShort || r.sampled) {
            // Fewer words than the distinct words: an evenly spaced sample
            // of them, or the first ones within the function's insert budget.
            o.insert("words", integer(static_cast<std::int64_t>(r.words)));
        }
        rows.append(o);
    }
    table.insert("real", rows);
}

std::string seedIndependenceText(const QualityResult& q) {
    // The optional must be checked before the dereference below. A result without this test gives
    // no lines here, and seedIndependenceJson() gives an empty object.
    if (!q.seedIndependence) {
        return {};
    }
    const SeedIndependence& s = *q.seedIndependence;
    std::string t = field("Words sampled (evenly spaced)", std::to_string(s.words));
    t += field("Seeds", std::to_string(s.seeds));
    t += field("Hashes of one word shared across seeds",
               concat({std::to_string(s.collisions), " (ideal ", significant(s.expectedCollisions),
                       "), p ", pText(s.collisionsP), ", log2 p ", fixed(s.collisionsLog2p, 2)}));
    // worstBit is an index into bitChanges and must be valid for it. The line gives the p of that
    // single bit and then the log2 p scaled for having picked the worst of 32.
    t += field("Output bit most often unchanged across seeds",
               concat({"bit ", std::to_string(s.worstBit), ", changed ",
                       std::to_string(s.bitChanges[static_cast<std::size_t>(s.worstBit)]), " of ",
                       std::to_string(s.bitTrials), ", p ", pText(s.bitP), ", log2 p ",
                       fixed(s.bitLog2p, 2), ", scaled for 32 bits ", fixed(s.bitLog2pScaled, 2)}));
    t += field("Seed bits flipped", std::to_string(s.seedBits));
    t += field("Worst cell",
               concat({"seed bit ", std::to_string(s.worst.inputBit), ", output bit ",
                       std::to_string(s.worst.outputBit), ", bias ", fixed(s.worst.bias, 4), ", p ",
                       pText(s.worst.p), ", log2 p ", fixed(s.worst.log2p, 2)}));
    t += field("Output bits changed per seed bit (ideal 16)", fixed(s.outputBitsPerFlip, 3));
    // Each seed bit is paired with each of 32 output bits: 64 flipped seed bits make 32 * 64 =
    // 2048 cells. Untried rows are not left out here as avalancheText() does.
    t += field(
        concat({"log2 p scaled for ",
                std::to_string(std::size_t{32} * static_cast<std::size_t>(s.seedBits)), " cells"})
            .c_str(),
        fixed(s.flipLog2pScaled, 2));
    // The three parts are the hashes shared across seeds, the output bits that stay unchanged and
    // the flips of seed bits, each reported above. The 3 is written out, so a further part would
    // need it changed.
    t += scaledLines(s.log2pScaled, 3, "parts", verdictName(s.verdict));
    return t;
}

QJsonObject seedIndependenceJson(const QualityResult& q) {
    QJsonObject o;
    if (!q.seedIndependence) {
        return o;
    }
    const SeedIndependence& s = *q.seedIndependence;
    o.insert("words", integer(static_cast<std::int64_t>(s.words)));
    o.insert("seeds", integer(static_cast<std::int64_t>(s.seeds)));
    o.insert("seed_bits", s.seedBits);
    QJsonObject collisions;
    collisions.insert("observed", integer(s.collisions));
    collisions.insert("expected", jsonNumber(s.expectedCollisions));
    collisions.insert("p", jsonNumber(s.collisionsP));
    collisions.insert("log2_p", jsonNumber(s.collisionsLog2p));
    o.insert("collisions", collisions);
    QJsonObject bits;
    QJsonArray changes;
    // The position in the array is the number of the output bit, the same numbering that
    // "worst_bit" uses.
    for (const std::int64_t c : s.bitChanges) {
        changes.append(integer(c));
    }
    bits.insert("changes", changes);
    bits.insert("trials", integer(s.bitTrials));
    bits.insert("worst_bit", s.worstBit);
    bits.insert("p", jsonNumber(s.bitP));
    bits.insert("log2_p", jsonNumber(s.bitLog2p));
    bits.insert("log2_p_scaled", jsonNumber(s.bitLog2pScaled));
    o.insert("output_bits", bits);
    QJsonObject worst;
    // The cell's inputBit counts bits of the seed here, not bits of a word, hence the different
    // key from the one in avalancheJson().
    worst.insert("seed_bit", s.worst.inputBit);
    worst.insert("output_bit", s.worst.outputBit);
    worst.insert("bias", jsonNumber(s.worst.bias));
    worst.insert("p", jsonNumber(s.worst.p));
    worst.insert("log2_p", jsonNumber(s.worst.log2p));
    o.insert("worst", worst);
    o.insert("output_bits_per_flip", jsonNumber(s.outputBitsPerFlip));
    o.insert("flips_log2_p_scaled", jsonNumber(s.flipLog2pScaled));
    QJsonArray matrix;
    for (int in = 0; in < s.seedBits; ++in) {
        QJsonArray row;
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            row.append(jsonNumber(s.bias(in, out)));
        }
        matrix.append(row);
    }
    o.insert("matrix", matrix);
    o.insert("log2_p_scaled", jsonNumber(s.log2pScaled));
    o.insert("verdict", verdictName(s.verdict));
    return o;
}

// A test's figures across seeds, after its section's lines.
std::string acrossSeedsText(const QualityResult& q, const QualityTest& test) {
    // Two things can be missing: the summary as a whole, for a function run without several seeds,
    // or this test's entry in it. Both give an empty string, so qualityText() can append the
    // result without asking.
    const SeedTestSummary* t = q.seeds ? q.seeds->test(test.key) : nullptr;
    if (t == nullptr) {
        return {};
    }
    // The `worst` field has two meanings. For a test with a p it is a scaled log2 p, where smaller
    // is worse; for a cost test it is the cost itself, where larger is worse, so the label has to
    // change with it.
    const std::string worst = test.hasP()
                                  ? concat({"worst scaled log2 p ", fixed(t->worst, 2)})
                                  : concat({"largest ", test.costColumn, " ", fixed(t->worst, 3)});
    return field(concat({"Across ", std::to_string(q.seeds->count), " seeds"}).c_str(),
                 concat({verdictName(t->verdict), " (", std::to_string(t->failedSeeds), " failed, ",
                         std::to_string(t->warnedSeeds), " warned; ", worst, " at seed ",
                         seedText(t->worstSeed), ")"}));
}

QJsonObject acrossSeedsJson(const AcrossSeeds& seeds) {
    QJsonObject o;
    o.insert("count", integer(static_cast<std::int64_t>(seeds.count)));
    // Seeds are written as strings. SplitMix64's outputs are 64 bits wide, and a JSON reader that
    // holds numbers as doubles is exact only up to 2^53.
    o.insert("base", QString::fromStdString(seedText(seeds.base)));
    QJsonObject tests;
    for (const SeedTestSummary& t : seeds.tests) {
        QJsonObject test;
        test.insert("verdict", verdictName(t.verdict));
        test.insert("failed_seeds", integer(t.failedSeeds));
        test.insert("warned_seeds", integer(t.warnedSeeds));
        // The summary stores only the test's key, so whether its worst figure is a log2 p is
        // looked up in kQualityTests. A key without a row there would be treated as a test with a
        // p.
        bool byP = true;
        for (const QualityTest& row : kQualityTests) {
            byP = std::string_view(row.key) == t.key ? row.hasP() : byP;
        }
        // "worst_log2p_scaled" is present for each test and null for a cost test, since a default
        // QJsonValue is null. "worst_cost" appears only for the cost tests.
        test.insert("worst_log2p_scaled", byP ? jsonNumber(t.worst) : QJsonValue());
        if (!byP) {
            test.insert("worst_cost", jsonNumber(t.worst));
        }
        test.insert("worst_seed", QString::fromStdString(seedText(t.worstSeed)));
        tests.insert(QString::fromStdString(t.key), test);
    }
    o.insert("tests", tests);
    return o;
}

// A test's five CSV cells across seeds; empty for a function without them.
void appendAcrossSeedsCells(std::vector<std::string>& cells, const QualityResult& q,
                            const QualityTest& test) {
    const SeedTestSummary* t = q.seeds ? q.seeds->test(test.key) : nullptr;
    if (t == nullptr) {
        // The five empty cells stand for the five across-seeds columns that qualityCsvHeader()
        // names. A column added there needs a cell in both branches here, in the same order, or
        // the rest of the row shifts.
        cells.insert(cells.end(), 5, std::string());
        return;
    }
    cells.emplace_back(verdictName(t->verdict));
    cells.push_back(std::to_string(t->failedSeeds));
    cells.push_back(std::to_string(t->warnedSeeds));
    cells.push_back(shortestText(t->worst));
    cells.push_back(seedText(t->worstSeed));
}

std::string bicText(const QualityResult& q) {
    const BicQuality& b = q.bic;
    std::string s = field("Words flipped", std::to_string(b.words));
    // Without a pair, the worst entry names no real bits, so a sentence replaces it and the line
    // naming the test is dropped. The figures after this branch are printed either way.
    if (b.pairs == 0) {
        s += field("Worst pair", "- (no pair to test: each output bit always or never changes)");
    } else {
        const BicWorst& w = b.worst;
        s += field("Worst pair",
                   concat({"input bit ", std::to_string(w.inputBit), " (byte ",
                           std::to_string(w.inputBit / 8), " bit ", std::to_string(w.inputBit % 8),
                           "), output bits ", std::to_string(w.outputBit), " and ",
                           std::to_string(w.otherBit), ", correlation ", fixed(w.correlation, 4)}));
        // The same choice appears in JSON as "fisher" or "chi2". It concerns only the worst pair;
        // how many pairs took the exact test is given further down.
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
        // The full square is written, with the diagonal and both (j, k) and (k, j), so a reader
        // can look up two output bits in either order.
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
    // Must equal the key of the row at the same index in kQualityTests, which writersMatchTests()
    // checks at compile time.
    const char* key;
    std::string (*text)(const QualityResult& q);
    QJsonObject (*json)(const QualityResult& q);
    // A test with figures that read the clock, which the engine keeps beside
    // the quality result (the real tables): their lines after the section's,
    // and their member of the test's object. Null for every other test.
    std::string (*timedText)(std::span<const RealTableRow> real) = nullptr;
    // Receives the object that `json` has just returned and adds to it, so it can also replace a
    // member of the same name.
    void (*timedJson)(QJsonObject& o, std::span<const RealTableRow> real) = nullptr;
};

// The array's size is deduced from the entries. An entry with three initialisers leaves the two
// timed pointers null, which is what the callers test before they call them.
constexpr std::array kWriters = {
    Writers{"collisions", collisionsText, collisionsJson},
    Writers{"widths", widthsText, widthsJson},
    Writers{"buckets", bucketsText, bucketsJson},
    Writers{"avalanche", avalancheText, avalancheJson},
    Writers{"consecutive", consecutiveText, consecutiveJson},
    Writers{"table", tableText, tableJson, realTablesText, realTablesJson},
    Writers{"bic", bicText, bicJson},
    Writers{"seed_independence", seedIndependenceText, seedIndependenceJson},
};

// qualityText() and qualityJson() use one index for both tables, so a differing order would put
// figures under another test's heading. The sizes are compared first, which keeps the loop within
// both arrays, and string_view makes the comparison one of characters, not of pointers.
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
    // The sections print the members of `q` itself, which hold the first seed's figures. The
    // summary over the other seeds is only in q.seeds, hence the notice ahead of the sections.
    if (q.seeds) {
        s += concat({"\nQUALITY ACROSS ", std::to_string(q.seeds->count), " SEEDS\n"});
        s += field("Seeds", concat({seedText(q.seeds->base),
                                    ", then SplitMix64's outputs from it (--seed S runs one)"}));
        s += "The figures below are the first seed's; each test's verdict is the one across "
             "the seeds.\n";
    }
    for (std::size_t i = 0; i < kQualityTests.size(); ++i) {
        // A test that did not run has no heading at all, so the sections of two functions may
        // differ in number. The CSV and table functions keep placeholders for it instead.
        if (!kQualityTests[i].ranFor(q)) {
            continue;
        }
        s += concat({"\nQUALITY: ", kQualityTests[i].heading, "\n"});
        s += kWriters[i].text(q);
        if (kWriters[i].timedText != nullptr) {
            s += kWriters[i].timedText(realTables);
        }
        // Comes last in a section, after the timed lines, and adds nothing for a test without a
        // summary.
        s += acrossSeedsText(q, kQualityTests[i]);
    }
    return s;
}

QJsonObject qualityJson(const QualityResult& q, std::span<const RealTableRow> realTables) {
    QJsonObject root;
    // The tests' objects are inserted into this same root under their own keys. A test whose key
    // was "distinct_words" or "seeds" would replace one of these members.
    root.insert("distinct_words", integer(static_cast<std::int64_t>(q.distinctWords)));
    if (q.seeds) {
        root.insert("seeds", acrossSeedsJson(*q.seeds));
    }
    for (std::size_t i = 0; i < kQualityTests.size(); ++i) {
        if (!kQualityTests[i].ranFor(q)) {
            continue;
        }
        QJsonObject test = kWriters[i].json(q);
        // The timed member must be added before `test` goes into the root: insert() stores a
        // value, so later changes to `test` would not reach the document.
        if (kWriters[i].timedJson != nullptr) {
            kWriters[i].timedJson(test, realTables);
        }
        // Three cases stay distinct: no member when the notion does not apply to the test, null
        // when the file is too small to show any departure, and otherwise the smallest one it
        // could show.
        if (const std::optional<Detectable> d = detectable(kQualityTests[i].key, q)) {
            test.insert("detectable", d->figure ? jsonNumber(*d->figure) : QJsonValue());
        }
        root.insert(QLatin1String(kQualityTests[i].key), test);
    }
    return root;
}

// With seeds, a test with a p takes 5 + 3 = 8 columns and a cost test 5 + 2 = 7; without seeds
// they take 3 and 2. qualityCsvCells() must arrive at the same numbers.
std::vector<std::string> qualityCsvHeader(bool withSeeds) {
    std::vector<std::string> cells;
    if (withSeeds) {
        cells.emplace_back("quality_seeds");
        cells.emplace_back("quality_seed_base");
    }
    for (const QualityTest& test : kQualityTests) {
        // The same condition stands in qualityCsvCells(). It depends only on the test and on
        // withSeeds, never on a result, so one header fits the rows of all functions in a run.
        if (!test.hasVerdict() || (test.onlyWithSeeds() && !withSeeds)) {
            continue;
        }
        // A test that exists only with seeds already spans them in its own verdict, so it gets no
        // across-seeds columns.
        if (withSeeds && !test.onlyWithSeeds()) {
            for (const char* column : {"seeds_verdict", "failed_seeds", "warned_seeds",
                                       "worst_seed_figure", "worst_seed"}) {
                cells.push_back(concat({"quality_", test.key, "_", column}));
            }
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

std::vector<std::string> qualityCsvCells(const QualityResult& q, bool withSeeds) {
    std::vector<std::string> cells;
    if (withSeeds) {
        // withSeeds belongs to the run and q.seeds to the function. A function without seeds in a
        // run that has them still fills both cells, the second with an empty string, to stay under
        // the header.
        cells.push_back(q.seeds ? std::to_string(q.seeds->count) : std::string("takes no seed"));
        cells.push_back(q.seeds ? seedText(q.seeds->base) : std::string());
    }
    for (const QualityTest& test : kQualityTests) {
        if (!test.hasVerdict() || (test.onlyWithSeeds() && !withSeeds)) {
            continue;
        }
        if (withSeeds && !test.onlyWithSeeds()) {
            appendAcrossSeedsCells(cells, q, test);
        }
        if (!test.ranFor(q)) {
            // A skipped test leaves as many empty cells as it has columns: worst_p, worst_log2_p
            // and verdict, or verdict and cost. Empty cells keep "not run" apart from a figure of
            // 0.
            cells.insert(cells.end(), test.hasP() ? 3 : 2, std::string());
            continue;
        }
        if (!test.hasP()) {
            // The order here is verdict, then cost, while a test with a p puts its verdict last.
            // Both follow qualityCsvHeader().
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

// Must skip and add exactly as qualityTableCells() does. Compared with the CSV columns, this
// leaves out the p figures and the per-seed summaries and keeps one verdict column per test, plus
// a cost where the test has one.
std::vector<std::string> qualityTableHeadings(bool withSeeds) {
    std::vector<std::string> headings;
    if (withSeeds) {
        headings.emplace_back("Seeds");
    }
    for (const QualityTest& test : kQualityTests) {
        if (test.onlyWithSeeds() && !withSeeds) {
            continue;
        }
        if (test.hasVerdict()) {
            headings.emplace_back(test.column);
        }
        if (test.hasVerdict() && !test.hasP()) {
            headings.emplace_back(test.costColumn);
        }
    }
    return headings;
}

namespace {

// A cost read on both sides shows the worse one and which it is.
std::string costCell(const QualityTest& test, const QualityResult& q) {
    // A null pointer marks a cost without two sides, which is shown as a bare number.
    if (test.worseCost == nullptr) {
        return fixed(test.cost(q), 2);
    }
    const SidedCost worse = test.worseCost(q);
    // A cost that is not finite has no meaningful worse side, so the side's name is left off.
    // Otherwise the cell reads like "1.37 low".
    if (!std::isfinite(worse.cost)) {
        return fixed(worse.cost, 2);
    }
    return concat({fixed(worse.cost, 2), " ", sideName(worse.side)});
}

} // namespace

std::vector<std::string> qualityTableCells(const QualityResult& q, bool withSeeds) {
    std::vector<std::string> cells;
    if (withSeeds) {
        cells.push_back(q.seeds ? std::to_string(q.seeds->count) : std::string("no seed"));
    }
    for (const QualityTest& test : kQualityTests) {
        if (test.onlyWithSeeds() && !withSeeds) {
            continue;
        }
        if (test.hasVerdict()) {
            // A test that did not run shows "-" where the verdict would be, so the cells after it
            // stay under their headings.
            cells.emplace_back(test.ranFor(q) ? verdictName(test.verdict(q)) : "-");
        }
        if (test.hasVerdict() && !test.hasP()) {
            // Added whether or not the test ran, because qualityTableHeadings() has a cost column
            // for it in either case.
            cells.push_back(costCell(test, q));
        }
    }
    return cells;
}

// Limits held in constants are filled in, so the help follows them when they change. Others are
// written into the text itself, among them the curve's loads 0.05 to 0.95, the first 16 bytes and
// the 10 % departure, and must be edited by hand.
QString qualityOptionHelp() {
    QStringList loads;
    for (const double target : kLoadTargets) {
        loads << QString::fromStdString(shortestText(target));
    }
    // Splits off the last load so that the sentence can read "at loads A, B and C": the joined
    // rest fills %3 and this one %4. takeLast() needs a list that is not empty, so kLoadTargets
    // must have at least one entry.
    const QString last = loads.takeLast();
    // A call of arg() with several strings gives them to the lowest-numbered markers left, by
    // number and not by position: the first nine fill %1 to %9, and the second call starts at %10.
    // A marker used twice, such as %5, is replaced in both places. The second call also scans what
    // the first inserted, so those strings must not contain a percent sign followed by a digit.
    // The literal "10 % departure" is no marker because of its space.
    return QStringLiteral(
               "Adds the hash quality tests over the distinct words to every format: %1. The "
               "tests of a p give p, log2 p and a verdict (%2). The hash tables: mean probes per "
               "hit and per miss of linear-probing tables at loads %3 and %4 (the largest table "
               "of 2^k slots the distinct words fill to at least the load, holding the first "
               "ceil(load * 2^k) distinct words in file order, \"load\" in JSON the load "
               "reached), the same at loads 0.05 to 0.95 from one pass of inserts (\"curve\"), "
               "and of separate chaining, slots from the low or the high bits, against an ideal "
               "hash's; "
               "and a real absl::flat_hash_set and std::unordered_set, ns per insert, hit and "
               "miss with the function as the hasher and with absl::Hash in turns on one "
               "core, on the distinct words up to %5, else on %5 evenly spaced ones, the "
               "median of %6 rounds after warm-up rounds that fill %7 ms, with their spread "
               "(the slowest less the fastest, in per cent of the median; less than one "
               "function's base run takes). Their verdict is a cost, not a "
               "significance: "
               "fail when the probes per hit at load %8 are at least %9 times an ideal hash's "
               "on either side, warn at %10 times. The comparison's Probes/ideal is the worse "
               "side's ratio, marked low or high. No seed: every figure but the real tables' "
               "times is deterministic, the same on any number of cores. Each test also gives "
               "the smallest departure this file could have shown (\"detectable\": observed / "
               "expected for collisions, widths and the buckets' chi-squared, the bias "
               "|2f/n - 1| for avalanche, the correlation |phi| for bit independence); a pass "
               "that cannot see a 10 % departure says so. "
               "Colliding words, the distinct words less their distinct hashes, are JSON's "
               "\"observed\" and \"expected\" under \"collisions\" and in each row of "
               "\"widths\"; the shared values, the hash values two or more distinct words "
               "share, are \"observed\" and \"expected\" under "
               "\"collisions_between_distinct_words\". Avalanche and bit independence flip "
               "each bit of the first 16 bytes of the distinct words up to %11, else of %11 "
               "evenly spaced ones, leaving out the words longer than %13 bytes; bit "
               "independence tests every pair of output bits of every input bit, by "
               "chi-squared (df 1), or by Fisher's exact test where a cell of the pair's 2x2 "
               "table expects fewer than %12 flips. A real table's miss looks up each of its "
               "words with the byte 0x01 appended, each cut to the same first bytes where "
               "those keys would take more than %14 bytes together.")
        .arg(QString::fromStdString(qualityTestsInWords()),
             QString::fromStdString(verdictRule(RuleTerms::P)), loads.join(QStringLiteral(", ")),
             last, QString::number(kRealTableWords), QString::number(kRealTableRounds),
             QString::number(kRealTableWarmUp.count()),
             QString::fromStdString(shortestText(kCostLoad)),
             QString::fromStdString(shortestText(kCostFailRatio)))
        .arg(QString::fromStdString(shortestText(kCostWarnRatio)), QString::number(kFlippedWords),
             QString::fromStdString(shortestText(kBicMinExpected)),
             QString::number(kAvalancheLongestWord), QString::number(kRealTableAbsentBytes));
}

} // namespace hashdemo::cli
