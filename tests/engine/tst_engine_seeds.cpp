// The engine's run across seeds (RunOptions::seeds): a seeded function's
// quality is the first seed's with the verdicts across all, the report's
// figures beside it are of that same seed, and a function without a seed
// keeps its one run.

#include "engine/engine.h"
#include "quality/test_table.h"

#include <QtTest>

#include <string>

using namespace hashdemo;
using namespace hashdemo::engine;

namespace {

// The byte sum plus the seed: "ab" and "ba" share a value under every seed,
// and that value moves with the seed.
std::int32_t sumPlusSeed(std::string_view w, const SeedKey& key) {
    std::uint32_t h = static_cast<std::uint32_t>(key.words[0]);
    for (const char c : w) {
        h += static_cast<unsigned char>(c);
    }
    return static_cast<std::int32_t>(h);
}

// Its own unseeded call: the sum plus 1000, a seed no --seeds run takes
// first.
std::int32_t sumPlus1000(std::string_view w) {
    return sumPlusSeed(w, SeedKey{{1000, 0, 0, 0}});
}

FunctionChoice seededChoice() {
    FunctionChoice f;
    f.code = kNoCode;
    f.name = QStringLiteral("SumPlusSeed");
    f.fn = sumPlus1000;
    f.group = FunctionGroup::Plugin;
    f.seededFn = sumPlusSeed;
    f.seedBits = 64;
    return f;
}

} // namespace

class TestEngineSeeds : public QObject {
    Q_OBJECT

private slots:
    void firstSeedsFigures();
    void unseededKeepsOneRun();
};

// Under 3 seeds from base 7: the groups' shared values in the report's
// figures are the first seed's (7 + 195), not those of the function's own
// call, so that the page shows the value its groups share.
void TestEngineSeeds::firstSeedsFigures() {
    WordList words;
    words.assign("ab\nba\ncd\nef\n");
    RunOptions options;
    options.quality = true;
    options.reportFigures = true;
    options.seeds = 3;
    options.seedBase = 7;
    const FunctionChoice f = seededChoice();
    const RunResult run = runFunctions(QStringLiteral("w"), 4, words, {&f, 1}, options);
    const FunctionResults& r = run.functions.front();
    QVERIFY(r.quality && r.quality->seeds);
    QCOMPARE(r.quality->seeds->count, std::size_t{3});
    QCOMPARE(r.quality->seeds->base, std::uint64_t{7});
    QVERIFY(r.quality->seedIndependence);
    QCOMPARE(r.quality->collisions.observed, std::int64_t{1});
    QCOMPARE(r.figures->groupValues, std::vector<std::int32_t>{7 + 'a' + 'b'});
    // Its own call, seed 1000, gave the base run's figures.
    QCOMPARE(r.coll.colliding, 1);
    QCOMPARE(r.coll.mostHash, 1000 + 'a' + 'b');
}

void TestEngineSeeds::unseededKeepsOneRun() {
    WordList words;
    words.assign("ab\nba\ncd\nef\n");
    RunOptions options;
    options.quality = true;
    options.seeds = 4;
    const std::vector<FunctionChoice> additive = *chooseFunctions(QStringLiteral("Additive"));
    const RunResult run = runFunctions(QStringLiteral("w"), 4, words, additive, options);
    const quality::QualityResult& q = *run.functions.front().quality;
    QVERIFY(!q.seeds);
    QVERIFY(!q.seedIndependence);
    QCOMPARE(quality::kQualityTests.back().ranFor(q), false);
}

QTEST_GUILESS_MAIN(TestEngineSeeds)
#include "tst_engine_seeds.moc"
