#include "engine/battery.h"

#include "engine/ranking.h"
#include "quality/test_table.h"
#include "run/key_sets.h"

#include <stdexcept>

namespace hashdemo::engine {

namespace {

// One set's verdicts of one function, added to its counts and failures.
void countVerdicts(BatteryFunction& b, const quality::QualityResult& q, std::size_t set) {
    for (std::size_t t = 0; t < quality::kQualityTests.size(); ++t) {
        const quality::QualityTest& test = quality::kQualityTests[t];
        if (!test.hasVerdict()) {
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
        if (v == quality::Verdict::Fail || b.worst == quality::Verdict::Pass) {
            b.worst = v;
        }
    }
}

} // namespace

BatteryResult summariseBattery(std::vector<BatterySet> sets,
                               std::span<const FunctionChoice> functions) {
    BatteryResult result;
    result.sets = std::move(sets);
    std::vector<double> totalNs(functions.size(), 0.0);
    std::vector<double> keys(functions.size(), 0.0);
    for (std::size_t f = 0; f < functions.size(); ++f) {
        result.functions.push_back({});
        result.functions.back().function = functions[f];
    }
    for (std::size_t s = 0; s < result.sets.size(); ++s) {
        const BatterySet& set = result.sets[s];
        for (std::size_t f = 0; f < set.functions.size() && f < functions.size(); ++f) {
            const FunctionResults& r = set.functions[f];
            BatteryFunction& b = result.functions[f];
            totalNs[f] += r.meanNsPerWord * static_cast<double>(set.file.words);
            keys[f] += static_cast<double>(set.file.words);
            if (r.quality) {
                countVerdicts(b, *r.quality, s);
            }
        }
    }
    std::vector<RankInput> inputs;
    for (std::size_t f = 0; f < result.functions.size(); ++f) {
        BatteryFunction& b = result.functions[f];
        b.nsPerKey = keys[f] > 0 ? totalNs[f] / keys[f] : 0.0;
        inputs.push_back({b.worst, b.nsPerKey});
    }
    result.ranking = rankOrder(inputs);
    return result;
}

BatteryResult runBattery(std::span<const std::string_view> sets,
                         std::span<const FunctionChoice> functions, RunOptions options,
                         const RunProgress& progress,
                         const std::function<void(const BatterySet&)>& setDone) {
    options.quality = true;
    std::vector<BatterySet> done;
    for (const std::string_view text : sets) {
        const KeySetParse parsed = parseKeySet(text);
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
            setDone(set);
        }
        done.push_back(std::move(set));
    }
    return summariseBattery(std::move(done), functions);
}

} // namespace hashdemo::engine
