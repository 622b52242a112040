// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "engine/engine.h"

#include "analysis/every_core.h"
#include "analysis/seeds.h"
#include "engine/figures.h"
#include "engine/throughput.h"
#include "hash/seed_binding.h"
#include "quality/table_cost.h"
#include "quality/test_table.h"
#include "run/clock_cost.h"
#include "run/distinct_words.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace hashdemo::engine {

namespace {

// What a run keeps of the file from one function to the next.
struct FileWork {
    QString name;
    std::int64_t fields = 0;
    FileSummary file;
    DistinctWords distinct;
    bool distinctFound = false;
    // The distinct words' indices in list order, for the quality tests;
    // empty when no word repeats.
    std::vector<std::uint32_t> distinctIndices;
    quality::DistinctList distinctList;
    quality::RealTableWords tableWords; // of distinctList, for the real tables
    LengthGroups lengths;               // for the report's time by length
    // When the run began: the speed rounds' budget is at least its time.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// The phase callbacks, each a no-op when not given.
struct Phases {
    const RunProgress& progress;
    void begin(const char* name) const {
        if (progress.begin) {
            progress.begin(name);
        }
    }
    Progress steps(const char* name) const {
        return progress.steps ? progress.steps(name) : Progress{};
    }
    Progress percent(const char* name) const {
        return progress.percent ? progress.percent(name) : Progress{};
    }
};

// Up to two worker threads for the work beside the timed loop, and a place
// for this thread, which joins that work when the loop is done and it waits
// for it (and does it all when there is no worker to be had).
tbb::task_arena asideArena() {
    const std::size_t threads =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    const int workers = static_cast<int>(std::min<std::size_t>(
        2, std::min<std::size_t>(threads, tbb::this_task_arena::max_concurrency()) - 1));
    return tbb::task_arena(workers + 1, 1);
}

void findDistinct(FileWork& work, const WordList& words, const Widening* widening = nullptr) {
    work.distinct = findDistinctWords(words, widening);
    work.distinctFound = true;
    work.file = summarise(work.name, work.fields, words, work.distinct.count);
}

// The distinct words in list order, what the quality tests read: by their
// indices in the list (a word list holds fewer than 2^32 words), or the list
// itself when no word repeats.
static_assert(kMaxWords <= std::numeric_limits<std::uint32_t>::max(),
              "a word's index must fit the quality tests' 32 bits");

void takeDistinctList(FileWork& work, const WordList& words) {
    if (work.distinct.count == words.size()) {
        work.distinctList = quality::DistinctList(words);
        return;
    }
    work.distinctIndices.reserve(work.distinct.count);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (work.distinct.isFirst(i)) {
            work.distinctIndices.push_back(static_cast<std::uint32_t>(i));
        }
    }
    work.distinctList = quality::DistinctList(words, work.distinctIndices);
}

// The timed loop runs alone on this thread; beside it, on two other cores,
// what reads no clock per call: the throughput rounds (which read it per
// round) and, for the first function, the distinct words. More busy cores
// slow the loop's calls on a shared machine and show in their times. The
// distinct words of a short list take longer than its timed loop: once the
// loop and the throughput rounds are done, this thread joins that work, and
// each of its phases that starts from then on takes every core.
HashLists hashBeside(FunctionResults& r, const WordList& words, FileWork& work,
                     std::int64_t& shared, std::int64_t& collided, const Phases& phases) {
    const HashFn fn = r.function.fn;
    HashLists lists;
    tbb::task_arena twoCores = asideArena();
    tbb::task_group aside;
    Widening widening;
    std::atomic<int> timing{2}; // the timed loop and the throughput rounds
    const auto timed = [&] {
        if (--timing == 0) {
            widening.widen();
        }
    };
    twoCores.execute([&] {
        aside.run([&] {
            const Throughput t = measureThroughputRounds(words, fn);
            r.throughputMBs = t.bestMBs;
            r.throughputMedianMBs = t.medianMBs;
            r.throughputSpread = t.spreadPercent;
            timed();
        });
        aside.run([&] {
            if (!work.distinctFound) {
                findDistinct(work, words, &widening);
            }
            shared = sharedByDistinctWords(words, work.distinct, fn, &widening, &collided);
        });
    });
    try {
        lists = hashWords(words, r.function, phases.steps("hashing"));
    } catch (...) {
        twoCores.execute([&] {
            aside.cancel();
            aside.wait();
        });
        throw;
    }
    timed();
    phases.begin("distinct words and throughput");
    twoCores.execute([&] { aside.wait(); });
    return lists;
}

// The hashes of the distinct words, in their order, a block of words to each
// call of the row's words loop. The loop writes unsigned patterns; a signed
// and an unsigned int may name the same object, so it writes them in place.
std::vector<std::int32_t> distinctHashes(const quality::DistinctList& distinct, HashFn fn) {
    std::vector<std::int32_t> hashes(distinct.size());
    auto* const patterns = reinterpret_cast<std::uint32_t*>(hashes.data());
    const WordsHasher hasher(fn);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, distinct.size(), 1 << 14), [&](const auto& range) {
            hasher.hashRange(distinct, range.begin(), range.end(), patterns + range.begin());
        });
    return hashes;
}

