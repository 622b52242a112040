/*
 * Runs a list of generated key sets through the engine one after another and condenses the outcome
 * into per-function totals and a ranking. runBattery generates each set's words, has runFunctions
 * test them, and keeps the results but not the words. summariseBattery then adds up verdicts and
 * weighted speeds. Results are matched by position: index f means the same function in the
 * caller's list, in each set and in the totals.
 */
#include "engine/battery.h"

#include "engine/ranking.h"
#include "quality/test_table.h"
#include "run/key_sets.h"

#include <algorithm>
#include <stdexcept>

namespace hashdemo::engine {

namespace {

// One set's verdicts of one function, added to its counts and failures.
void countVerdicts(BatteryFunction& b, const quality::QualityResult& q, std::size_t set) {
    for (std::size_t t = 0; t < quality::kQualityTests.size(); ++t) {
        const quality::QualityTest& test = quality::kQualityTests[t];
        if (!test.hasVerdict() || !test.ranFor(q)) {
            continue;
        }
        const quality::Verdict v = test.verdict(q);
        ++b.testsRun;
        if (v == quality::Verdict::Pass) {
            ++b.testsPassed;
            continue;
        }
        ++(v == quality::Verdict::Fail ? b.fails : b.warns);
        b.failures.push_back({set, t, v});
        // A fail always replaces the worst verdict, a warn only a pass: warn, fail, warn ends as
        // fail.
        if (v == quality::Verdict::Fail || b.worst == quality::Verdict::Pass) {
            b.worst = v;
        }
    }
}

} // namespace

// Needs only the finished sets, which it takes over; the failures' set indices refer to their
// order here.
BatteryResult summariseBattery(std::vector<BatterySet> sets,
                               std::span<const FunctionChoice> functions) {
    BatteryResult result;
    result.sets = std::move(sets);
    // Per function: its verdicts summed over the sets, and its clock-free
    // speed (median and interval) weighted by each set's keys.
    std::vector<RankInput> inputs(functions.size());
    std::vector<WordSpeed> totalNs(functions.size(), WordSpeed{0, 0, 0});
    std::vector<double> keys(functions.size(), 0.0);
    for (std::size_t f = 0; f < functions.size(); ++f) {
        result.functions.push_back({});
        result.functions.back().function = functions[f];
    }
    for (std::size_t s = 0; s < result.sets.size(); ++s) {
        const BatterySet& set = result.sets[s];
        // A set without words comes back from runFunctions with no functions, so this bound skips
        // it.
        for (std::size_t f = 0; f < set.functions.size() && f < functions.size(); ++f) {
            const FunctionResults& r = set.functions[f];
            BatteryFunction& b = result.functions[f];
            // Sums time times keys, divided by all keys below: 2 ns over 100 keys and 4 ns over
            // 300 give 1400 / 400 = 3.5 ns, not 3.
            const auto weight = static_cast<double>(set.file.words);
            totalNs[f].medianNs += r.wordSpeed.medianNs * weight;
            totalNs[f].lowNs += r.wordSpeed.lowNs * weight;
            totalNs[f].highNs += r.wordSpeed.highNs * weight;
            keys[f] += weight;
            if (r.quality) {
                countVerdicts(b, *r.quality, s);
                const RankInput one = verdictInput(*r.quality);
                RankInput& sum = inputs[f];
                sum.failed += one.failed;
                sum.warned += one.warned;
                // Counts add up over the sets, but these two keep the single worst set: the lowest
                // log2 p and the highest cost.
                sum.worstLog2p = std::min(sum.worstLog2p, one.worstLog2p);
                sum.worstCost = std::max(sum.worstCost, one.worstCost);
            }
        }
    }
    for (std::size_t f = 0; f < result.functions.size(); ++f) {
        BatteryFunction& b = result.functions[f];
        const double n = keys[f];
        // With no keys at all the speed is 0, since 0 / 0 would hand rankOrder a NaN.
        inputs[f].speed =
            n > 0 ? WordSpeed{totalNs[f].medianNs / n, totalNs[f].lowNs / n, totalNs[f].highNs / n}
                  : WordSpeed{0, 0, 0};
        b.nsPerKey = inputs[f].speed.medianNs;
    }
    result.ranking = rankOrder(inputs);
    return result;
}

BatteryResult runBattery(std::span<const std::string_view> sets,
                         std::span<const FunctionChoice> functions, RunOptions options,
                         const RunProgress& progress,
                         const std::function<void(const BatterySet&)>& setDone) {
    // The options are a by-value copy, so the caller's stay unchanged; without quality results
    // there would be no verdicts to count.
    options.quality = true;
    std::vector<BatterySet> done;
    for (const std::string_view text : sets) {
        const KeySetParse parsed = parseKeySet(text);
        // Each text is parsed only when its turn comes, so a bad one throws after the earlier sets
        // have run and reached setDone.
        if (!parsed.set) {
            throw std::invalid_argument(parsed.error);
        }
        if (progress.begin) {
            progress.begin("generating keys");
        }
        WordList words;
        const std::int64_t fields = generateKeys(*parsed.set, words);
        BatterySet set;
        set.keys = std::string(text);
        // The battery's sets are plain ASCII: the name needs no escaping.
        const QString name = QString::fromStdString("keys " + set.keys);
        RunResult run = runFunctions(name, fields, words, functions, options, progress);
        set.file = run.file;
        set.functions = std::move(run.functions);
        if (setDone) {
            // Called before the set is moved into the list, so the callback must not keep the
            // reference.
            setDone(set);
        }
        done.push_back(std::move(set));
    }
    return summariseBattery(std::move(done), functions);
}

} // namespace hashdemo::engine
