// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/parallel_invoke.h>

#include "engine/base_run.h"

#include "analysis/large_buffer.h"
#include "hash/mxc_hashGene.h"
#include "run/distinct_words.h"
#include "run/hash_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace hashdemo::engine {

FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::span<const std::int32_t> hashes) {
    if (hashes.size() < words.size()) {
        return summarise(displayName, fields, words, std::size_t{0});
    }
    return summarise(displayName, fields, words, findDistinctWords(words, hashes).count);
}

FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::size_t distinctWords) {
    FileSummary summary;
    summary.name = displayName;
    summary.fields = fields;
    summary.words = words.size();
    summary.bytes = words.bytesOfFirst(words.size());
    summary.distinctWords = distinctWords;
    return summary;
}

double expectedSharedValues(std::size_t m) {
    if (m < 2) {
        return 0.0;
    }
    constexpr double kValues = 4294967296.0; // N = 2^32
    constexpr double p = 1.0 / kValues;
    const double k = static_cast<double>(m - 1);
    const double x = k * p;
    // The formula is N * (1 - q^(m-1) * (1 + (m-1)p)) with q = 1 - p; the
    // logarithm of the product is k*log1p(-p) + log1p(x), and expm1 of it
    // keeps the small difference from 1. The two logarithms are nearly
    // opposite when x is small, so there their series is summed instead: its
    // first-order terms cancel exactly, term j >= 2 is
    // ((-1)^(j+1) x^j - k p^j) / j.
    double logProduct = 0.0;
    if (x < 1e-3) {
        double xj = x;
        double pj = p;
        for (int j = 2; j <= 40; ++j) {
            xj *= x;
            pj *= p;
            const double term = ((j % 2 == 1 ? xj : -xj) - k * pj) / j;
            logProduct += term;
            if (std::fabs(term) <= 1e-18 * std::fabs(logProduct)) {
                break;
            }
        }
    } else {
        logProduct = k * std::log1p(-p) + std::log1p(x);
    }
    return -kValues * std::expm1(logProduct);
}

HashLists hashWords(const WordList& words, std::int32_t code, const Progress& progress) {
    mxc_hashGene generator;
    generator.setType(code);
    HashLists lists;
    // Both lists are touched once before the loop, so that the loop itself
    // takes no page fault: beside work on other cores that maps memory, a
    // fault can wait for the process's memory map.
    reserveLarge(lists.hashes, words.size());
    reserveLarge(lists.times, words.size());
    lists.hashes.resize(words.size());
    lists.times.resize(words.size());
    generateHashes(words, generator, lists.hashes, lists.times, progress);
    return lists;
}

namespace {

// The generator's timing, for a function that no type code selects.
class TimedCall : public mxc_hashGene {
public:
    using mxc_hashGene::timedHash;
};

// generateHashes' loop over a callable instead of the generator: the same
// order, progress steps and the time read right after its own call.
template <class Hash>
void generateTimed(const WordList& words, Hash hash, std::vector<std::int32_t>& hashes,
                   std::vector<float>& times, const Progress& progress) {
    const std::int64_t last = words.upperBound();
    if (last == -1) {
        return;
    }
    ProgressSteps steps(progress, last);
    steps.report();
    std::size_t i = 0;
    for (const std::string_view word : words) {
        float micros = 0.0f;
        hashes[i] = TimedCall::timedHash([hash, word] { return hash(word); },
                                         mxc_hashGene::clockMicroseconds, micros);
        times[i] = micros;
        ++i;
        steps.report();
        steps.advance();
    }
}

} // namespace

HashLists hashWords(const WordList& words, const FunctionChoice& function,
                    const Progress& progress) {
    if (function.hasCode()) {
        return hashWords(words, function.code, progress);
    }
    HashLists lists;
    reserveLarge(lists.hashes, words.size());
    reserveLarge(lists.times, words.size());
    lists.hashes.resize(words.size());
    lists.times.resize(words.size());
    generateTimed(words, function.fn, lists.hashes, lists.times, progress);
    return lists;
}

void runTimingTest(FunctionResults& r, const WordList& words, std::span<const float> times,
                   const Progress& progress) {
    r.time = timeTest(words, times, progress);
    r.timeTexts = timeTexts(r.time);
    // In double: a single-precision running sum, as the Timing page keeps
    // it, drifts on long lists.
    double sum = 0.0;
    for (const float t : times) {
        sum += t;
    }
    r.meanNsPerWord = times.empty() ? 0.0 : 1000.0 * sum / static_cast<double>(times.size());
}

void runHashTests(FunctionResults& r, std::span<const std::int32_t> hashes,
                  const PhaseProgress& progress) {
    // The progress line belongs to this thread: the longer test reports.
    const Progress collProgress = progress ? progress("statistics and collisions") : Progress{};
    tbb::parallel_invoke(
        [&] {
            r.stat = statTest(hashes);
            r.statTexts = statTexts(r.stat);
        },
        [&] {
            r.coll = collTest(hashes, collProgress);
            r.collTexts = collTexts(r.coll);
        });
}

void compareWithIdealHash(FunctionResults& r, std::size_t distinctWords,
                          std::int64_t sharedByDistinct, std::int64_t collided) {
    r.distinctCollisions = quality::collisionFigures(distinctWords, collided);
    r.sharedByDistinct = sharedByDistinct;
    r.expectedShared = expectedSharedValues(distinctWords);
    r.sharedRatio = r.expectedShared > 0
                        ? static_cast<double>(r.sharedByDistinct) / r.expectedShared
                        : std::numeric_limits<double>::quiet_NaN();
}

FunctionResults analyse(const FunctionChoice& function, const WordList& words,
                        const FileSummary& file, const HashLists& lists,
                        const PhaseProgress& progress) {
    FunctionResults r;
    r.function = function;
    runHashTests(r, lists.hashes, progress);
    runTimingTest(r, words, lists.times, progress ? progress("timing") : Progress{});

    // Duplicate words always share their hash; only values that distinct
    // words share say something about the function. When no word repeats,
    // the collision test has counted exactly those already.
    const std::int64_t shared =
        file.noWordRepeats() ? r.coll.colliding : findDistinctWords(words, lists.hashes).sharedKeys;
    std::int64_t collided = 0;
    if (file.noWordRepeats()) {
        collided = static_cast<std::int64_t>(words.size()) - r.coll.distinct;
    } else {
        std::vector<std::uint32_t> values;
        for (const std::string_view w : quality::distinctWords(words)) {
            values.push_back(static_cast<std::uint32_t>(function.fn(w)));
        }
        std::sort(values.begin(), values.end());
        collided = static_cast<std::int64_t>(values.size()) -
                   std::distance(values.begin(), std::unique(values.begin(), values.end()));
    }
    compareWithIdealHash(r, file.distinctWords, shared, collided);
    return r;
}

} // namespace hashdemo::engine