// The report's figures that need the quality result: the bucket loads of
// both sides at the chaining table's width and the value each of its
// collision groups shares, both under `fn`, the function the quality result
// is of.
void keepQualityFigures(FunctionResults& r, const quality::DistinctList& distinct, HashFn fn) {
    ReportFigures& figures = *r.figures;
    constexpr int kWidestLoads = 24; // bucketLoads()'s limit
    if (!r.quality->table.chaining.empty() && r.quality->table.chaining.front().bits >= 1) {
        figures.tableBucketBits = std::min(r.quality->table.chaining.front().bits, kWidestLoads);
        const std::vector<std::int32_t> hashes = distinctHashes(distinct, fn);
        figures.lowTableLoads = bucketLoads(hashes, figures.tableBucketBits, quality::Side::Low);
        figures.highTableLoads = bucketLoads(hashes, figures.tableBucketBits, quality::Side::High);
    }
    // Every word of a group has the group's value: its first word's hash.
    for (const quality::CollisionGroup& group : r.quality->collisions.groups) {
        figures.groupValues.push_back(group.words.empty() ? 0 : fn(group.words.front()));
    }
}

// The words the speed rounds hash (engine/word_speed.h): views into the
// list, of the distinct words at speedSample()'s places.
std::vector<std::string_view> speedWords(const WordList& words, const DistinctWords& distinct) {
    const std::vector<std::size_t> at = speedSample(distinct.count);
    std::vector<std::string_view> views;
    views.reserve(at.size());
    std::size_t ordinal = 0; // of the next first occurrence
    for (std::size_t i = 0; i < words.size() && views.size() < at.size(); ++i) {
        if (distinct.isFirst(i)) {
            if (ordinal == at[views.size()]) {
                views.push_back(words[i]);
            }
            ++ordinal;
        }
    }
    return views;
}

// Every function's speed on the file, in interleaved rounds, after every
// base run's timed loop and before the words may go: `done` are the
// functions before the last, `r` the last. The budget is kSpeedBudgetSeconds
// or the run's own time so far, the longer.
void measureSpeeds(std::vector<FunctionResults>& done, FunctionResults& r, const WordList& words,
                   const FileWork& work, double runSeconds) {
    std::vector<HashFn> fns;
    fns.reserve(done.size() + 1);
    for (const FunctionResults& d : done) {
        fns.push_back(d.function.fn);
    }
    fns.push_back(r.function.fn);
    const std::vector<std::string_view> views = speedWords(words, work.distinct);
    const std::vector<WordSpeed> speeds =
        measureWordSpeeds(views, fns, std::max(kSpeedBudgetSeconds, runSeconds));
    for (std::size_t k = 0; k < done.size(); ++k) {
        done[k].wordSpeed = speeds[k];
    }
    r.wordSpeed = speeds.back();
}

// The quality tests of a seeded function under `count` seeds from `base`,
// one seed after the other (each takes every core), then its seed
// independence over all of them. The first seed's result, with the
// verdicts across the seeds.
quality::QualityResult qualityAcrossSeeds(const quality::DistinctList& distinct,
                                          const FunctionChoice& f, std::size_t count,
                                          std::uint64_t base, const Progress& progress) {
    const std::vector<std::uint64_t> seeds = seedSeries(base, count);
    std::vector<SeedKey> keys;
    keys.reserve(seeds.size());
    for (const std::uint64_t s : seeds) {
        keys.push_back(expandSeed(s, f.seedBits));
    }
    // The seed independence test counts as one more seed's share.
    const auto share = [&](std::size_t part) -> Progress {
        if (!progress) {
            return {};
        }
        return [&progress, part, parts = count + 1](std::int32_t value) {
            progress(static_cast<std::int32_t>((static_cast<std::int64_t>(part) * 100 + value) /
                                               static_cast<std::int64_t>(parts)));
        };
    };
    quality::AcrossSeeds across;
    across.base = base;
    quality::QualityResult first;
    for (std::size_t i = 0; i < count; ++i) {
        const SeedBinding bound(f.seededFn, keys[i]);
        quality::QualityResult q = quality::analyseQuality(distinct, bound.fn(), share(i));
        quality::addSeedResult(across, q, seeds[i]);
        if (i == 0) {
            first = std::move(q);
        }
    }
    first.seedIndependence = quality::seedIndependence(distinct, f.seededFn, f.seedBits, keys);
    first.seeds = std::move(across);
    if (progress) {
        progress(100);
    }
    return first;
}

FunctionResults runOne(const FunctionChoice& f, WordList& words, FileWork& work,
                       std::vector<FunctionResults>& done, bool last, const RunOptions& options,
                       const Phases& phases, const RunEvents& events) {
    const bool first = done.empty();
    FunctionResults r;
    r.function = f;
    if (options.reportFigures) {
        r.figures.emplace();
    }
    std::int64_t shared = 0;
    std::int64_t collided = 0;
    HashLists lists = hashBeside(r, words, work, shared, collided, phases);
    if (r.figures) {
        r.figures->clockPairNs = clockPairNs();
    }
    runTimingTest(r, words, lists.times, phases.steps("timing"));
    if (r.figures) {
        r.figures->lengths = timeByLength(work.lengths, lists.times);
        if (last) {
            // Its 4 bytes a word are not needed past the last timing test.
            work.lengths = LengthGroups{};
        }
    }
    if (first && events.fileReady) {
        events.fileReady(work.file);
    }
    std::vector<float>().swap(lists.times);
    if (last) {
        phases.begin("speed rounds");
        measureSpeeds(
            done, r, words, work,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - work.start).count());
    }
    if (options.releaseWords && last && !options.quality) {
        words.clear();
        work.distinct = DistinctWords{};
    }
    if (r.figures) {
        r.figures->bins = hashBins(lists.hashes);
        r.figures->hashed = lists.hashes.size();
    }
    runHashTests(r, lists.hashes, phases.progress.steps);
    std::vector<std::int32_t>().swap(lists.hashes);
    compareWithIdealHash(r, work.file.distinctWords, shared, collided);
    if (options.quality) {
        // Across seeds the quality figures are the first seed's, which is
        // fn's only under --seed: the figures drawn beside them take it too.
        std::optional<SeedBinding> firstSeed;
        HashFn qualityFn = f.fn;
        if (options.seeds >= 2 && f.takesSeed()) {
            firstSeed.emplace(f.seededFn, expandSeed(options.seedBase, f.seedBits));
            qualityFn = firstSeed->fn();
            r.quality = qualityAcrossSeeds(work.distinctList, f, options.seeds, options.seedBase,
                                           phases.percent("quality"));
        } else {
            r.quality = quality::analyseQuality(work.distinctList, f.fn, phases.percent("quality"));
        }
        if (r.figures) {
            keepQualityFigures(r, work.distinctList, qualityFn);
        }
        // The real tables read the clock: timed alone, after everything
        // else of this function.
        phases.begin("hash tables");
        r.realTables = quality::timeRealTables(
            work.tableWords, f.fn, quality::realTableRounds(work.tableWords.words.size()));
    }
    if (events.functionDone) {
        events.functionDone(r);
    }
    return r;
}

} // namespace

RunResult runFunctions(const QString& displayName, std::int64_t fields, WordList& words,
                       std::span<const FunctionChoice> functions, const RunOptions& options,
                       const RunProgress& progress, const RunEvents& events) {
    const Phases phases{progress};
    RunResult result;
    if (words.empty()) {
        result.file = summarise(displayName, fields, words, std::size_t{0});
        if (events.fileReady) {
            events.fileReady(result.file);
        }
        return result;
    }
    FileWork work;
    work.name = displayName;
    work.fields = fields;
    if (options.quality) {
        phases.begin("finding distinct words");
        findDistinct(work, words);
        takeDistinctList(work, words);
        work.tableWords = quality::realTableWords(work.distinctList);
    }
    if (options.reportFigures) {
        work.lengths = groupByLength(words);
    }
    for (std::size_t k = 0; k < functions.size(); ++k) {
        if (progress.setFunction) {
            progress.setFunction(functions[k].name);
        }
        FunctionResults r = runOne(functions[k], words, work, result.functions,
                                   k + 1 == functions.size(), options, phases, events);
        result.functions.push_back(std::move(r));
    }
    result.file = std::move(work.file);
    return result;
}

} // namespace hashdemo::engine
